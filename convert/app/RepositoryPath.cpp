// The check of the repository directory's path. See convert/app/RepositoryPath.h.
#include "convert/app/RepositoryPath.h"

#include "base/ExceptionHandler.h"
#include "message/Messages195.h"

#include <cstring>

namespace {

constexpr char kBackslash = '\\';

}  // namespace

int checkRepositoryPath(const String& repositoryDir) {
    if (std::memchr(repositoryDir.chars(), kBackslash, repositoryDir.length()) == nullptr) return 0;
    ExceptionHandler::instance().add(ERROR, kMessageBackslash) << repositoryDir;
    return -1;
}
