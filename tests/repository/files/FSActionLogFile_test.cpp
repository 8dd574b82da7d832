// Tests of the process's file-system action log, installed by its set-up over a real
// database (the core's transaction fixture) and real files: the log's name, what its file
// holds, commits through Transaction::commit with and without actions, a commit whose
// performing stops and its recovery, replays of left-over logs, the transaction record's row
// and lock, and the mends (checked writes, line ends in arguments, unopenable logs, paths
// outside the log's directory).
#include "repository/files/FSActionLogFile.h"

#include "tests/repository/files/FileStoreFixture.h"

#include "repository/files/FSActionRecord.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsaction_log_file_test {

namespace {

using namespace filestoretest;
using coretest::raisedNumbers;
using coretest::raisedText;
using Numbers = std::vector<int>;

// Drives the process's action log through transactions and through direct calls of recover and
// replay. A deferred action is written to the log as a record of six lines below a heading; commit
// performs the records in order and overwrites the code of each finished one with 999. When all
// are done, the log and the row naming it disappear. If performing stops, both stay, the heading
// reads COMMIT, and a later recovery performs what is not yet marked. The tests check the log's
// bytes, the row, the lock calls, the files and the raised numbers.
constexpr int kSystemError = -1;

// The numbers raised, a system error as kSystemError.
Numbers raisedWithSystemErrors() {
    Numbers numbers;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        // System error numbers differ between platforms, so a fixed value takes their place; their
        // position among the other numbers is still compared.
        numbers.push_back(errors.at(i).severity() == SYSERR ? kSystemError : errors.at(i).number());
    }
    return numbers;
}

// Every text gets a line end, the last and the empty ones too, so an unused argument still takes
// up a line.
std::string lines(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& line : texts) text += line + "\n";
    return text;
}

// A record's six lines as the log writes them.
std::string recordLines(const char* code, const std::string& arg1, const std::string& arg2 = "",
                        const std::string& arg3 = "", const std::string& arg4 = "", const std::string& arg5 = "") {
    // Five arguments are written however many are given: code 103 with the path /r/d becomes
    // "103", "/r/d" and four empty lines. The reader counts lines, so the number must not vary.
    return lines({code, arg1, arg2, arg3, arg4, arg5});
}

std::string lowerHostName() {
    // The buffer starts zeroed and gethostname is told one byte less than its size, so the name is
    // terminated even if it was cut.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string host = name;
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host;
}

// Adds what the log tests share: deferring a record in the way a transaction does, leaving a log
// together with its row, and picking out the lock calls made for recovery.
class FSActionLogFileTest : public FileStoreTest {
protected:
    // Goes through the transaction instead of the log itself, so that the recovery before the
    // first action and the outer error number are covered too.
    int defer(const FSActionRecord& record) { return Transaction::doFSAction(record); }
    String path(const std::string& name) const { return repoText(name); }

    // A log file left in the repository directory, and the committed row that names it.
    std::string leaveLog(const std::string& name, const std::string& bytes) {
        // The file is written first, and the full path it got is the one stored in the row.
        const std::string log = writeRepo(name, bytes);
        leaveRecordRow(log);
        return log;
    }
    // The calls are told apart by the reason they carry; a commit's lock gives another one,
    // "transaction in progress".
    std::vector<std::string> recoverLocks() const {
        std::vector<std::string> found;
        for (const std::string& call : recordLocks()) {
            if (call.find(FSActionLogFile::kRecoverReason) != std::string::npos) found.push_back(call);
        }
        return found;
    }
};

// ---- the log's name -------------------------------------------------------------------

TEST_F(FSActionLogFileTest, TheLogIsNamedByHostAndProcessInTheDirectoryLastSet) {
    // On a host called Alpha, process 42 would log to alpha_42.trx.
    const std::string name = lowerHostName() + "_" + std::to_string(getpid()) + ".trx";
    EXPECT_EQ(logFile(), inRepo(name));
    // The directory counts at the time the path is asked for, so an existing log follows a later
    // change.
    Transaction::setLogDirectory(String("/elsewhere"));
    EXPECT_EQ(logFile(), "/elsewhere/" + name);
    FSActionLogFile fresh("TransactionObject:UfwAAAQAAAAAAAAAEAAQAAQAAAAAA");
    EXPECT_EQ(std::string(fresh.logPath().fullName()), "./" + name) << "before any directory is set";
}

