// The checks of a run's named targets and of the folders it writes, before the password. See
// convert/app/RunTargets.h.
#include "convert/app/RunTargets.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileStatus.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/PushSystemError.h"
#include "convert/app/DatabaseRestore.h"
#include "convert/app/LeftDatabase.h"
#include "convert/app/RepositoryTree.h"
#include "database/Database.h"
#include "database/SSADbHandler.h"
#include "message/Messages110.h"
#include "message/Messages195.h"
#include "repository/files/FSDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The files SQLite keeps beside a database file, named by the file's name and these endings.
constexpr const char* kCompanionEndings[] = {"-wal", "-shm", "-journal"};

// The folders the run writes into, as the messages name them.
constexpr char kDatabaseFolder[] = "database directory";
constexpr char kRepositoryFolder[] = "repository directory";
constexpr char kDumpFolder[] = "dump directory";
constexpr char kProjectFolder[] = "project directory";
constexpr char kHistoryFolder[] = "history directory";
// The name of a repository's and a project's history folder.
constexpr const char* kHistoryName = FSDir::kBackupName;
// The folder a descriptor stands for, as faccessat names it.
constexpr char kItself[] = ".";
// The right a refused folder lacks, as message 195143 says it.
constexpr char kNoWrite[] = "write into";
constexpr char kNoSearch[] = "search (x)";
constexpr char kNoWriteOrSearch[] = "write into or search (x)";
// The rights the run needs in a folder it writes into.
constexpr int kWriteAndSearch = W_OK | X_OK;

// The name of a repository's and a project's dump folder, as the restore steps name it.
const char* dumpName() {
    static const String name = fileOf(dumpDirectoryOf(String(kItself)));
    return name.chars();
}

// The extension the database file adds to the database name.
const String& databaseExtension() {
    static const String extension = String(".") + SSADbHandler::kDatabaseExtension;
    return extension;
}

bool isDirectory(const String& path) {
    const FileStatus status(path);
    return status.exists != 0 && status.type == FileStatus::Directory;
}

// Whether the name given as databaseName is a repository directory: what a run whose two
// names were swapped gives. A look that fails (which FileStatus counts as an entry) tells
// nothing: the name is then taken for none.
bool isRepository(const String& databaseName) {
    if (databaseName.isEmpty()) return false;
    const int before = errors().count();
    const bool found = FileStatus(dumpDirectoryOf(databaseName)).exists != 0;
    const bool looked = errors().count() == before;
    errors().removeFrom(before);
    return found && looked;
}

int checkRepository(const String& repositoryDir, const String& databaseName) {
    const int before = errors().count();
    if (!isDirectory(repositoryDir)) {
        if (errors().count() > before) return -1;
        errors().add(ERROR, kMessageNoRepository) << repositoryDir;
    } else if (checkDumpDirectory(repositoryDir) == 0) {
        return errors().count() > before ? -1 : 0;
    }
    if (isRepository(databaseName)) {
        errors().insertAt(before, Message(MESSAGE, kMessageNamesSwapped) << databaseName);
    }
    return -1;
}

int checkDatabaseName(const String& databaseName) {
    if (databaseName.isEmpty()) {
        errors().add(ERROR, kMessageNoNewName);
        return -1;
    }
    if (SSADbHandler::checkName(databaseName) != 0) return -1;
    const String& extension = databaseExtension();
    const unsigned length = databaseName.length();
    if (length < extension.length()) return 0;
    const unsigned stem = length - extension.length();
    if (std::strcmp(databaseName.chars() + stem, extension.chars()) != 0) return 0;
    errors().add(ERROR, kMessageNameWithExtension) << databaseName << String(databaseName.chars(), stem);
    return -1;
}

// Whether an entry is at path, a link that leads nowhere included: 1, 0, or -1 after the
// system error of a look that failed (which FileStatus counts as an entry, so its messages tell
// the failure).
int entryAt(const String& path) {
    const int before = errors().count();
    const FileStatus status(path, FileStatus::Links::Describe);
    if (errors().count() > before) return -1;
    return status.exists != 0 ? 1 : 0;
}

int checkDatabaseFile(const Database& database) {
    const String file = SSADbHandler::databaseFilePath(database);
    const int found = entryAt(file);
    if (found < 0) return -1;
    if (found > 0) {
        errors().add(ERROR, kMessageDatabaseExists) << file << LeftDatabase::eraser();
        return -1;
    }
    for (const char* ending : kCompanionEndings) {
        const String companion = file + ending;
        const int left = entryAt(companion);
        if (left < 0) return -1;
        if (left == 0) continue;
        errors().add(ERROR, kMessageCompanionLeft) << companion << file;
        return -1;
    }
    return 0;
}

// The new database's directory: set, and an existing directory (a file there is no place for
// the database either).
int checkDatabaseDirectory(const String& directory) {
    const int before = errors().count();
    if (SSADbHandler::checkNewDirectory(directory, true) != 0) return -1;
    return errors().count() > before ? -1 : 0;
}

// ---- the folders the run writes into ----

