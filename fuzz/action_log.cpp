// Fuzz target: a file-system action log that an earlier process left behind, replayed as the
// next process recovers it (repository/files/FSActionLogFile.h: replay) with its records
// (repository/files/FSActionRecord.h: redo, pathsLieInside, execute).
//
// Input: the log file's bytes; kDirectoryMark in them stands for the log's directory (an
// absolute path, so that seeds may name paths inside and outside it). The log lies in a
// small repository tree (files, a directory with its history directory, a compressed history
// with a version) beside a directory outside it, and the run's current directory is the
// log's, so that relative paths name the tree too.
//
// Checks: the replay answers 0, or -1 with an error on the stack; nothing outside the log's
// directory changes, whatever the log says; a file that is no log (112408) leaves every file
// as it was; a replay that succeeded deleted the log.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/String.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/files/VersionStore.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

const std::string kDirectoryMark = "@DIR@";
constexpr int kNoLog = 112408;
// A log's lines are read one at a time; the records' operations copy in fixed blocks.
constexpr std::size_t kLengthFactor = 8;

std::string withDirectory(std::string bytes, const std::string& directory) {
    for (std::size_t at = bytes.find(kDirectoryMark); at != std::string::npos;
         at = bytes.find(kDirectoryMark, at + directory.size())) {
        bytes.replace(at, kDirectoryMark.size(), directory);
    }
    return bytes;
}

// The repository tree the log's records may change, and a directory outside it.
void makeTree(const std::string& root) {
    const testsupport::TempDir& scratch = fuzzsupport::scratch();
    std::filesystem::create_directories(root + "/repo/d/BACKUP");
    std::filesystem::create_directories(root + "/outside/o/BACKUP");
    scratch.write("actions/repo/a", "alpha\n");
    scratch.write("actions/repo/d/w", "working\n");
    scratch.write("actions/outside/secret", "kept\n");
    scratch.write("actions/outside/o/w", "working\n");
    const String history((root + "/repo/d/BACKUP").c_str());
    createHistory(history, "h");
    storeVersion(history, "h", "Vk", PathName((root + "/repo/a").c_str()));
    const String outsideHistory((root + "/outside/o/BACKUP").c_str());
    createHistory(outsideHistory, "h");
    storeVersion(outsideHistory, "h", "Vk", PathName((root + "/outside/secret").c_str()));
}

bool raised(int number, int from) {
    const ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = from; i < errors.count(); ++i) {
        if (errors.at(i).number() == number) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    static FSActionLogFile log("TransactionObject:");
    const std::string root = fuzzsupport::freshDirectory("actions");
    makeTree(root);
    ExceptionHandler::instance().clear();
    const std::string repo = root + "/repo";
    const std::string logFile = fuzzsupport::scratch().write(
        "actions/repo/old.trx", withDirectory(fuzzsupport::Input(data, size).rest(), repo));
    const fuzzsupport::Tree outside = fuzzsupport::treeOf(root + "/outside");
    const fuzzsupport::Tree everything = fuzzsupport::treeOf(root);

    // The run's own current directory is entered again after the replay: libFuzzer reads
    // its corpus by the paths it was given.
    const std::string current = std::filesystem::current_path().string();
    fuzzsupport::check(chdir(repo.c_str()) == 0, "the log's directory cannot be entered");
    const int mark = ExceptionHandler::instance().count();
    const int result = log.replay(PathName(logFile.c_str()));
    fuzzsupport::check(chdir(current.c_str()) == 0, "the run's directory cannot be entered again");

    fuzzsupport::check(result == 0 || result == -1, "a replay answered a value it does not give");
    fuzzsupport::checkUnchanged(root + "/outside", outside, "a replayed log changed a file outside its directory");
    if (result != 0) {
        run.expectError("a failed replay", mark);
        if (raised(kNoLog, mark)) fuzzsupport::checkUnchanged(root, everything, "a file that is no log was performed");
        return 0;
    }
    fuzzsupport::check(!std::filesystem::exists(logFile), "a replayed log was not deleted");
    return 0;
}