TEST_F(FSActionLogFileTest, AForkedChildNamesItsOwnLog) {
    const std::string parentLog = logFile();
    // The child can hand back one string, so it joins path and process id with a space:
    // "/r/alpha_42.trx 42" is split at the first space below.
    const std::string childLog = testsupport::runInChild([] {
        return std::string(FSActionLogFile::instance().logPath().fullName()) + " " + std::to_string(getpid());
    });
    const std::string childPid = childLog.substr(childLog.find(' ') + 1);
    EXPECT_EQ(childLog.substr(0, childLog.find(' ')), inRepo(lowerHostName() + "_" + childPid + ".trx"));
    // Makes sure that the child really had an id of its own; otherwise the comparison above would
    // hold without proving anything.
    EXPECT_NE(childPid, std::to_string(getpid()));
    EXPECT_EQ(logFile(), parentLog);
}

// ---- commits --------------------------------------------------------------------------

TEST_F(FSActionLogFileTest, ATransactionWithoutActionsLeavesNoLogAndTakesNoRecord) {
    // Most of the machinery must stay out of a plain database transaction: no log is created and
    // the record is not even locked.
    begin();
    created("plain", 1);
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_EQ(sampleRows(), "plain\n");
    EXPECT_TRUE(listing(repo()).empty());
    EXPECT_TRUE(recordLocks().empty());
}

TEST_F(FSActionLogFileTest, AStoreIsLoggedAsStoreThenRemoveAndPerformedAtCommit) {
    ASSERT_EQ(FSDir(path("c")).create(1), 0);
    writeRepo("c/w", "line\r\nend");
    HistoryFile version(repoPath("c/w"));
    version.historyDir = FSDir(path("c"));
    // Marks the file as text, which is why the carriage return written above is missing after the
    // restore.
    version.binary = 0;
    begin();
    created("stored", 1);
    ASSERT_EQ(version.store(0), 0) << raisedText();

    // Storing must come before removing, since the remove record deletes the very file that the
    // store record reads. Both are on disk before the commit starts.
    EXPECT_EQ(logBytes(), "------\n" + recordLines("107", inRepo("c"), inRepo("c/w"), "h", "k", "0") +
                              recordLines("101", inRepo("c/w")));
    // Up to the commit the action is just a promise: the working file is whole and the history
    // directory empty.
    EXPECT_EQ(readRepo("c/w"), "line\r\nend");
    EXPECT_TRUE(listing(inRepo("c/BACKUP")).empty());

    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_FALSE(pathExists(inRepo("c/w")));
    EXPECT_FALSE(pathExists(logFile()));
    EXPECT_EQ(sampleRows(), "stored\n");
    EXPECT_EQ(recordRows(), "");
    // The size is asserted first because the next line reads the first entry.
    ASSERT_EQ(recordLocks().size(), 1u);
    EXPECT_NE(recordLocks()[0].find("transaction in progress"), std::string::npos);
    EXPECT_EQ(fileLog().record().lock(), 0u) << "released";
    // Restoring proves that the deferred store really kept the contents before the working file
    // was removed.
    EXPECT_EQ(version.restore(1), 0) << raisedText();
    EXPECT_EQ(readRepo("c/w"), "line\nend");
}

TEST_F(FSActionLogFileTest, AbortDeletesTheLogAndPerformsNothing) {
    begin();
    ASSERT_EQ(defer(FSActionRecord(103, path("d"))), 0) << raisedText();
    // The log appears with the first deferred action, not at the commit, so abort has a file to
    // delete.
    ASSERT_TRUE(pathExists(logFile()));
    EXPECT_EQ(Transaction::abort(), 0) << raisedText();
    EXPECT_TRUE(listing(repo()).empty());
    EXPECT_FALSE(fileLog().isOpen());
}

TEST_F(FSActionLogFileTest, ALogThatVanishedBeforeTheDatabaseCommitRollsBack) {
    begin();
    created("lost", 1);
    ASSERT_EQ(defer(FSActionRecord(103, path("d"))), 0) << raisedText();
    // An unlinked file can still be written through its open descriptor, so the commit has to
    // notice the loss by the name.
    ASSERT_EQ(unlink(logFile().c_str()), 0);
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_EQ(raisedWithSystemErrors(), (Numbers{kSystemError, 10202, 112130})) << raisedText();
    // The check comes before the database commit. Without a log nothing could be recovered later,
    // so the rows are rolled back and no action is performed.
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(recordRows(), "");
    EXPECT_FALSE(pathExists(inRepo("d")));
}

