// Opening and creating a repository: createCorporate against the stand-in server as this
// process's name server (tests/support/ServicesProcess.h), with real databases made by the
// engine tools and a directory of repositories in the temporary directory; open on what it
// made, its state changed from outside with the stock sqlite3 client, the action log of an
// interrupted commit replayed, and the failures of both as the error stack shows them.
#include "RootFixture.h"
#include "StandInOrb.h"

#include "base/Scrambler.h"
#include "base/ZQEnvironment.h"
#include "orb/ServerRecord.h"
#include "repository/core/TransactionObject.h"
#include "repository/corporate/RepositoryServerDefinition.h"
#include "repository/files/FSActionLogFile.h"
#include "services/LockCallBack.h"
#include "services/LockManager.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"
#include "tests/support/SourceSelection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace roottest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace corporate_open_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The call time-out of a test whose servers are gone, in milliseconds.
constexpr char kShortTimeout[] = "300";
// The password of every create call below. The first test expects it to be missing from the
// server's command line in this form and to come back from unscramble.
constexpr char kPlainPassword[] = "pass1";
constexpr char kOrbTimeoutKey[] = "ZQ_orb_timeout";

// lstat looks at the entry itself and does not follow a link, so a dangling link counts as
// existing. A failure of lstat for another reason than a missing entry also reads as absent.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The root fixture with the stand-in server as this process's broker, name server and lock
// manager, the file store's action log installed, and a creator holding "SuperUser".
class OpenTest : public RootTest {
protected:
    // The services must run before openOrb can reach them, so the broker is opened last. A fatal
    // assertion here, or in openOrb, makes the test framework skip the test body, while TearDown
    // still runs.
    void SetUp() override {
        ASSERT_TRUE(services.start()) << services.errors();
        RootTest::SetUp();
        // setUp answers the action log that was installed before. It is kept so that TearDown can
        // put it back for the tests of other fixtures.
        previousLog_ = FSActionLogFile::setUp();
        client.superUser = true;
        openOrb();
    }
    // An open transaction and its action log are ended first, then the handle, the lock callback
    // and the lock manager are released while the broker is still open. The broker closes after
    // the base fixture, and the server process stops at the very end, when nothing here calls it.
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        FSActionLogFile::instance().abort();
        FSActionLogFile::instance().releaseRecord();
        FSActionLog::install(previousLog_);
        made = Corporate();
        LockCallBack::uninstall();
        LockManager::releaseInstance();
        RootTest::TearDown();
        corporatetest::closeStandInOrb();
        ExceptionHandler::instance().clear();
        // A test may have stopped the servers itself, as the one on the unreachable lock manager
        // does, and a second stop must not be counted as a failure.
        if (services.running()) {
            EXPECT_EQ(services.stop(), 0) << services.errors();
        }
    }

    // Messages raised on the way to a successful opening are dropped, because the tests compare
    // the whole stack with exact lists.
    void openOrb() {
        ASSERT_EQ(corporatetest::openStandInOrb(services, "open_test"), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }

    // createCorporate of name with the database databaseName in the temporary directory and the
    // repositories' directory (or directory).
    Corporate create(const char* name, const char* databaseName, const std::string& directory) {
        // The database goes into the temporary directory, where its file is the database name with
        // ".db" added. The checks with exists and outside rely on that place.
        return Corporate_proxy::createCorporate(String(name), String(), String(), String(dir.path().c_str()),
                                                String(databaseName), String(SSADbHandler::kUser),
                                                String(kPlainPassword), String(directory.c_str()));
    }
    Corporate create(const char* name = "my corp", const char* databaseName = "mycorp") {
        return create(name, databaseName, reposDir);
    }

    // A repository made by createCorporate and disconnected, the stack empty.
    void madeAndDisconnected(const char* databaseName = "mycorp") {
        // The database name serves as the corporate's name too, so the repository lies in reposDir
        // under that same name, for example reposDir/mycorp.
        made = create(databaseName, databaseName);
        ASSERT_FALSE(made.isNull()) << raisedText();
        // Leaves the file free for the stock client to change and lets a following open start
        // without a connection. The handle in made stays, so tests can compare it with what open
        // answers.
        ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }

    // open with the connection values the process-wide Database holds, as the driver calls it.
    static Corporate openHeld(int trusted = 1) {
        // The Database object still holds its connection values after a disconnect, so the same
        // database can be opened again without repeating them here.
        const Database& db = theDatabase();
        return Corporate_proxy::open(db.host(), db.server(), db.directory(), db.databaseName(), db.userName(),
                                     db.password(), trusted);
    }

    // Compares addresses: a connection counts only when it belongs to the process-wide Database
    // itself.
    static bool connected() { return Database::connected() == &theDatabase(); }

    // The stock client's answer on the database of that name in the temporary directory.
    std::string outside(const std::string& databaseName, const std::string& sql) const {
        // The error output is appended to the normal output. A change that succeeds silently
        // therefore gives "", and a failing one shows the client's message in the failed
        // comparison.
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(databaseName + ".db"), sql});
        return result.output + result.errors;
    }

    // The stand-in's definitions of that name (the temporary ones too).
    static std::vector<ServerRecord> definitionsNamed(const char* name, int temporaryAlso = 1) {
        // All matches are collected rather than the first, so a test can tell by the size that a
        // name is defined exactly once or not at all.
        std::vector<ServerRecord> found;
        const ORB_Sequence<ServerRecord> records = nameServerHandle()->serverDefinitions(temporaryAlso);
        for (int32_t i = 0; i < records.length; ++i) {
            if (records[i].name() == name) found.push_back(records[i]);
        }
        return found;
    }

    testsupport::ServicesProcess services;
    // Held by the fixture rather than by the test, so that TearDown can let go of it before the
    // database and the broker are taken down.
    Corporate made;

