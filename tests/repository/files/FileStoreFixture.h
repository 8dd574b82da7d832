// Test support for the file store: the transaction fixture of the core (a real database with
// "transobj0", the lock double, a request in progress) with the file store's own action log
// installed through its set-up in place of the core's log double, its log directory the
// repository directory "repo" of the test's temporary directory, and helpers that read what a
// step left on disk.
#pragma once

#include "tests/repository/core/TransactionFixture.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include "base/Message.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace filestoretest {

using storetest::joined;
using storetest::leftTemporaries;
using storetest::listing;
using storetest::pathExists;
using storetest::Pushed;
using storetest::pushedSince;
using storetest::str;

// A file whose history and working file the test decides: by default it has a working file
// and a binary history "h" of the directory historyDir, key "k".
class HistoryFile : public FSFile {
public:
    explicit HistoryFile(const PathName& path) : FSFile(path) {}

    int location(FSDir& dir, String& name, String& key, int& isBinary) override {
        if (!hasHistory) return 0;
        dir = historyDir;
        name = historyName;
        key = versionKey;
        isBinary = binary;
        return 1;
    }
    int hasWorkingFile() override { return working; }

    bool hasHistory = true;
    FSDir historyDir;
    String historyName{"h"};
    String versionKey{"k"};
    int binary = 1;
    int working = 1;
};

inline int modeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// The catalogue texts of the file store's modules, loaded before any child process runs.
inline void preloadCatalogues() {
    Message module10(ERROR, 10202);
    Message module11(ERROR, 11030);
    Message module112(ERROR, 112129);
    Message module117(ERROR, 117003);
}

class FileStoreTest : public coretest::TransactionTestBase {
protected:
    void SetUp() override {
        TransactionTestBase::SetUp();
        preloadCatalogues();
        previous_ = FSActionLogFile::setUp();
        ASSERT_EQ(mkdir(repo().c_str(), 0755), 0);
        Transaction::setLogDirectory(String(repo().c_str()));
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        fileLog().abort();
        fileLog().releaseRecord();
        FSActionLog::install(previous_);
        TransactionTestBase::TearDown();
    }

    static FSActionLogFile& fileLog() { return FSActionLogFile::instance(); }

    std::string repo() const { return dir.file("repo"); }
    std::string inRepo(const std::string& name) const { return repo() + "/" + name; }
    String repoText(const std::string& name) const { return String(inRepo(name).c_str()); }
    PathName repoPath(const std::string& name) const { return PathName(inRepo(name).c_str()); }
    std::string readRepo(const std::string& name) const { return testsupport::TempDir::read(inRepo(name)); }
    std::string writeRepo(const std::string& name, const std::string& bytes) const {
        return dir.write("repo/" + name, bytes);
    }

    // This process's log file and its bytes.
    std::string logFile() const { return fileLog().logPath().fullName(); }
    std::string logBytes() const { return testsupport::TempDir::read(logFile()); }

    void begin() { ASSERT_EQ(Transaction::begin(), 0) << coretest::raisedText(); }

    // Writes a row of "transobj0" naming path, committed, as a commit whose performing stopped
    // leaves it.
    void leaveRecordRow(const std::string& path) {
        record.storeLogName(PathName(path.c_str()));
        ASSERT_EQ(ExceptionHandler::instance().count(), 0) << coretest::raisedText();
        run("COMMIT WORK");
    }

private:
    FSActionLog* previous_ = nullptr;
};

}  // namespace filestoretest
