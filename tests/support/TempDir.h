// A temporary directory for one test: created empty, removed with everything in it when the
// object goes away. Tests put real files here rather than mocking the file system.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's absolute path, without a trailing '/'.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes to path() + "/" + name, replacing what was there; answers the full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // Reads a whole file; an unreadable file gives an empty text.
    static std::string read(const std::string& fullPath);

private:
    std::string path_;
};

}  // namespace testsupport