private:
    FSActionLog* previousLog_ = nullptr;
};

// The current directory for the life of the object.
class InDirectory {
public:
    // If the current directory cannot be read, previous_ becomes an empty string instead of
    // staying uninitialised. changed_ is true only after a successful chdir, and a test must ask
    // for it before it uses relative paths.
    explicit InDirectory(const std::string& path) {
        if (::getcwd(previous_, sizeof previous_) == nullptr) previous_[0] = '\0';
        changed_ = ::chdir(path.c_str()) == 0;
    }
    ~InDirectory() {
        // Goes back only if the constructor really moved, so a failed change leaves the process
        // where it was.
        if (changed_) static_cast<void>(::chdir(previous_));
    }
    // A copy would change the directory back a second time, at a moment its owner does not expect.
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    bool changed() const { return changed_; }

private:
    char previous_[PATH_MAX];
    bool changed_ = false;
};

// ---- createCorporate ----

TEST_F(OpenTest, CreatesTheRepositoryUnderARelativeDirectoryAndAcknowledgesItsServer) {
    std::string absolute;
    {
        // The inner block limits the change of directory. The checks on relative paths must stay
        // inside it, since "repos/mycorp" means nothing once the destructor has gone back.
        InDirectory here(dir.path());
        ASSERT_TRUE(here.changed());
        char current[PATH_MAX];
        // The expected path is built from getcwd and not from dir.path(), because getcwd answers a
        // path without symbolic links and the temporary directory may be reached through one.
        ASSERT_NE(::getcwd(current, sizeof current), nullptr);
        absolute = std::string(current) + "/repos";
        made = create("my corp", "mycorp", "repos");
        ASSERT_FALSE(made.isNull()) << raisedText();
        EXPECT_TRUE(raised().empty()) << raisedText();
        // The object keeps the directory as given until its row is read again.
        EXPECT_EQ(made.get()->repositoryDirectory().path(), String("repos/mycorp"));
        EXPECT_EQ(made.get()->tmpDirectory().path(), String("repos/mycorp/tmp"));
        EXPECT_EQ(std::string(FSActionLogFile::instance().logPath().dir().chars()), "repos/mycorp");
        EXPECT_TRUE(exists("repos/mycorp/BACKUP"));
    }
    const std::string id = made.get()->id().asString().chars();
    // The stored row has the absolute directory although the object above still answers the
    // relative one. Another process could not use a path relative to this one's current directory.
    EXPECT_EQ(outside("mycorp", "SELECT c_id, c_name, c_release, c_directory FROM corporate0"),
              id + "|mycorp|QZ-7.1.1|" + absolute + "\n");
    EXPECT_EQ(made.get()->id().implemId, theImplemId);
    // Creation has moved the process from the run's implementation id to another one, and the new
    // corporate's identifier carries it.
    EXPECT_NE(theImplemId, kRunImplemId);
    EXPECT_TRUE(exists(dir.file("mycorp.db")));
    EXPECT_TRUE(connected());
    EXPECT_EQ(made.get()->databaseName(), String("mycorp"));
    EXPECT_EQ(made.get()->databasePassword(), String(kPlainPassword));

    // Acknowledged: among the definitions that are not temporary, with the installation's
    // program and host; the command line carries the password scrambled only.
    const std::vector<ServerRecord> records = definitionsNamed("mycorp", 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].implemId(), theImplemId);
    EXPECT_EQ(records[0].exe(), String("zqreposerver"));
    EXPECT_EQ(records[0].host(), String("localhost"));
    EXPECT_EQ(records[0].protocol(), String("tcp"));
    const std::string line = records[0].cmdln().chars();
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    ASSERT_EQ(line.rfind("zqreposerver -d ", 0), 0u) << line;
    EXPECT_EQ(line.find(kPlainPassword), std::string::npos) << line;
    const std::size_t at = line.find(" -p ");
    ASSERT_NE(at, std::string::npos) << line;
    // The marker " -p " has four characters, so the value starts at at + 4 and runs to the next
    // space. With the marker at 20 and the next space at 30, it is the six characters from 24 on.
    const std::string scrambled = line.substr(at + 4, line.find(' ', at + 4) - at - 4);
    EXPECT_EQ(unscramble(String(scrambled.c_str())), String(kPlainPassword));
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), "mycorp");
}

