// Models: their row and attributes, directory names, creation through the SQL templates and
// its rollbacks, reservations, opening and closing through the stand-in's lock manager (also
// against a forked client's lock), the current users, renaming and destruction with the
// messages of each refusal, over the real database and the corporate double of the model
// fixture.
#include "tests/support/SourceSelection.h"
#include "ModelFixture.h"
#include "RowLayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace model_proxy_test {
namespace {

using ModelTestBase = ModelTest;

// The message texts from the top of the stack down, number and text.
std::string topMessage() {
    // The messages are held oldest first, so back() is the newest, the outermost context. The
    // result reads like "112133 Model 'M' of type 't' could not be created.", or is empty when
    // nothing was raised.
    const std::vector<Raised> all = raised();
    return all.empty() ? std::string() : std::to_string(all.back().number) + " " + all.back().text;
}

// Adds nothing to the base fixture: tests here make the model they need, while ModelOpenTest
// creates one in its SetUp.
class ModelRowTest : public ModelTestBase {};

TEST_F(ModelRowTest, TheRowIsTheControlledColumnsThenTheModelsTwelve) {
    // An entry is the column name and the number of its type, in row order, so a moved, renamed or
    // retyped column fails here.
    EXPECT_EQ(layout(&Model_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_corporate 1", "c_tableid 12", "c_opentoken 1",
                                        "c_name 5", "c_type 5", "c_creator 5", "c_createtime 12", "c_reserved 10",
                                        "c_reserveuser 5", "c_reservecomments 5", "c_reservetime 12",
                                        "c_directory 5"}));
    EXPECT_EQ(layout(&ControlledList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    // This is the base name only; the table that a stored model reports is "model0".
    EXPECT_STREQ(Model_proxy::tableBaseName(), "model");
}

TEST_F(ModelRowTest, AStoredRowReadsBackWithItsAttributesAndRelativeDirectory) {
    const OBID token = OBID::create("ModelToken", kRunImplemId, 7);
    // The last two arguments are the reservation flag and its user. The creator "maker" and the
    // time 1000 checked below are not passed here; insertModelRow supplies them.
    const Model model(insertModelRow("Plan", "uml", 7, token, "model007", 1, "ann"));
    Model_proxy* m = model.get();
    EXPECT_EQ(m->name(), String("Plan"));
    EXPECT_EQ(m->type(), String("uml"));
    EXPECT_EQ(m->creator(), String("maker"));
    EXPECT_EQ(m->createTime().seconds(), 1000);
    EXPECT_EQ(m->reserved(), 1);
    EXPECT_EQ(m->reserveUser(), String("ann"));
    EXPECT_EQ(m->corporate(), mcorp);
    EXPECT_EQ(m->securityLevel(), corpLevel);
    EXPECT_EQ(m->tableOwner(), mcorpProxy->tableOwner());
    EXPECT_EQ(m->tableName(), String("model0"));
    EXPECT_EQ(m->ownerId(), 7);
    // The row keeps the directory relative to the repository, and directory() puts the corporate's
    // repository path in front of it.
    EXPECT_EQ(String(m->repositoryDirectory().text()), String("model007"));
    EXPECT_EQ(m->directory().path(), String((mcorpProxy->repository + "/model007").c_str()));
    EXPECT_EQ(m->fullName(), String("Model 'Plan' of type 'uml'"));
    EXPECT_EQ(Model_proxy::modelFullName(String("A"), String("b")), String("Model 'A' of type 'b'"));
}

TEST_F(ModelRowTest, AnEmptyDirectoryReadsAsDotAndAClearedCacheForgetsTheTableId) {
    const Model model(insertModelRow("Plan", "uml", 7, OBID::create("ModelToken", kRunImplemId, 7), ""));
    Model_proxy* m = model.get();
    EXPECT_EQ(String(m->repositoryDirectory().text()), String("."));
    EXPECT_EQ(m->ownerId(), 7);
    // ownerId() does not load the row by itself: after the cache is cleared it answers 0, until
    // name() brings the row back and with it the table id 7.
    m->clearCache();
    m->unload();
    EXPECT_EQ(m->ownerId(), 0);
    EXPECT_EQ(m->name(), String("Plan"));
    EXPECT_EQ(m->ownerId(), 7);
}

TEST_F(ModelRowTest, AModelWhoseRowIsGoneAnswersEmptyValuesAndADotDirectory) {
    // The id is new and no row is stored under it, so the getters fall back to their empty values.
    // The full name is empty as a whole, not the usual sentence around an empty name and type.
    const Model model(OBID::create("Model", kRunImplemId, 0));
    Model_proxy* m = model.get();
    EXPECT_EQ(String(m->repositoryDirectory().text()), String("."));
    EXPECT_EQ(m->name(), String());
    EXPECT_EQ(m->reserved(), 0);
    EXPECT_EQ(m->createTime().seconds(), 0);
    EXPECT_TRUE(m->corporate().isNull());
    EXPECT_EQ(m->fullName(), String());
}

TEST_F(ModelRowTest, WithoutAClassRecordTheModelHasNoControlledClass) {
    const Model model(insertModelRow("Plan", "uml", 7, OBID::create("ModelToken", kRunImplemId, 7)));
    // The class record is looked up through the corporate, so taking it out of the double's
    // records is enough to make controlledClass() null with its message.
    mcorpProxy->records.erase("Model");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(model.get()->controlledClass().isNull());
    EXPECT_EQ(topMessage(), "112173 Class record 'Model' no longer exists in the database.");
}

// ---------------------------------------------------------------------------------------------
// Directory names

TEST_F(ModelRowTest, TheDirectoryNameIsTheFirstFreeOneUnderTheRepository) {
    struct Case {
        long tableId;
        std::vector<std::string> present;
        std::string expected;
    };
    // The table id is padded to three digits, so 7 gives model007 and 1234 stays whole. A taken
    // name gets the first free suffix: with model007 and model007-1 present the result is
    // model007-2.
    const std::vector<Case> cases = {
        {7, {}, "model007"},
        {1234, {}, "model1234"},
        {7, {"model007"}, "model007-1"},
        {7, {"model007", "model007-1"}, "model007-2"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.present) mkdir((mcorpProxy->repository + "/" + name).c_str(), 0755);
        // The constructor alone chooses the name; create() is not called, so the directories made
        // above must exist before this line.
        const Model model(new Model_proxy(mcorp, c.tableId, String("M"), String("t")));
        EXPECT_EQ(String(model.get()->repositoryDirectory().text()), String(c.expected.c_str())) << c.expected;
        EXPECT_EQ(model.get()->directory().path(), String((mcorpProxy->repository + "/" + c.expected).c_str()));
        // The directories are removed again because a later case would otherwise find model007
        // taken by an earlier one.
        for (const std::string& name : c.present) rmdir((mcorpProxy->repository + "/" + name).c_str());
    }
}

TEST_F(ModelRowTest, AnUnreadableRepositoryEndsTheSearchAndTheCreationWritesNothing) {
    // A symbolic link to itself: every path below it fails with ELOOP, for root too.
    const std::string loop = dir.file("loop");
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    // The repository has to be changed before the proxy is constructed, since the constructor
    // searches for the free directory name.
    mcorpProxy->repository = loop;
    templates.write("model_create", "CREATE TABLE made~$tableSuffix (x INTEGER);");
    Model_proxy* proxy = new Model_proxy(mcorp, 7, String("M"), String("t"));
    const Model model(proxy);
    ASSERT_GT(ExceptionHandler::instance().count(), 0);
    // The first message comes from the failed search in the constructor. 112133, the creation's
    // own message, may follow only when create() is called.
    EXPECT_NE(ExceptionHandler::instance().at(0).number(), 112133);
    EXPECT_EQ(proxy->create(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112133);
    EXPECT_EQ(rows("count(*)", "model0"), "0\n");
    // The query on made7 must fail with "no such table": create() gives up before it runs the
    // template, so there is nothing to drop.
    EXPECT_NE(rows("count(*)", "made7").find("no such table"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Creation

TEST_F(ModelRowTest, ACreatedModelHasItsTokenCreatorAndRow) {
    const Model model = newModel("Plan", "uml", 7);
    ASSERT_FALSE(model.isNull()) << raisedText();
    Model_proxy* m = model.get();
    EXPECT_STREQ(m->id().className.chars(), "Model");
    EXPECT_EQ(m->id().implemId, kRunImplemId);
    EXPECT_EQ(m->id().extra, 0u);
    EXPECT_EQ(m->creator(), String(selfUser()));
    EXPECT_GT(m->createTime().seconds(), 0);
    EXPECT_EQ(m->reserved(), 0);
    // The LIKE comparison yields 1 when the token is an OBID of class ModelToken, which avoids
    // naming the generated id.
    EXPECT_EQ(rows("c_name, c_type, c_tableid, c_reserved, c_directory, c_opentoken LIKE 'ModelToken%'", "model0"),
              "Plan|uml|7|0|model007|1\n");
    // Creating a model also gives one right on it, whereas storeRow() alone writes the row without
    // rights.
    EXPECT_EQ(rows("count(*)", "roleright0 WHERE c_object = '" + std::string(m->id().asString().chars()) + "'"),
              "1\n");
}

TEST_F(ModelRowTest, TheTemplatesGetTheFiveVariables) {
    // The five are tableSuffix, repositoryName, databaseName, modelName and modelType. The
    // apostrophe in "It's" would end the SQL literal early if sqlQuote did not escape it; the
    // suffix 12 makes the table vars12.
    templates.write("model_create",
                    "CREATE TABLE vars~$tableSuffix (r VARCHAR(80), d VARCHAR(80), n VARCHAR(80), t VARCHAR(80));"
                    "INSERT INTO vars~$tableSuffix VALUES (~[sqlQuote $repositoryName], ~[sqlQuote $databaseName], "
                    "~[sqlQuote $modelName], ~[sqlQuote $modelType]);");
    ASSERT_FALSE(newModel("It's", "uml", 12).isNull()) << raisedText();
    EXPECT_EQ(rows("r, d, n, t", "vars12"), "Repo|repo|It's|uml\n");
}

TEST_F(ModelRowTest, AScriptFailingHalfWayDropsWhatItMadeAndKeepsOnlyItsOwnMessages) {
    // The first statement succeeds and the second is a syntax error, so half7 already exists when
    // the script fails and has to be cleaned up.
    templates.write("model_create", "CREATE TABLE half~$tableSuffix (x INTEGER); CREATE TABLE broken (;");
    // The cleanup fails too, on its second statement, after it has dropped half7. That failure
    // must not cover up the reason why the creation failed.
    templates.write("model_destroy", "DROP TABLE half~$tableSuffix; DROP TABLE nosuch;");
    Model_proxy* proxy = new Model_proxy(mcorp, 7, String("M"), String("t"));
    const Model model(proxy);
    // The constructor runs before create(), so messages already present are counted here and only
    // the growth is checked.
    const int before = ExceptionHandler::instance().count();
    EXPECT_EQ(proxy->create(), -1);
    const std::vector<Raised> all = raised();
    ASSERT_GE(all.size(), static_cast<size_t>(before + 3)) << raisedText();
    // The script's own message, then 112133 with 112263's text, then the creation's 112133.
    EXPECT_EQ(all[all.size() - 2].number, 112133);
    EXPECT_EQ(all[all.size() - 2].text, "The SQL script of the template failed. could not be created.");
    EXPECT_EQ(all.back().number, 112133);
    EXPECT_EQ(all.back().text, "Model 'M' of type 't' could not be created.");
    // The drop ran (the table is gone) and its failure on "nosuch" left nothing behind.
    EXPECT_EQ(raisedText().find("nosuch"), std::string::npos) << raisedText();
    // 112140 is the message of a failed destruction; the cleanup uses the destroy template but
    // must not report itself as one.
    EXPECT_FALSE(raisedNumber(112140));
    EXPECT_NE(rows("count(*)", "half7").find("no such table"), std::string::npos);
    EXPECT_EQ(rows("count(*)", "model0"), "0\n");
}

TEST_F(ModelRowTest, AMissingTemplateGivesItsOwnMessageThen112133AndNoRow) {
    templates.remove("model_create");
    Model_proxy* proxy = new Model_proxy(mcorp, 7, String("M"), String("t"));
    const Model model(proxy);
    EXPECT_EQ(proxy->create(), -1);
    const std::vector<Raised> all = raised();
    ASSERT_GE(all.size(), 3u) << raisedText();
    // Counted from the end: the template's own 110027, then 112133 with the reason in the place of
    // the name, then 112133 with the model's full name.
    EXPECT_EQ(all[all.size() - 3].number, 110027);
    EXPECT_EQ(all[all.size() - 2].text, "The SQL template could not be found or expanded. could not be created.");
    EXPECT_EQ(all.back().number, 112133);
    EXPECT_EQ(rows("count(*)", "model0"), "0\n");
}

TEST_F(ModelRowTest, WithoutACurrentUserTheCreationFailsAndTheTablesAreDropped) {
    templates.write("model_create", "CREATE TABLE made~$tableSuffix (x INTEGER);");
    templates.write("model_destroy", "DROP TABLE made~$tableSuffix;");
    // A null user leaves the creation without a creator to record. The destroy template written
    // above makes sure that made7 does not outlive the failure.
    mcorpProxy->user = User();
    Model_proxy* proxy = new Model_proxy(mcorp, 7, String("M"), String("t"));
    const Model model(proxy);
    EXPECT_EQ(proxy->create(), -1);
    EXPECT_EQ(topMessage(), "112133 Model 'M' of type 't' could not be created.");
    EXPECT_NE(rows("count(*)", "made7").find("no such table"), std::string::npos);
    EXPECT_EQ(rows("count(*)", "model0"), "0\n");
}

TEST_F(ModelRowTest, ARefusedCreationRightMakesNoTables) {
    templates.write("model_create", "CREATE TABLE made~$tableSuffix (x INTEGER);");
    // The creator's own right on the record comes to prohibit creation.
    const ControlledClass record = mcorpProxy->records["Model"];
    run("UPDATE roleright0 SET c_prohibited = 2 WHERE c_object = '" + std::string(record.get()->id().asString().chars()) +
        "'");
    // The update went past the record's proxy, so it is unloaded to make the next check read the
    // changed right.
    record.get()->unload();
    Model_proxy* proxy = new Model_proxy(mcorp, 7, String("M"), String("t"));
    const Model model(proxy);
    EXPECT_EQ(proxy->create(), -1);
    EXPECT_EQ(topMessage(), "112133 Model 'M' of type 't' could not be created.");
    // This test writes no template that drops made7, so its absence shows that the right was
    // checked before the script ran.
    EXPECT_NE(rows("count(*)", "made7").find("no such table"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Reservations, opening and closing

class ModelOpenTest : public ModelTestBase {
protected:
    void SetUp() override {
        ModelTestBase::SetUp();
        model = newModel("Plan", "uml", 7);
        ASSERT_FALSE(model.isNull()) << raisedText();
        m = model.get();
        // Whatever the creation raised is cleared, so that tests can compare raisedNumbers() with
        // the exact messages of their own calls.
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The handle is released while the base fixture is still up; m points into the same proxy
        // and must not be used after this.
        model = Model();
        ModelTestBase::TearDown();
    }

    // Makes user the corporate's current user.
    void becomeUser(const char* name) {
        const User user(new UserDouble(name, role("owner")));
        // The user is both added to the corporate's users and made the current one, so that a
        // lookup by name can find it as well.
        mcorpProxy->addUser(user);
        mcorpProxy->user = user;
    }

    Model model;
    // Borrowed from model and valid only as long as that handle holds the proxy.
    Model_proxy* m = nullptr;
};

TEST_F(ModelOpenTest, ReservingTwiceKeepsTheFirstCommentsAndTime) {
    ASSERT_EQ(m->reserve(String("first")), 0) << raisedText();
    const int32_t time = m->reserveTime().seconds();
    EXPECT_GT(time, 0);
    // Two reservations within one second would carry equal times. Setting the stored time to 5
    // makes an overwrite visible; the unload lets the proxy read it.
    run("UPDATE model0 SET c_reservetime = 5");
    m->unload();
    EXPECT_EQ(m->reserve(String("second")), 0) << raisedText();
    EXPECT_EQ(m->reserveComments(), String("first"));
    EXPECT_EQ(m->reserveTime().seconds(), 5);
    EXPECT_EQ(rows("c_reserved, c_reserveuser, c_reservecomments", "model0"),
              "1|" + std::string(selfUser()) + "|first\n");
}

TEST_F(ModelOpenTest, AModelReservedByAnotherUserRefusesTheReservation) {
    ASSERT_EQ(m->reserve(String("mine")), 0) << raisedText();
    becomeUser("bob");
    EXPECT_EQ(m->reserve(String("his")), -1);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_EQ(numbers.size(), 2u) << raisedText();
    // The cause, naming the user who holds the reservation, is raised first and the refused
    // reservation after it.
    EXPECT_EQ(numbers[0], 112321);
    EXPECT_EQ(raised()[0].text, "The user " + std::string(selfUser()) + " has reserved Model 'Plan' of type 'uml'.");
    EXPECT_EQ(numbers[1], 112320);
    EXPECT_EQ(m->reserveComments(), String("mine"));
}

TEST_F(ModelOpenTest, AnExclusiveOpenReservesWithTheDefaultCommentAndItsCloseUnreserves) {
    // The arguments 0, 1 ask for an exclusive open, which reserves the model; 1, 0 elsewhere asks
    // for a shared one, which does not. The empty comment is replaced by the default text.
    ASSERT_EQ(m->open(0, 1, String()), 0) << raisedText();
    EXPECT_EQ(m->isOpened(), 1);
    EXPECT_NE(m->openLock(), 0u);
    EXPECT_EQ(m->reserved(), 1);
    EXPECT_EQ(m->reserveComments(), String("Reserved for exclusive use"));
    // This flag records that the open itself made the reservation, and it decides whether close()
    // takes the reservation back.
    EXPECT_EQ(m->isReservedByOpen(), 1);
    ASSERT_EQ(m->close(), 0) << raisedText();
    EXPECT_EQ(m->isOpened(), 0);
    EXPECT_EQ(m->openLock(), 0u);
    EXPECT_EQ(m->reserved(), 0);
    EXPECT_EQ(rows("c_reserved, c_reserveuser", "model0"), "0|\n");
    // The lock is gone at the lock manager.
    EXPECT_EQ(m->currentUsers().length, 0);
}

TEST_F(ModelOpenTest, AnEarlierOwnReservationSurvivesTheClose) {
    ASSERT_EQ(m->reserve(String("before")), 0) << raisedText();
    ASSERT_EQ(m->open(0, 1, String("during")), 0) << raisedText();
    // The open found the user's own reservation and left it alone, so close() has nothing to undo
    // and the comment stays "before", not "during".
    EXPECT_EQ(m->isReservedByOpen(), 0);
    ASSERT_EQ(m->close(), 0) << raisedText();
    EXPECT_EQ(m->reserved(), 1);
    EXPECT_EQ(m->reserveComments(), String("before"));
}

TEST_F(ModelOpenTest, ASecondOpenAndACloseOfAnUnopenedModelAreRefused) {
    EXPECT_EQ(m->close(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112319, 112318})) << raisedText();
    ExceptionHandler::instance().clear();
    ASSERT_EQ(m->open(1, 0, String()), 0) << raisedText();
    EXPECT_EQ(m->reserved(), 0);
    // Even a shared open is refused while this proxy is already open. The refusal leaves the first
    // open intact, so the close below still succeeds.
    EXPECT_EQ(m->open(1, 0, String()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112316, 112315})) << raisedText();
    EXPECT_EQ(m->close(), 0) << raisedText();
}

TEST_F(ModelOpenTest, UnreservingAnUnreservedModelPushesItsMessageThenTheContext) {
    EXPECT_EQ(m->unreserve(), -1);
    const std::vector<Raised> all = raised();
    ASSERT_EQ(all.size(), 2u) << raisedText();
    EXPECT_EQ(all[0].number, 112325);
    EXPECT_EQ(all[0].text, "Model 'Plan' of type 'uml' is not reserved.");
    EXPECT_EQ(all[1].number, 112323);
}

TEST_F(ModelOpenTest, AnotherUsersReservationNeedsTheSuperUserToBeTakenBack) {
    // The reservation is written into the row directly, so bob need not be a user of the
    // corporate; the unload makes the proxy see it.
    run("UPDATE model0 SET c_reserved = 1, c_reserveuser = 'bob'");
    m->unload();
    EXPECT_EQ(m->unreserve(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112324, 112323})) << raisedText();
    ExceptionHandler::instance().clear();
    // The current user stays the same; only the added role lets the identical call succeed.
    client.hold(corpLevel, role("SuperUser"));
    EXPECT_EQ(m->unreserve(), 0) << raisedText();
    EXPECT_EQ(m->reserved(), 0);
}

TEST_F(ModelOpenTest, ARenameToItsOwnNameIsRefusedAndChangesNothing) {
    // The refusal has two levels: 112172 for the unchanged name, then 112276 with the old full
    // name and the new name.
    EXPECT_EQ(m->name(String("Plan")), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112276})) << raisedText();
    EXPECT_EQ(raised()[1].text, "Model 'Plan' of type 'uml' could not be renamed to 'Plan'.");
    EXPECT_EQ(rows("c_name, c_reserved", "model0"), "Plan|0\n");
    EXPECT_EQ(m->isOpened(), 0);
}

TEST_F(ModelOpenTest, ANameWithASeparatorIsRefusedBeforeAnyLock) {
    for (const char* bad : {"a/b", "a\\b"}) {
        ExceptionHandler::instance().clear();
        EXPECT_EQ(m->name(String(bad)), -1);
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112300, 112276})) << raisedText();
        // No user is listed at the lock manager and no reservation is left, so the refused name
        // has cost the model nothing.
        EXPECT_EQ(m->currentUsers().length, 0);
        EXPECT_EQ(m->reserved(), 0);
    }
}

TEST_F(ModelOpenTest, ARenameStoresTheNameAndTheListFindsIt) {
    ASSERT_EQ(m->name(String("Draft")), 0) << raisedText();
    EXPECT_EQ(rows("c_name, c_reserved", "model0"), "Draft|0\n");
    // The list finds models by name and type, so a rename has to move the entry: the new name must
    // lead to the same model and the old one to nothing.
    EXPECT_EQ(mcorpProxy->list.get()->find(String("Draft"), String("uml")), model);
    EXPECT_TRUE(mcorpProxy->list.get()->find(String("Plan"), String("uml")).isNull());
    EXPECT_EQ(m->isOpened(), 0);
}

// ---------------------------------------------------------------------------------------------
// Destruction

TEST_F(ModelOpenTest, ADestroyedModelLeavesTheListAndItsRowAndTablesGo) {
    // The template creates a table instead of dropping one, as a trace that it ran with suffix 7.
    // The count of 0 on dropped7 below means the table exists and is empty.
    templates.write("model_destroy", "CREATE TABLE dropped~$tableSuffix (x INTEGER);");
    ASSERT_EQ(m->destroyModel(), 0) << raisedText();
    EXPECT_EQ(rows("count(*)", "model0"), "0\n");
    EXPECT_EQ(rows("count(*)", "dropped7"), "0\n");
    EXPECT_TRUE(mcorpProxy->list.get()->find(String("Plan"), String("uml")).isNull());
    EXPECT_EQ(m->openLock(), 0u);
}

TEST_F(ModelOpenTest, DestroyingAModelReservedByAnotherFailsAtTheOpen) {
    run("UPDATE model0 SET c_reserved = 1, c_reserveuser = 'bob'");
    m->unload();
    EXPECT_EQ(m->destroyModel(), -1);
    // Three levels, innermost first: bob's reservation, the open that failed on it, and the
    // destruction that needed the open. The row is untouched.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112321, 112314, 112140})) << raisedText();
    EXPECT_EQ(rows("count(*)", "model0"), "1\n");
}

TEST_F(ModelOpenTest, ARefusedRowDeletionReleasesTheLockWithoutAContextMessage) {
    // The right goes to role "A", which the client does not hold, and setting c_hasacl brings it
    // into force for this model once the row is read again.
    insertCorporateRight(m->id(), "A", 4, 0);
    run("UPDATE model0 SET c_hasacl = 1");
    m->unload();
    EXPECT_EQ(m->destroyModel(), -1);
    // The refusal of the controlled-object base is the last message, naming the object by its
    // name getter; the destruction's own context (the full name) does not follow.
    const std::vector<int> numbers = raisedNumbers();
    // The base's refusal and the destruction's own context share the number 112140, so exactly one
    // occurrence is required, and the text check below tells which of the two it is.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112140), 1) << raisedText();
    EXPECT_EQ(numbers.back(), 112140);
    EXPECT_EQ(raisedText().find("Model 'Plan' of type 'uml' could not be destroyed"), std::string::npos);
    EXPECT_EQ(m->openLock(), 0u);
    EXPECT_EQ(m->currentUsers().length, 0);
    // The model survives and opens again (its open state went with the lock).
    ExceptionHandler::instance().clear();
    EXPECT_EQ(m->open(1, 0, String()), 0) << raisedText();
    EXPECT_EQ(m->close(), 0) << raisedText();
}

TEST_F(ModelOpenTest, AFailedDropOfTheTablesLeavesAModelThatOpensAgain) {
    // Without the template the tables cannot be dropped. The destruction must then give back the
    // open state, the reservation and the lock, or the open below would be refused as a second
    // one.
    templates.remove("model_destroy");
    EXPECT_EQ(m->destroyModel(), -1);
    EXPECT_TRUE(raisedNumber(112140)) << raisedText();
    EXPECT_EQ(m->isOpened(), 0);
    EXPECT_EQ(m->isReservedByOpen(), 0);
    EXPECT_EQ(m->openLock(), 0u);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(m->open(1, 0, String()), 0) << raisedText();
    EXPECT_EQ(m->close(), 0) << raisedText();
}

// ---------------------------------------------------------------------------------------------
// Against a forked client's lock

// A model row whose open token a forked child locks before this process's ORB opens.
class ModelHeldTest : public ModelTestBase {
protected:
    void beforeOrb() override {
        token = OBID::create("ModelToken", kRunImplemId, 7);
        // The child locks the same token that SetUp stores in the model's row, which is what makes
        // its lock count as an open of this model.
        ASSERT_TRUE(holder.start(services.brokerPortArgument(), token, childType, childUser));
    }
    void SetUp() override {
        ModelTestBase::SetUp();
        const User child(new UserDouble("child", role("owner")));
        // The corporate must know the child by name for currentUsers() and the "open for the
        // users" message to list it.
        mcorpProxy->addUser(child);
        model = Model(insertModelRow("Plan", "uml", 7, token));
        m = model.get();
        // The inserted row is committed, so a rollback during the test cannot take it away.
        run("COMMIT WORK");
    }
    void TearDown() override {
        model = Model();
        ModelTestBase::TearDown();
    }

