// When the client puts a database on disk: a commit in the write-ahead log is not synced, the
// release of the connection copies the log into the file and syncs both before it answers,
// and a release whose sync fails says so. A database under another journal keeps its syncs
// at every commit.
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/SyncRecorder.h"
#include "tests/support/RunProgram.h"

#include <sqlite3.h>
#include <sys/stat.h>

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

TEST_F(EsqlSyncTest, CommitsAreNotSyncedAndTheReleaseSyncsTheLogThenTheFile) {
    // The log's header is synced once when the log begins; the commits after it sync nothing,
    // nor do checkpoints before 10,000 pages of log (SQLite's default makes one at 1,000).
    recorder.clear();  // the database file's creation
    mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
    commitRows(1);
    EXPECT_LE(recorder.count("sync log"), 1);
    recorder.clear();
    commitRows(30);
    EXPECT_GT(recorder.count("write log"), 1500);
    EXPECT_EQ(recorder.count("sync log"), 0);
    EXPECT_EQ(recorder.count("sync database"), 0);
    EXPECT_EQ(recorder.count("write database"), 0);  // still all in the log

    recorder.clear();
    release();
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    EXPECT_EQ(ca.connection, nullptr);
    // The log is synced, copied into the file, and the file synced after the last write.
    const int logSynced = recorder.last("sync log");
    const int fileSynced = recorder.last("sync database");
    ASSERT_GE(logSynced, 0);
    ASSERT_GE(fileSynced, 0);
    EXPECT_LT(logSynced, recorder.last("write database"));
    EXPECT_LT(recorder.last("write database"), fileSynced);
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

TEST_F(EsqlSyncTest, AReleaseWhoseSyncFailsFailsAndStillEndsTheConnection) {
    for (const char* kind : {"log", "database"}) {
        SCOPED_TRACE(kind);
        if (ca.connection == nullptr) connect();
        mustExec("CREATE TABLE t (n INTEGER, b BLOB)");
        commitRows(3);
        recorder.failSyncsOf(kind);
        release();
        EXPECT_LT(ca.sqlcode, 0);
        EXPECT_NE(std::string(ca.sqlmessage).find("disk I/O error"), std::string::npos) << ca.sqlmessage;
        EXPECT_EQ(ca.connection, nullptr);
        recorder.failSyncsOf("");
        connect();
        mustExec("DROP TABLE t");
        release();
        ASSERT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    }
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