// The first record performed, the second failing: the database stays committed and the log
// and the row wait for recovery, which performs the rest only.
TEST_F(FSActionLogFileTest, ACommitWhoseSecondRecordFailsIsRecoveredFromTheThird) {
    begin();
    created("committed", 1);
    ASSERT_EQ(defer(FSActionRecord(100, path("a"))), 0) << raisedText();
    // There is no file called missing yet, so this record fails at the commit, between one that
    // succeeds and one that is not reached.
    ASSERT_EQ(defer(FSActionRecord(102, path("missing"), path("b"))), 0);
    ASSERT_EQ(defer(FSActionRecord(103, path("d"))), 0);
    const std::string log = logFile();

    // Here -1 does not mean rolled back: the rows are committed, as the next checks show, and the
    // file actions are what is still open.
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_EQ(raisedWithSystemErrors(), (Numbers{kSystemError, 11017, 112129, 112130})) << raisedText();
    EXPECT_EQ(sampleRows(), "committed\n");
    EXPECT_EQ(recordRows(), log + "\n");
    // The first code has become 999 while the failed and the unreached record are as written.
    // Codes have three characters and both headings six, so they can be overwritten in place
    // without shifting the bytes behind them.
    EXPECT_EQ(readRepo(fileLog().logPath().nameAndExtension().chars()),
              "COMMIT\n" + recordLines("999", inRepo("a")) + recordLines("102", inRepo("missing"), inRepo("b")) +
                  recordLines("103", inRepo("d")));
    EXPECT_TRUE(pathExists(inRepo("a")));
    EXPECT_FALSE(pathExists(inRepo("d")));
    EXPECT_EQ(fileLog().record().lock(), 0u);

    ExceptionHandler::instance().clear();
    // New contents in a would be lost if the first record ran again, and giving missing its file
    // lets the second one succeed this time.
    writeRepo("a", "changed since");
    writeRepo("missing", "found");
    EXPECT_EQ(fileLog().recover(), 0) << raisedText();
    EXPECT_EQ(readRepo("a"), "changed since") << "the performed record is not performed again";
    EXPECT_EQ(readRepo("b"), "found");
    EXPECT_TRUE(pathExists(inRepo("d/BACKUP")));
    EXPECT_FALSE(pathExists(log));
    EXPECT_EQ(recordRows(), "");
    EXPECT_EQ(recoverLocks().size(), 1u);
    EXPECT_EQ(fileLog().record().lock(), 0u);
}

TEST_F(FSActionLogFileTest, TheFirstActionOfATransactionRecoversALeftOverLogFirst) {
    leaveLog("old_1.trx", "COMMIT\n" + recordLines("103", inRepo("old")));
    begin();
    // The first action triggers the recovery, so the older transaction's file changes are finished
    // before this one writes its log.
    ASSERT_EQ(defer(FSActionRecord(103, path("new"))), 0) << raisedText();
    EXPECT_TRUE(pathExists(inRepo("old/BACKUP"))) << "recovered before this transaction logged";
    EXPECT_FALSE(pathExists(inRepo("old_1.trx")));
    // The new action still waits for its commit, although the old one was performed at once.
    EXPECT_FALSE(pathExists(inRepo("new")));
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_TRUE(pathExists(inRepo("new/BACKUP")));
    EXPECT_EQ(recordRows(), "");
}

// ---- refusals of add ------------------------------------------------------------------

TEST_F(FSActionLogFileTest, ALogFileUnderThisProcessNameBlocksLogging) {
    // Stands for a file that already has the log's name. Opening must not truncate or extend it,
    // as it might hold records still to be recovered.
    writeRepo(fileLog().logPath().nameAndExtension().chars(), "someone else's");
    begin();
    EXPECT_EQ(defer(FSActionRecord(103, path("d"))), -1);
    EXPECT_EQ(raisedNumbers(), (Numbers{112195, 10202, 112150}));
    EXPECT_EQ(coretest::raised()[1].text, "The file '" + logFile() + "' cannot be opened.");
    EXPECT_EQ(testsupport::TempDir::read(logFile()), "someone else's");
    EXPECT_FALSE(fileLog().isOpen());
}

