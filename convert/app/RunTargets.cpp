// The checks of a run's named targets before the password. See convert/app/RunTargets.h.
#include "convert/app/RunTargets.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileStatus.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "convert/app/DatabaseRestore.h"
#include "database/Database.h"
#include "database/EngineTools.h"
#include "database/SSADbHandler.h"
#include "message/Messages195.h"

#include <cstring>

namespace {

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
// names were swapped gives.
bool isRepository(const String& databaseName) {
    const int before = errors().count();
    const bool repository = !databaseName.isEmpty() && FileStatus(dumpDirectoryOf(databaseName)).exists != 0;
    errors().removeFrom(before);
    return repository;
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
    if (SSADbHandler::checkName(databaseName) != 0) return -1;
    const String& extension = databaseExtension();
    const unsigned length = databaseName.length();
    if (length < extension.length()) return 0;
    const unsigned stem = length - extension.length();
    if (std::strcmp(databaseName.chars() + stem, extension.chars()) != 0) return 0;
    errors().add(ERROR, kMessageNameWithExtension) << databaseName << String(databaseName.chars(), stem);
    return -1;
}

int checkDatabaseFile(const Database& database) {
    const int before = errors().count();
    const String file = SSADbHandler::databaseFilePath(database);
    if (FileStatus(file, FileStatus::Links::Describe).exists == 0) return errors().count() > before ? -1 : 0;
    const String eraser = EngineTools::directory() / String(EngineTools::kEraseTool);
    errors().add(ERROR, kMessageDatabaseExists) << file << eraser;
    return -1;
}

// The new database's directory: set, and an existing directory (a file there is no place for
// the database either).
int checkDatabaseDirectory(const String& directory) {
    const int before = errors().count();
    if (SSADbHandler::checkNewDirectory(directory, true) != 0) return -1;
    return errors().count() > before ? -1 : 0;
}

}  // namespace

int RunTargets::check(const Database& database, const String& repositoryDir) {
    if (checkDatabaseDirectory(database.directory()) != 0) return -1;
    if (checkRepository(repositoryDir, database.databaseName()) != 0) return -1;
    if (checkDatabaseName(database.databaseName()) != 0) return -1;
    return checkDatabaseFile(database);
}