TEST_F(OpenTest, ANameWithASlashIsRefusedBeforeAnythingIsDefined) {
    const implemId_t before = theImplemId;
    EXPECT_TRUE(create("a/b", "ab").isNull());
    // Messages stand in the order they were raised: the name check's own message first, then the
    // one with which the creation gives up.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112300 209", "112133 1300"})) << raisedText();
    EXPECT_NE(raised().back().text.find("corporate a/b"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(definitionsNamed("a/b").empty());
    EXPECT_FALSE(exists(dir.file("ab.db")));
    EXPECT_EQ(theImplemId, before);
}

TEST_F(OpenTest, AMissingDirectoryGivesTheSystemErrorAnd118007) {
    EXPECT_TRUE(create("corp", "corp", reposDir + "/missing").isNull());
    const std::vector<Raised> messages = raised();
    ASSERT_EQ(messages.size(), 2u) << raisedText();
    EXPECT_EQ(messages[0].severity, SYSERR);
    // A system error carries the errno value as its number, so it can be compared with ENOENT
    // directly.
    EXPECT_EQ(messages[0].number, ENOENT);
    EXPECT_EQ(raisedLines()[1], "118007 1314");
    EXPECT_NE(messages[1].text.find(reposDir + "/missing"), std::string::npos);
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(definitionsNamed("corp").empty());
    EXPECT_FALSE(exists(dir.file("corp.db")));
}

TEST_F(OpenTest, ANameTheNameServerHoldsFailsWithItsMessageThen112116) {
    const implemId_t before = theImplemId;
    // The test takes the name for itself before the creation asks for it. The id answered is kept
    // to show later that this definition, and not a new one, is still there.
    const implemId_t taken = nameServerHandle()->defineServer("mycorp", 1, 0, "tcp", "other", "", "localhost",
                                                              static_cast<NameServer::LifeTime>(0));
    ASSERT_NE(taken, 0u) << raisedText();
    EXPECT_TRUE(create().isNull());
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_GE(numbers.size(), 2u) << raisedText();
    // The name server's message is looked for anywhere in the stack, and only the last entry is
    // pinned down, so further messages between them do not matter.
    EXPECT_TRUE(ExceptionHandler::instance().contains(120069)) << raisedText();
    EXPECT_EQ(raisedLines().back(), "112116 1332");
    ExceptionHandler::instance().clear();
    // The other definition stays as it was; nothing was created.
    const std::vector<ServerRecord> records = definitionsNamed("mycorp");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].implemId(), taken);
    EXPECT_FALSE(exists(dir.file("mycorp.db")));
    EXPECT_EQ(theImplemId, before);
}