TEST_F(FSActionLogFileTest, AnArgumentWithALineEndIsRefusedBeforeAnythingIsWritten) {
    begin();
    // Records are read line by line, so a path "a\nb" would come back as two arguments and push
    // the rest of the record down by one line.
    EXPECT_EQ(defer(FSActionRecord(100, path("a\nb"))), -1);
    // A carriage return is refused as well, here in the fourth argument, because the reader takes
    // it as part of a line end.
    EXPECT_EQ(defer(FSActionRecord(107, path("c"), path("w"), "h", "k\r", "0")), -1);
    EXPECT_EQ(raisedNumbers(), (Numbers{112150, 112150}));
    EXPECT_FALSE(fileLog().isOpen());
    EXPECT_TRUE(listing(repo()).empty());
}

TEST_F(FSActionLogFileTest, AnActionThatIsNoRecordCannotBeLogged) {
    begin();
    EXPECT_EQ(defer(FSActionRecord(103, path("d"))), 0);
    // The log can write down records and no other kind of action. The valid one before it shows
    // that an open log makes no difference, and the empty journal that the foreign action was not
    // performed on the spot either.
    EXPECT_EQ(Transaction::doFSAction(coretest::RecordingAction(journal, "foreign")), -1);
    EXPECT_EQ(raisedNumbers(), Numbers{112150});
    EXPECT_TRUE(journal.empty());
}

// A full disk: the record cannot be written, so nothing of the transaction is performed.
TEST_F(FSActionLogFileTest, AFailingWriteFailsTheActionAndPerformsNothing) {
    const std::string result = storetest::runWithFileSizeLimit(16, [&] {
        if (Transaction::begin() != 0) return std::string("no transaction");
        const int logged = defer(FSActionRecord(103, path("d")));
        // The result is put together before the abort, so that it shows what the failed action
        // raised and nothing from the clean-up.
        const std::string pushed = std::to_string(logged) + " " + storetest::joined(storetest::pushedSince(0));
        Transaction::abort();
        return pushed;
    });
    EXPECT_EQ(result, "-1 SYSERR 10202 112150");
    EXPECT_TRUE(listing(repo()).empty()) << "no directory, and the child's log deleted";
}

// ---- replays --------------------------------------------------------------------------

TEST_F(FSActionLogFileTest, AReplaySkipsMarkedRecordsAndDeletesTheLog) {
    writeRepo("a", "kept");
    const std::string log = writeRepo("old.trx", "COMMIT\n" + recordLines("999", inRepo("a")) +
                                                     recordLines("999", inRepo("a")) + recordLines("103", inRepo("d")));
    // Replay is called directly with the log's path, without a row. Two marked records in a row
    // check that each is skipped by its full six lines; otherwise the third would be misread.
    EXPECT_EQ(fileLog().replay(PathName(log.c_str())), 0) << raisedText();
    EXPECT_EQ(readRepo("a"), "kept");
    EXPECT_TRUE(pathExists(inRepo("d/BACKUP")));
    EXPECT_FALSE(pathExists(log));
}

TEST_F(FSActionLogFileTest, AReplayEndsAtALastRecordCutShort) {
    // The second record has three of its six lines, as when a process ends while writing. It is
    // taken as the end of the log and not as an error, so its action is dropped and the log is
    // deleted.
    const std::string log =
        writeRepo("old.trx", "------\n" + recordLines("100", inRepo("a")) + "100\n" + inRepo("b") + "\n\n");
    EXPECT_EQ(fileLog().replay(PathName(log.c_str())), 0) << raisedText();
    EXPECT_TRUE(pathExists(inRepo("a")));
    EXPECT_FALSE(pathExists(inRepo("b")));
    EXPECT_FALSE(pathExists(log));
}

