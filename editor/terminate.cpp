// The program's terminate handler, linked into the program itself (not the
// library), so that it stands in for the C++ runtime's.
//
// The runtime's own handler names the exception's type, and so links its
// whole demangler into the program (40 KiB, most of it resident in the
// packaged build). The program throws nothing of its own: what can end here
// is a failed allocation, and one plain line says so. The terminal is given
// back by the SIGABRT handler.
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    static const char line[] = "quenlor-config: ended by an uncaught exception (out of memory?)\n";
    if (write(STDERR_FILENO, line, sizeof line - 1) < 0) std::abort();
    std::abort();
}
}  // namespace __gnu_cxx