    OBID token;
    // The derived fixtures change the lock type and user in their constructors, because
    // beforeOrb() already needs them when it starts the child.
    LockType childType = Model_proxy::kExclusiveOpen;
    std::string childUser = "child";
    Model model;
    Model_proxy* m = nullptr;
};

TEST_F(ModelHeldTest, AnOpenAgainstTheChildsLockNamesItsUserInQuotes) {
    EXPECT_EQ(m->open(0, 1, String()), -1);
    const std::vector<Raised> all = raised();
    const auto inUse = std::find_if(all.begin(), all.end(), [](const Raised& r) { return r.number == 112317; });
    ASSERT_NE(inUse, all.end()) << raisedText();
    EXPECT_EQ(inUse->text, "Model 'Plan' of type 'uml' is open for the users 'child'.");
    // Guards the step back on the next line: 116009, the message of the refused lock, must stand
    // directly before 112317.
    ASSERT_NE(inUse, all.begin());
    EXPECT_EQ((inUse - 1)->number, 116009);
    EXPECT_EQ(all.back().number, 112314);
    EXPECT_EQ(m->isOpened(), 0);
    EXPECT_EQ(m->openLock(), 0u);
    // The reservation the open made does not stay in the row.
    EXPECT_EQ(rows("c_reserved", "model0"), "0\n");
}

TEST_F(ModelHeldTest, UnreservingWhileTheChildHoldsTheModelIsRefused) {
    ASSERT_EQ(m->reserve(String("mine")), 0) << raisedText();
    // Reserving succeeded despite the child's lock, but taking the reservation back is refused
    // while another client has the model open, and the row stays reserved.
    EXPECT_EQ(m->unreserve(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112322, 112323})) << raisedText();
    EXPECT_EQ(m->reserved(), 1);
}

