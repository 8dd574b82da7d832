// When the client puts a database on disk: a connection in the write-ahead log syncs nothing
// while it works, the release of the connection syncs the log, copies it into the file, syncs
// the file and then its directory before it answers, and a release whose sync fails says so.
// A connection ended without its release syncs the file before its log goes. A database
// under another journal keeps its syncs at every commit.
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/SyncRecorder.h"
#include "tests/support/RunProgram.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_sync_test {

using namespace platformtest;

namespace {

// The size of a file, -1 when it is not there.
long long sizeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// The fixture's database is connected through the recorder, which is made before the
// fixture's connect and goes after its end.
class EsqlSyncTest : public EsqlTest {
protected:
    void connect() {
        ASSERT_NE(db_string_connect(&ca, connectString(database, kStartPassword).c_str()), 0u) << ca.sqlmessage;
    }
    // Rows committed one at a time into the table t, each of about 50 pages.
    void commitRows(int rows) {
        for (int i = 0; i < rows; ++i) {
            mustExec("INSERT INTO t VALUES (" + std::to_string(i) + ", randomblob(200000))");
            mustExec("COMMIT WORK");
        }
    }
    void release() { dbpp_rollback(&ca, 1); }

    SyncRecorder recorder;
};

}  // namespace

TEST_F(EsqlSyncTest, NothingIsSyncedBeforeTheReleaseSyncsTheLogThenTheFileThenItsDirectory) {
    // Not even the log's header when the log begins, nor a checkpoint before 10,000 pages of
    // log (SQLite's default makes one at 1,000).
    recorder.clear();  // the database file's creation
    mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
    commitRows(31);
    EXPECT_GT(recorder.count("write log"), 1500);
    for (const char* kind : {"log", "database", "directory"}) EXPECT_EQ(recorder.count(std::string("sync ") + kind), 0);
    EXPECT_EQ(recorder.count("write database"), 0);  // still all in the log

    recorder.clear();
    release();
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    EXPECT_EQ(ca.connection, nullptr);
    // The log is synced, copied into the file, the file synced after the last write, and its
    // directory after that, the last of all.
    const int logSynced = recorder.last("sync log");
    const int lastWrite = recorder.last("write database");
    const int fileSynced = recorder.last("sync database");
    const int directorySynced = recorder.last("sync directory");
    ASSERT_GE(logSynced, 0);
    ASSERT_GE(fileSynced, 0);
    EXPECT_LT(logSynced, lastWrite);
    EXPECT_LT(lastWrite, fileSynced);
    EXPECT_LT(fileSynced, directorySynced);
    EXPECT_EQ(directorySynced, static_cast<int>(recorder.events().size()) - 1);
    EXPECT_LE(sizeOf(database + "-wal"), 0);  // emptied or gone: every row is in the file
    EXPECT_EQ(testsupport::sqlite3Output(database, "SELECT count(*) FROM t"), "31\n");
}

// Another connection open on the database across the release keeps the log's file open, so
// that it is not deleted when the connection ends: the release empties it all the same.
TEST_F(EsqlSyncTest, TheReleaseEmptiesTheLogWhileAnotherConnectionIsOpen) {
    mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
    commitRows(5);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_GT(sizeOf(database + "-wal"), 0);
    release();
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    EXPECT_EQ(sizeOf(database + "-wal"), 0);
    sqlite3_close(other);
    EXPECT_EQ(testsupport::sqlite3Output(database, "SELECT count(*) FROM t"), "5\n");
}

// A checkpoint that finds the whole log copied into the file already syncs nothing: the release
// syncs the file all the same (here the log was copied, unsynced, by a checkpoint of the
// connection's own before the release).
TEST_F(EsqlSyncTest, TheReleaseSyncsTheFileWhenTheLogWasCopiedAlready) {
    mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
    commitRows(3);
    mustExec("PRAGMA wal_checkpoint(PASSIVE)");
    ASSERT_GT(recorder.count("write database"), 0);
    recorder.clear();
    release();
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    const int fileSynced = recorder.last("sync database");
    ASSERT_GE(fileSynced, 0);
    EXPECT_LT(fileSynced, recorder.last("sync directory"));
}

TEST_F(EsqlSyncTest, AReleaseWhoseSyncFailsFailsAndStillEndsTheConnection) {
    const struct {
        const char* kind;
        std::string message;
    } cases[] = {
        {"log", "disk I/O error"},
        {"database", "disk I/O error"},
        {"directory", "cannot sync the directory of '" + dir.path() + "/repo.db': " + std::strerror(EIO)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.kind);
        if (ca.connection == nullptr) connect();
        mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
        commitRows(3);
        recorder.failSyncsOf(each.kind);
        release();
        EXPECT_LT(ca.sqlcode, 0);
        EXPECT_NE(std::string(ca.sqlmessage).find(each.message), std::string::npos) << ca.sqlmessage;
        EXPECT_EQ(ca.connection, nullptr);
        recorder.failSyncsOf("");
        connect();
        mustExec("DROP TABLE t");
        release();
        ASSERT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    }
}

// SQLite copies the log into the file when the last connection closes and then deletes the
// log: the file is synced before that, as with syncing on.
TEST_F(EsqlSyncTest, AConnectionEndedWithoutItsReleaseSyncsTheFileBeforeItsLogGoes) {
    mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
    commitRows(3);
    recorder.clear();
    db_fini(&ca);
    const int lastWrite = recorder.last("write database");
    ASSERT_GE(lastWrite, 0);
    EXPECT_LT(recorder.last("sync log"), lastWrite);
    EXPECT_GT(recorder.last("sync database"), lastWrite);
    EXPECT_EQ(sizeOf(database + "-wal"), -1);
    EXPECT_EQ(testsupport::sqlite3Output(database, "SELECT count(*) FROM t"), "3\n");
}

TEST_F(EsqlSyncTest, ADatabaseUnderARollbackJournalSyncsEachCommit) {
    release();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    connect();
    mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
    recorder.clear();
    commitRows(5);
    EXPECT_EQ(recorder.count("write log"), 0);
    EXPECT_GE(recorder.count("sync journal"), 5);
    EXPECT_GE(recorder.count("sync database"), 5);
    release();
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
}

}  // namespace esql_sync_test
