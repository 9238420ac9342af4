// The extended attributes of the old file, POSIX ACLs included, carried
// over to the files that replace and keep it.
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/printable.h"
#include "config/fileparts.h"

namespace configfile {

// Copies the extended attributes of one open file to another: it lists the names, then reads each
// value and sets it on the target unless the same bytes are there. A source without attributes, or
// a file system without support for them, counts as success. Any other failure stops the copy with
// the cause in reason; attributes set before it stay, and those only the target has are never
// removed.
bool copyAttributes(int from, int to, std::string& reason) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = flistxattr(from, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return true;
        if (size <= 0) {
            if (size == 0) return true;
            reason = std::string("cannot list its extended attributes: ") + std::strerror(errno);
            return false;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        // ERANGE means the list grew after it was measured, so the loop measures it again.
        if (errno != ERANGE) {
            reason = std::string("cannot list its extended attributes: ") + std::strerror(errno);
            return false;
        }
    }
    // Names lie end to end, each closed by a NUL: "user.a" takes 6 + 1 bytes, so the next starts
    // at 7.
    for (std::size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char* name = &names[at];
        std::string value;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        if (size > 0) {
            value.resize(static_cast<std::size_t>(size));
            size = fgetxattr(from, name, value.data(), value.size());
        }
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            reason = "cannot read its extended attribute " + printableText(name) + ": " +
                     std::strerror(errno);
            return false;
        }
        // The value may have shrunk between the two reads; this drops the unused tail.
        value.resize(static_cast<std::size_t>(size));
        // What the new file has already (a security label given at creation)
        // needs no right to set.
        std::string present(value.size() + 1, '\0');
        // For a 3-byte value the buffer holds 4: a 4-byte value there differs in length, a longer
        // one fails with ERANGE, and both are then replaced.
        const ssize_t there = fgetxattr(to, name, present.data(), present.size());
        if (there >= 0 && present.compare(0, static_cast<std::size_t>(there), value) == 0 &&
            static_cast<std::size_t>(there) == value.size()) {
            continue;
        }
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            reason = "cannot keep its extended attribute " + printableText(name) + ": " +
                     std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace configfile
