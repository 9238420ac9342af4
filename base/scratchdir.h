// A fresh private directory that the process works in while this lives: for
// tests and tools that run the editor, which reads and writes its files in
// the current directory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchDirectory {
  public:
    // In $TMPDIR, else /tmp; ok() says whether it was made and entered.
    explicit ScratchDirectory(const std::string& prefix = "quenlor") {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        previous_ = std::filesystem::current_path(ec);
        if (ec || chdir(pattern.c_str()) != 0) {
            std::filesystem::remove(path_, ec);
            path_.clear();
        }
    }
    // Back where it started, and everything below removed, even where a test
    // took away the directory's write permission.
    ~ScratchDirectory() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