class ModelSharedTest : public ModelHeldTest {
protected:
    ModelSharedTest() {
        // The child's lock is shared, so that this process can open the model beside it, and it
        // carries this process's user name. Two locks then belong to one user, who must appear
        // once.
        childType = Model_proxy::kSharedOpen;
        childUser = selfUser();
    }
};

TEST_F(ModelSharedTest, AUserWithTwoOpenLocksIsListedOnce) {
    ASSERT_EQ(m->open(1, 0, String()), 0) << raisedText();
    const ORB_Sequence<User> users = m->currentUsers();
    ASSERT_EQ(users.length, 1);
    EXPECT_EQ(users[0], mcorpProxy->user);
    EXPECT_EQ(m->close(), 0) << raisedText();
}

class ModelStrangerTest : public ModelHeldTest {
protected:
    ModelStrangerTest() {
        childType = Model_proxy::kSharedOpen;
        // SetUp adds only "child" to the corporate, so this name has no user object there.
        childUser = "stranger";
    }
};

TEST_F(ModelStrangerTest, ALockOfAUserTheCorporateLacksIsLeftOut) {
    // The child holds its lock here, yet the list is empty because its user is unknown to the
    // corporate. After the test's own open exactly the current user appears.
    EXPECT_EQ(m->currentUsers().length, 0);
    ASSERT_EQ(m->open(1, 0, String()), 0) << raisedText();
    const ORB_Sequence<User> users = m->currentUsers();
    ASSERT_EQ(users.length, 1);
    EXPECT_EQ(users[0], mcorpProxy->user);
    EXPECT_EQ(m->close(), 0) << raisedText();
}

}  // namespace
}  // namespace model_proxy_test
}  // namespace corporatetest