TEST_F(OpenTest, AnEarlierMessageFailsTheCreationAndTheDefinitionIsWithdrawn) {
    const implemId_t before = theImplemId;
    // An unrelated warning left on the stack is enough to make the creation fail. Callers have to
    // clear the stack before they create a corporate.
    ExceptionHandler::instance().add(WARNING, 112173) << "earlier";
    EXPECT_TRUE(create().isNull());
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112116 1332"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(definitionsNamed("mycorp").empty());
    EXPECT_FALSE(exists(dir.file("mycorp.db")));
    EXPECT_EQ(theImplemId, before);
    // The name is free: the next creation takes it.
    made = create();
    EXPECT_FALSE(made.isNull()) << raisedText();
}

TEST_F(OpenTest, AFailingCreateStepErasesTheDatabaseAndWithdrawsTheDefinition) {
    // The repository's directory already exists, which the create step refuses. Unlike the
    // failures above, this one must also undo the database: its file, the connection and the
    // transaction are checked below.
    ASSERT_EQ(::mkdir((reposDir + "/mycorp").c_str(), 0755), 0);
    const implemId_t before = theImplemId;
    EXPECT_TRUE(create().isNull());
    EXPECT_EQ(raisedLines().back(), "112133 1399") << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(exists(dir.file("mycorp.db")));
    EXPECT_FALSE(connected());
    EXPECT_TRUE(definitionsNamed("mycorp").empty());
    EXPECT_EQ(theImplemId, before);
    EXPECT_FALSE(Transaction::active());
}

// ---- open ----

TEST_F(OpenTest, OpensWhatCreateCorporateMadeAndReadsItsRowAgain) {
    madeAndDisconnected();
    // The object made by the creation does not know this value. Reading 5 from maxTableId after
    // the open proves that the row was fetched again, even though the handle equals the earlier
    // one.
    ASSERT_EQ(outside("mycorp", "UPDATE corporate0 SET c_maxtableid = 5"), "");
    const Corporate opened = openHeld();
    ASSERT_FALSE(opened.isNull()) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(opened, made);
    EXPECT_EQ(opened.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(opened.get()->maxTableId(), 5);
    EXPECT_EQ(opened.get()->corporateName(), String("mycorp"));
    EXPECT_NE(opened.get()->cacheEntry(), nullptr);
    EXPECT_TRUE(connected());
    EXPECT_FALSE(Transaction::active());
    // After the row is read again the log lies under the absolute directory, as stored.
    EXPECT_EQ(std::string(FSActionLogFile::instance().logPath().dir().chars()), reposDir + "/mycorp");
}

TEST_F(OpenTest, OpenWhileConnectedConnectsAgain) {
    // Uses create and not madeAndDisconnected, because the connection has to be still open when
    // open is called.
    made = create();
    ASSERT_FALSE(made.isNull()) << raisedText();
    ASSERT_TRUE(connected());
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(openHeld().isNull()) << raisedText();
    EXPECT_TRUE(connected());
}

TEST_F(OpenTest, ALogLeftByAnInterruptedCommitIsReplayed) {
    madeAndDisconnected();
    const std::string repository = reposDir + "/mycorp";
    const std::string log = dir.write("repos/mycorp/left.trx", "COMMIT\n103\n" + repository + "/d\n\n\n\n\n");
    // The row in transobj0 is what leads the open to the log: its id is the transaction object's
    // identifier and its name the path of the log. After the replay both the log and the row must
    // be gone, or the next open would find them again.
    ASSERT_EQ(outside("mycorp", "INSERT INTO transobj0 (c_id, c_name) VALUES ('" +
                                    std::string(TransactionObject::identifierSetting().chars()) + "', '" + log + "')"),
              "");
    ASSERT_FALSE(openHeld().isNull()) << raisedText();
    EXPECT_TRUE(exists(repository + "/d"));
    EXPECT_FALSE(exists(log));
    EXPECT_EQ(outside("mycorp", "SELECT COUNT(*) FROM transobj0"), "0\n");
}

TEST_F(OpenTest, AFailedRecoveryReturnsNullWithItsOwnMessagesOnly) {
    madeAndDisconnected();
    // The same set-up as the replay above, but with a text that is no log. The file must stay, as
    // nothing of it was carried out.
    const std::string log = dir.write("repos/mycorp/left.trx", "not a log\n");
    ASSERT_EQ(outside("mycorp", "INSERT INTO transobj0 (c_id, c_name) VALUES ('" +
                                    std::string(TransactionObject::identifierSetting().chars()) + "', '" + log + "')"),
              "");
    EXPECT_TRUE(openHeld().isNull());
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 112150) << raisedText();
    // The other failures of open end with 112152. A failed recovery leaves its own messages as the
    // last ones, and the connection stays open.
    EXPECT_FALSE(ExceptionHandler::instance().contains(112152)) << raisedText();
    EXPECT_TRUE(exists(log));
    EXPECT_TRUE(connected());
}

