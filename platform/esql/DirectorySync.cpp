// The directory sync of a database file and its replaceable syncer.
#include "platform/esql/DirectorySync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace esql {
namespace {

// Answers 0 or the errno of the step that failed.
int fsyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // errno is saved before close, which may overwrite it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Null selects fsyncDirectory.
DirectorySyncer installed = nullptr;

}  // namespace

int syncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a.db" gives ".", "/a.db" gives "/", and "/data/a.db" gives "/data".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return (installed != nullptr ? installed : &fsyncDirectory)(directory);
}

// Hand the answer back in to restore the earlier syncer; null restores the built-in one.
DirectorySyncer setDirectorySyncer(DirectorySyncer syncer) {
    const DirectorySyncer previous = installed;
    installed = syncer;
    return previous;
}

}  // namespace esql