TEST_F(FSActionLogFileTest, AReplayReadsCarriageReturnLineEnds) {
    // After the heading and the code come the path and four empty arguments. A carriage return
    // left on a line would end up in the code or in the directory's name.
    const std::string log = writeRepo("old.trx", "------\r\n103\r\n" + inRepo("d") + "\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(fileLog().replay(PathName(log.c_str())), 0) << raisedText();
    EXPECT_TRUE(pathExists(inRepo("d/BACKUP")));
}

TEST_F(FSActionLogFileTest, AnUnknownCodeStopsTheReplayAndKeepsTheLog) {
    const std::string log = writeRepo("old.trx", "------\n" + recordLines("  0", "") + recordLines("103", inRepo("d")));
    EXPECT_EQ(fileLog().replay(PathName(log.c_str())), -1);
    EXPECT_EQ(raisedNumbers(), (Numbers{112241, 112129}));
    // The heading was changed before the first record was tried, but no record is marked. The
    // valid record behind the unknown one is not performed either, since the order of the actions
    // must hold.
    EXPECT_EQ(readRepo("old.trx"), "COMMIT\n" + recordLines("  0", "") + recordLines("103", inRepo("d")));
    EXPECT_FALSE(pathExists(inRepo("d")));
}

TEST_F(FSActionLogFileTest, AReplayOfAMissingLogHasNothingToDo) {
    // A missing file and a missing directory both count as finished work, so neither raises
    // anything.
    EXPECT_EQ(fileLog().replay(repoPath("none.trx")), 0);
    EXPECT_EQ(fileLog().replay(repoPath("nodir/none.trx")), 0);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(FSActionLogFileTest, AFileThatIsNoLogIsLeftAsItIs) {
    const std::string bytes = "precious first line\n" + recordLines("105", inRepo("d"));
    const std::string log = writeRepo("data.txt", bytes);
    ASSERT_EQ(FSDir(path("d")).create(1), 0);
    EXPECT_EQ(fileLog().replay(PathName(log.c_str())), -1);
    EXPECT_EQ(raisedNumbers(), (Numbers{112408, 112129}));
    // The first line is checked before anything is written. A log would have its heading changed
    // to COMMIT; this file must not lose a byte.
    EXPECT_EQ(readRepo("data.txt"), bytes);
    EXPECT_TRUE(pathExists(inRepo("d")));
}

// ---- recovery and the record ------------------------------------------------------------

TEST_F(FSActionLogFileTest, RecoveryOfAVanishedLogClearsTheRow) {
    // The state after a log was deleted while its row remained: there is nothing to perform, so
    // clearing the row completes the work.
    leaveRecordRow(inRepo("vanished.trx"));
    EXPECT_EQ(fileLog().recover(), 0) << raisedText();
    EXPECT_EQ(recordRows(), "");
    EXPECT_EQ(recoverLocks().size(), 1u);
    EXPECT_EQ(fileLog().record().lock(), 0u);
}

TEST_F(FSActionLogFileTest, WithoutARowRecoveryTakesNoRecord) {
    EXPECT_EQ(fileLog().recover(), 0) << raisedText();
    // The row is looked for before the record is locked, so processes with nothing to recover do
    // not get in each other's way.
    EXPECT_TRUE(recordLocks().empty());
}

// A row that cannot be read might name a log: the transaction must not go on without it.
TEST_F(FSActionLogFileTest, ARecordTableThatCannotBeReadFailsRecoveryAndTheFirstAction) {
    run("DROP TABLE transobj0");
    begin();
    EXPECT_EQ(defer(FSActionRecord(103, path("d"))), -1);
    const Numbers raised = raisedNumbers();
    // The database adds errors of its own in front, and their number is left open. At least four
    // are required so that the last three can be taken without running past the beginning.
    ASSERT_GE(raised.size(), 4u) << raisedText();
    EXPECT_EQ(Numbers(raised.end() - 3, raised.end()), (Numbers{112196, 112195, 112150})) << raisedText();
    EXPECT_FALSE(fileLog().isOpen());
    EXPECT_TRUE(recordLocks().empty());
    EXPECT_FALSE(pathExists(logFile()));
}

TEST_F(FSActionLogFileTest, ARecordHeldElsewhereSkipsRecoverySilently) {
    const std::string log = leaveLog("old.trx", "COMMIT\n" + recordLines("103", inRepo("d")));
    locks.answers["lock"] = coretest::LockClientDouble::Answer::refuse;
    // The refused lock also raises an error, which recovery has to take off the stack again: a
    // record held by someone else is a normal case.
    locks.pushOnFailure = true;
    EXPECT_EQ(fileLog().recover(), 0);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << "the stack as before";
    // Row and log stay for whoever holds the record.
    EXPECT_EQ(recordRows(), log + "\n");
    EXPECT_TRUE(pathExists(log));
    EXPECT_FALSE(pathExists(inRepo("d")));
}

TEST_F(FSActionLogFileTest, AnUnopenableLogKeepsItsRowAndFailsTheFirstAction) {
    const std::string log = inRepo("dir.trx");
    // A directory cannot be opened as a log, not even by root. Unlike a missing log it does not
    // count as finished, because it is unknown what was still to be done.
    ASSERT_EQ(mkdir(log.c_str(), 0755), 0);
    leaveRecordRow(log);
    begin();
    EXPECT_EQ(defer(FSActionRecord(103, path("d"))), -1);
    EXPECT_EQ(raisedWithSystemErrors(), (Numbers{kSystemError, 10202, 112129, 112196, 112195, 112150})) << raisedText();
    EXPECT_FALSE(fileLog().isOpen());
    ASSERT_EQ(Transaction::abort(), 0);
    // The row must survive the abort, or the next recovery would not learn of the log.
    EXPECT_EQ(recordRows(), log + "\n");
    EXPECT_EQ(fileLog().record().lock(), 0u);
}

// One case of a path leading out of the log's directory. The path is a function because the
// repository directory is not known until the fixture is set up; what becomes part of the test's
// name, so it must consist of letters, digits or underscores.
struct Outside {
    const char* what;
    // The record's path, given the repository directory.
    std::function<std::string(const std::string& repo)> path;
};

// Joins the log fixture with the parameter, so that one test body runs for each of the paths.
class FSActionLogFileOutsideTest : public FSActionLogFileTest, public ::testing::WithParamInterface<Outside> {};

// A left-over log is outside input: a record naming a path outside its directory stops it.
TEST_P(FSActionLogFileOutsideTest, TouchesNothingAndKeepsLogAndRow) {
    const std::string target = GetParam().path(repo());
    // A record inside the directory comes first, to show that paths are checked as each record is
    // reached: that one is performed and marked, and the replay stops at the next.
    const std::string bytes = "------\n" + recordLines("100", inRepo("a")) + recordLines("100", target);
    const std::string log = leaveLog("old.trx", bytes);
    EXPECT_EQ(fileLog().recover(), -1);
    EXPECT_EQ(raisedNumbers(), (Numbers{112407, 112129, 112196, 112195, 112150}));
    // All the cases aim at this one file beside the repository directory.
    EXPECT_FALSE(pathExists(dir.file("escaped")));
    EXPECT_EQ(readRepo("old.trx"), "COMMIT\n" + recordLines("999", inRepo("a")) + recordLines("100", target));
    EXPECT_EQ(recordRows(), log + "\n");
}

// With /t/repo as the directory, the cases are /t/repo/x/../../escaped, /t/repo/../escaped and
// /t/escaped. The first two begin with the directory's own name, so comparing beginnings without
// resolving the dots would let them pass.
INSTANTIATE_TEST_SUITE_P(
    Paths, FSActionLogFileOutsideTest,
    ::testing::Values(Outside{"ClimbingFromBelow", [](const std::string& r) { return r + "/x/../../escaped"; }},
                      Outside{"ClimbingFromTheDirectory", [](const std::string& r) { return r + "/../escaped"; }},
                      Outside{"AbsoluteOutside", [](const std::string& r) {
                                  // Cuts off the last part of the directory's path, which gives
                                  // its parent.
                                  return r.substr(0, r.rfind('/')) + "/escaped";
                              }}),
    [](const ::testing::TestParamInfo<Outside>& info) { return info.param.what; });

// Symbolic links are not resolved: a directory linked into the tree from another disk counts
// as inside.
TEST_F(FSActionLogFileTest, APathThroughALinkedDirectoryInsideTheTreeIsPerformed) {
    ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), inRepo("project001").c_str()), 0);
    leaveLog("old.trx", "------\n" + recordLines("103", inRepo("project001/sys")));
    EXPECT_EQ(fileLog().recover(), 0) << raisedText();
    // Looking at the link's target shows that the directory was really made on the other side of
    // the link.
    EXPECT_TRUE(pathExists(dir.file("elsewhere/sys/BACKUP")));
    EXPECT_EQ(recordRows(), "");
}

}  // namespace

}  // namespace fsaction_log_file_test