TEST_F(OpenTest, RefusalsOfTheCorporateTable) {
    const struct {
        const char* database;
        std::string change;
        std::vector<std::string> lines;
    } cases[] = {
        {"release", "UPDATE corporate0 SET c_release = 'QZ-6.1'", {"112119 1206", "112152 1207"}},
        {"empty", "DELETE FROM corporate0", {"112159 1200", "112152 1201"}},
        {"other", "UPDATE corporate0 SET c_id = (SELECT MIN(c_id) FROM user0)", {"112159 1220", "112152 1221"}},
    };
    // The text is fetched through the message itself, so the check holds whatever wording the
    // message table gives it.
    const std::string tableText = Message(MESSAGE, 112086).text().chars();
    for (const auto& c : cases) {
        // Each case has a database and a repository of its own, so the damage done to one row does
        // not reach the next case.
        madeAndDisconnected(c.database);
        ASSERT_EQ(outside(c.database, c.change), "") << c.database;
        EXPECT_TRUE(openHeld().isNull()) << c.database;
        EXPECT_EQ(raisedLines(), c.lines) << c.database << "\n" << raisedText();
        // The release case starts with 112119, whose text is not checked here. The other two start
        // with 112159, which has to contain the text fetched above.
        if (raised().front().number == 112159) {
            EXPECT_NE(raised().front().text.find(tableText), std::string::npos) << raisedText();
        }
        EXPECT_TRUE(connected()) << c.database;
        EXPECT_FALSE(Transaction::active()) << c.database;
        ExceptionHandler::instance().clear();
    }
}

TEST_F(OpenTest, OnlyAnUntrustedOpenAsksForTheReadRight) {
    madeAndDisconnected();
    // The right is taken away after the creation, which needs it. The same client is then refused
    // with 0, let in with 1, and let in with 0 once it has the right back.
    client.superUser = false;
    EXPECT_TRUE(openHeld(0).isNull());
    EXPECT_EQ(raisedLines().back(), "112152 1249") << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(openHeld(1).isNull()) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    client.superUser = true;
    EXPECT_FALSE(openHeld(0).isNull()) << raisedText();
}

TEST_F(OpenTest, AnUnreachableLockManagerFailsAt1187AndKeepsTheConnection) {
    madeAndDisconnected();
    ASSERT_EQ(services.stop(), 0) << services.errors();
    const String timeout = ZQUBEnvironment::instance()->getVar(kOrbTimeoutKey)->value();
    // The shorter time-out keeps the call to the stopped server from holding up the test.
    ZQUBEnvironment::instance()->set(kOrbTimeoutKey, kShortTimeout, ZQVar::PW);
    const Corporate opened = openHeld();
    // Put back straight after the call and before the checks, since a fatal assertion would leave
    // the test with the short time-out still set.
    ZQUBEnvironment::instance()->set(kOrbTimeoutKey, timeout, ZQVar::PW);
    EXPECT_TRUE(opened.isNull());
    ASSERT_GE(raised().size(), 2u) << raisedText();
    EXPECT_EQ(raisedLines().back(), "112152 1187") << raisedText();
    EXPECT_TRUE(connected());
}

TEST_F(OpenTest, AFailingConnectionFailsAt1181) {
    madeAndDisconnected();
    const Database& db = theDatabase();
    // All values but the database name are the right ones, so the failure comes from the
    // connection alone. No connection remains afterwards, whereas the later refusals keep theirs.
    EXPECT_TRUE(Corporate_proxy::open(db.host(), db.server(), db.directory(), String("absent"), db.userName(),
                                      db.password(), 1)
                    .isNull());
    EXPECT_EQ(raisedLines().back(), "112152 1181") << raisedText();
    EXPECT_FALSE(connected());
}

}  // namespace
}  // namespace corporate_open_test
}  // namespace roottest