// The account that runs the conversion, as the messages name it.
String runningAccount() { return String(RepositoryTree::accountName(::geteuid()).c_str()); }

bool allows(int at, const char* name, int rights) {
    return ::faccessat(at, name, rights, AT_EACCESS) == 0;
}

// The right the account lacks in the folder name of at, in the words of message 195143.
const char* missingRight(int at, const char* name) {
    const bool write = allows(at, name, W_OK);
    const bool search = allows(at, name, X_OK);
    if (write == search) return kNoWriteOrSearch;
    return write ? kNoSearch : kNoWrite;
}

// The folder name of the directory at (shown as shown, what it is as what): 0 when the account
// may write into it and search it; else -1 after the message that says why not.
int checkWritableFolder(int at, const char* name, const String& shown, const char* what) {
    if (allows(at, name, kWriteAndSearch)) return 0;
    const int code = errno;
    if (code == EROFS) {
        errors().add(ERROR, kMessageFolderReadOnly) << shown << what;
    } else if (code == EACCES || code == EPERM) {
        errors().add(ERROR, kMessageFolderRefused) << shown << what << runningAccount() << missingRight(at, name);
    } else {
        pushSystemError(code);
        errors().add(ERROR, kMessageFolderUnchecked) << shown << what;
    }
    return -1;
}

// Whether the entry name of at is a directory, not a link.
bool isFolder(int at, const char* name) {
    struct stat status;
    return ::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// A directory opened for its entries' checks, closed with the object; -1 when it cannot be.
// The repository directory may be reached through a link; a folder in it is not.
class OpenFolder {
public:
    enum class Links { Follow, Refuse };
    OpenFolder(int at, const char* name, Links links)
        : descriptor_(::openat(at, name,
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0))) {}
    ~OpenFolder() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

RunTargets::Hook& beforeProjectOpened() {
    static RunTargets::Hook hook = nullptr;
    return hook;
}

// The entry name of the repository directory at, when it is a project directory: the folder and
// its history folder when it has one. 0, or -1 after the message of the first refused.
int checkProject(int at, const std::string& name, const String& repositoryDir) {
    if (beforeProjectOpened() != nullptr) beforeProjectOpened()(name.c_str());
    const OpenFolder project(at, name.c_str(), OpenFolder::Links::Refuse);
    if (project.get() < 0 || !isFolder(project.get(), dumpName())) return 0;
    const String folder = repositoryDir / String(name.c_str());
    if (checkWritableFolder(project.get(), kItself, folder, kProjectFolder) != 0) return -1;
    if (!isFolder(project.get(), kHistoryName)) return 0;
    return checkWritableFolder(project.get(), kHistoryName, folder / String(kHistoryName), kHistoryFolder);
}

// The project directories of the repository directory at, in the order of their names: 0, or
// -1 after the message of the first refused. The entries are read once; only the least name
// refused so far is kept, and checked again to tell why.
int checkProjects(int at, const String& repositoryDir) {
    const int listed = ::openat(at, kItself, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        const int code = errno;
        if (listed >= 0) ::close(listed);
        pushSystemError(code);
        errors().add(ERROR, kMessageFolderUnchecked) << repositoryDir << kRepositoryFolder;
        return -1;
    }
    std::string first;
    bool refused = false;
    const int before = errors().count();
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || (refused && name >= first) || !isFolder(at, name.c_str())) continue;
        if (checkProject(at, name, repositoryDir) == 0) continue;
        errors().removeFrom(before);
        first = name;
        refused = true;
    }
    ::closedir(entries);
    return refused ? checkProject(at, first, repositoryDir) : 0;
}

}  // namespace

int RunTargets::check(const Database& database, const String& repositoryDir) {
    if (checkDatabaseDirectory(database.directory()) != 0) return -1;
    if (checkRepository(repositoryDir, database.databaseName()) != 0) return -1;
    if (checkDatabaseName(database.databaseName()) != 0) return -1;
    return checkDatabaseFile(database);
}

int RunTargets::checkFolders(const Database& database, const String& repositoryDir) {
    const String& directory = database.directory();
    if (checkWritableFolder(AT_FDCWD, directory.chars(), directory, kDatabaseFolder) != 0) return -1;
    const OpenFolder repository(AT_FDCWD, repositoryDir.chars(), OpenFolder::Links::Follow);
    if (repository.get() < 0) {
        pushSystemError();
        errors().add(ERROR, kMessageFolderUnchecked) << repositoryDir << kRepositoryFolder;
        return -1;
    }
    const int at = repository.get();
    if (checkWritableFolder(at, kItself, repositoryDir, kRepositoryFolder) != 0) return -1;
    if (checkWritableFolder(at, dumpName(), dumpDirectoryOf(repositoryDir), kDumpFolder) != 0) return -1;
    if (isFolder(at, kHistoryName) &&
        checkWritableFolder(at, kHistoryName, repositoryDir / String(kHistoryName), kHistoryFolder) != 0) {
        return -1;
    }
    return checkProjects(at, repositoryDir);
}

void RunTargets::setBeforeProjectOpened(Hook hook) { beforeProjectOpened() = hook; }
