// Tests of the persistent rows: fetching and fetching again with every failure of the
// statements, inserting, updating and deleting rows, the statements' WHERE texts in the SQL
// trace, the ORB's fetch, refetch and invalidate slots, locks for the current caller, the
// row pattern, and naming objects in messages.
//
// The process raises in the verbose form (ZQ_verbose_exceptions is 1 before the first
// message), so that every message shows the module and line of its raising site.
#include "LockClientDouble.h"
#include "RowFixture.h"

#include "base/Message.h"
#include "orb/BOA.h"
#include "orb/ClientAuth.h"
#include "orb/ObjectCache.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/RequestHeader.h"
#include "repository/core/ServerMessages.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/VerboseMessages.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace persistent_proxy_test {

using namespace coretest;

namespace {

using testsupport::VerboseMessages;
// The variable exists for its initialiser, which registers the environment while the program's
// static objects are set up, before any test runs.
const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The text a message raised by persistprx at line has for object.
std::string raisedAt(int number, int line, const Persistent_proxy* object) {
    // The message is built but not raised, so its text has no place in it; the place is put in
    // front by hand in the form the verbose messages use.
    Message plain(ERROR, number);
    plain << persistentObjectText(object);
    return "file \"persistprx\", line " + std::to_string(line) + ": " + plain.text().chars();
}

// The message number and the line that its text gives as its place in persistprx. The line tells
// apart sites that raise the same number, such as 112173 at 236 on a load and at 284 on a reload.
struct Expected {
    int number;
    int line;
};

// The stack, from its oldest message on: exactly these messages, each naming object.
void expectRaised(const std::vector<Expected>& expected, const Persistent_proxy* object) {
    const std::vector<Raised> entries = raised();
    // Stops here on a different count, because the loop reads both lists by the same index.
    ASSERT_EQ(entries.size(), expected.size()) << raisedText();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].severity, ERROR);
        EXPECT_EQ(entries[i].number, expected[i].number);
        EXPECT_EQ(entries[i].text, raisedAt(expected[i].number, expected[i].line, object));
    }
}

// The stack ends with these messages (the database layer's own may come before them).
void expectRaisedLast(const std::vector<Expected>& expected, const Persistent_proxy* object) {
    const std::vector<Raised> entries = raised();
    ASSERT_GE(entries.size(), expected.size()) << raisedText();
    // Lines the expected messages up with the end of the stack: with five entries and two
    // expected, the comparison starts at entry 3. The check before it keeps this unsigned
    // difference from wrapping.
    const std::size_t first = entries.size() - expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[first + i].number, expected[i].number) << raisedText();
        EXPECT_EQ(entries[first + i].text, raisedAt(expected[i].number, expected[i].line, object));
    }
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    // Goes on one character after each hit, so overlapping hits count as well.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

class PersistentTest : public RowTest {};

// ---- fetching ----

TEST_F(PersistentTest, TheFirstAccessSelectsTheRowByItsIdentifier) {
    const OBID id = insertRow("first", 11);
    Sample sample = object(id);
    ASSERT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
    // Marks the end of the trace so far; traceSince then gives just the statements sent by the
    // calls under test.
    const std::size_t before = trace().size();

    EXPECT_EQ(sample->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(sample->sampleName(), String("first"));
    EXPECT_EQ(sample->number(), 11);
    // One fetch touches the cache once, however many attributes are read afterwards.
    EXPECT_EQ(sample->touches, 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const std::string statements = traceSince(before);
    EXPECT_NE(statements.find("SELECT"), std::string::npos) << statements;
    EXPECT_NE(statements.find("FROM sample3 WHERE c_id = '" + std::string(id.asString().chars()) + "'"),
              std::string::npos)
        << statements;
}

TEST_F(PersistentTest, ARowDeletedBehindTheObjectMarksItDeletedAndTellsItsObservers) {
    const OBID id = insertRow("gone", 1);
    // The object is made after this, so it starts unfetched and learns of the missing row only
    // from its first fetch.
    run("DELETE FROM sample3");
    Sample sample = object(id);
    Recorder observer;
    sample->addObserver(&observer);

    EXPECT_EQ(sample->fetched(), ORB_proxy::kDeleted);
    expectRaised({{112173, 236}}, sample.get());
    EXPECT_EQ(observer.events, std::vector<std::string>{"deleted"});
    // A fetch that finds no row still touches the cache.
    EXPECT_EQ(sample->touches, 1);

    ExceptionHandler::instance().clear();
    // The object is already deleted, so this load raises 112174 instead of 112173. The stack was
    // cleared first because expectRaised compares all of it.
    EXPECT_EQ(sample->load(), ORB_proxy::kDeleted);
    expectRaised({{112174, 219}}, sample.get());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kDeleted);
    EXPECT_EQ(sample->touches, 2);
    // The observer is a local and ends before sample does, so it must be taken off while it still
    // exists.
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, LoadOfAPresentOrStaleObjectSendsNothing) {
    // An object made from its values is present from the start although no row was stored for it.
    Sample sample(new Sample_proxy(String("new"), 1));
    const std::size_t before = trace().size();
    EXPECT_EQ(sample->load(), ORB_proxy::kPresent);
    // load answers a stale object's state as it is; reading the row again is left to reload and
    // refresh.
    sample->setStateWord(ORB_proxy::kStale);
    EXPECT_EQ(sample->load(), ORB_proxy::kStale);
    EXPECT_EQ(traceSince(before), "");
    EXPECT_EQ(sample->touches, 0);
}

TEST_F(PersistentTest, ReloadOfAPresentObjectSendsNothing) {
    Sample sample = object(insertRow("here", 2));
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    const std::size_t before = trace().size();
    // Only a stale or unfetched object needs the row, so a present one is answered from memory.
    EXPECT_EQ(sample->reload(), ORB_proxy::kPresent);
    EXPECT_EQ(sample->sampleName(), String("here"));
    EXPECT_EQ(traceSince(before), "");
}

TEST_F(PersistentTest, ReloadOfAStaleObjectUnloadsItAndReadsTheRowAgain) {
    const OBID id = insertRow("old", 1);
    Sample sample = object(id);
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    run("UPDATE sample3 SET c_name = 'renewed', c_number = 5");
    // The row was changed without the object knowing. The stale state is what makes the next
    // refresh read it again; as a present object it would keep "old".
    sample->setStateWord(ORB_proxy::kStale);

    EXPECT_EQ(sample->refresh(), ORB_proxy::kPresent);
    EXPECT_EQ(sample->sampleName(), String("renewed"));
    EXPECT_EQ(sample->number(), 5);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PersistentTest, ReloadWithoutTheRowRaises112173AtLine284) {
    const OBID id = insertRow("gone", 1);
    Sample sample = object(id);
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    run("DELETE FROM sample3");
    Recorder observer;
    sample->addObserver(&observer);
    sample->setStateWord(ORB_proxy::kStale);

    EXPECT_EQ(sample->reload(), ORB_proxy::kDeleted);
    expectRaised({{112173, 284}}, sample.get());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kDeleted);
    // The unloading comes before the SELECT, so a failed reload leaves no old values behind.
    EXPECT_EQ(sample->sampleName(), String("")) << "the stale attributes were dropped first";
    EXPECT_EQ(observer.events, std::vector<std::string>{"deleted"});

    ExceptionHandler::instance().clear();
    // A second reload finds the deleted state and stops with 112174; the observer is not told
    // again.
    EXPECT_EQ(sample->reload(), ORB_proxy::kDeleted);
    expectRaised({{112174, 265}}, sample.get());
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, AnotherFailureOfAReloadRaises112159AndLeavesTheObjectUnfetched) {
    Sample sample = object(insertRow("lost", 1));
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    // Without the table the SELECT fails for a reason other than a missing row. The object must
    // then become unfetched and not deleted, since nothing is known about its row.
    run("DROP TABLE sample3");
    sample->setStateWord(ORB_proxy::kStale);

    EXPECT_EQ(sample->reload(), ORB_proxy::kNotFetched);
    expectRaisedLast({{112159, 289}}, sample.get());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
}

TEST_F(PersistentTest, EnsureLoadedFetchesAnUnfetchedObjectAndRefusesADeletedOne) {
    Sample present = object(insertRow("one", 1));
    EXPECT_EQ(present->ensureLoaded(), 0);
    EXPECT_EQ(present->sampleName(), String("one"));
    EXPECT_EQ(present->ensureLoaded(), 0);

    // An identifier under which no row was ever stored.
    Sample missing = object(OBID::create(kSampleInfo.className, kRunImplemId, kTableId));
    EXPECT_EQ(missing->ensureLoaded(), -1);
    expectRaised({{112173, 284}}, missing.get());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(missing->ensureLoaded(), -1);
    // The single message shows that a deleted object is refused before the row code is reached:
    // neither 112173 nor 112174 is raised.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{120064}) << "the ORB refuses a deleted object";
}

// A reset of the cache during touchCache unloads every object, the one being fetched too:
// the fetch answers what touchCache left, and the object is fetched again on its next use.
TEST_F(PersistentTest, AFetchWhoseTouchCacheUnloadsTheObjectAnswersUnfetched) {
    Sample sample = object(insertRow("reset", 7));
    // The hook stands in for a cache reset in the middle of a fetch. The row is read, touchCache
    // runs, the object is unloaded, and the fetch must answer that state and not kPresent.
    sample->onTouch = [&] { sample->unload(); };
    EXPECT_EQ(sample->fetched(), ORB_proxy::kNotFetched);
    EXPECT_EQ(sample->sampleName(), String(""));

    // The same on the refetch path, which must also look at the state again after touching the
    // cache.
    sample->setStateWord(ORB_proxy::kStale);
    EXPECT_EQ(sample->reload(), ORB_proxy::kNotFetched);

    // Without the hook the same object fetches normally, so the earlier unloading did no lasting
    // harm.
    sample->onTouch = nullptr;
    EXPECT_EQ(sample->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(sample->sampleName(), String("reset"));
}

TEST_F(PersistentTest, TheOrbsInvalidateSlotUnloadsTheObject) {
    Sample sample = object(insertRow("cached", 3));
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    // Resetting the ORB's object cache reaches the object through its invalidate slot; the test
    // itself does not call unload.
    EXPECT_EQ(ORB_admin::instance()->objects().resetAll(), 0);
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
    // The row is still there, yet the name is empty: reading an attribute does not fetch by
    // itself.
    EXPECT_EQ(sample->sampleName(), String(""));
}

using PersistentDeathTest = PersistentTest;

TEST_F(PersistentDeathTest, AFetchWithoutTheConnectedDatabaseEndsTheProcessWithFatal112118) {
    // This style starts the test program again for the child, which then runs the test from its
    // beginning, so each statement below works in a new process and not in a forked copy of this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The row exists, so the missing connection is the only thing that can stop the fetch.
    const OBID id = insertRow("any", 1);
    EXPECT_EXIT(
        {
            SSADbHandler::of(theDatabase())->disconnect();
            Sample sample = object(id);
            sample->fetched();
        },
        testing::ExitedWithCode(1), "FATAL \\[112118\\]");
    // The same for a stale object, whose reload is a separate path with its own check of the
    // connection.
    EXPECT_EXIT(
        {
            SSADbHandler::of(theDatabase())->disconnect();
            Sample sample = object(id);
            sample->setStateWord(ORB_proxy::kStale);
            sample->reload();
        },
        testing::ExitedWithCode(1), "FATAL \\[112118\\]");
}

TEST_F(PersistentDeathTest, AnotherFailureOfALoadEndsTheProcessWithFatal112159) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OBID id = insertRow("any", 1);
    // The same failure that a reload only reports, by raising 112159 and going back to unfetched,
    // ends the process when it happens in a load.
    EXPECT_EXIT(
        {
            run("DROP TABLE sample3");
            Sample sample = object(id);
            sample->fetched();
        },
        testing::ExitedWithCode(1), "FATAL \\[112159\\]: Persistent object");
}

// ---- writing ----

TEST_F(PersistentTest, ANewObjectTakesTheProcesssImplementationIdAndTheOwnersTableId) {
    Sample sample(new Sample_proxy(String("new"), 4));
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(sample->id().implemId, kRunImplemId);
    EXPECT_EQ(sample->id().extra, kTableId);
    EXPECT_EQ(sample->id().className, String("Sample"));
    // The constructor enters the object with the ORB, so it can be found by its identifier before
    // any row is stored.
    EXPECT_EQ(ORB_admin::findProxy(sample->id()), sample.get());
}

TEST_F(PersistentTest, AnObjectMadeFromARowIsPresentUnderTheRowsIdentifier) {
    const OBID id = OBID::create(kSampleInfo.className, kRunImplemId, kTableId);
    // The row is built in memory and not stored, so the values seen below can only come from it
    // and not from a SELECT.
    DatabaseObject row;
    row.add("c_id", id);
    row.add("c_name", "given");
    row.add("c_number", 6);
    Sample sample(new Sample_proxy(row));
    EXPECT_EQ(sample->id(), id);
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(sample->sampleName(), String("given"));
    EXPECT_EQ(ORB_admin::findProxy(id), sample.get());
}

TEST_F(PersistentTest, InsertRowWritesTheRowJoinsTheCacheAndReportsTheChange) {
    Sample sample(new Sample_proxy(String("inserted"), 9));
    Recorder observer;
    sample->addObserver(&observer);
    EXPECT_EQ(sample->insertRow(), 0);
    // outsideRows gives each stored row as "name|number" and a line end, so it shows what really
    // reached the table.
    EXPECT_EQ(outsideRows(), "inserted|9\n");
    EXPECT_EQ(sample->touches, 1);
    // Stops the test on a missing entry, which the next line would follow.
    ASSERT_NE(sample->cacheEntry(), nullptr);
    // A lock other than 0 shows that joining the cache also took a lock for the entry.
    EXPECT_NE(sample->cacheEntry()->lock(), 0u);
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed"});
    EXPECT_TRUE(raised().empty()) << raisedText();
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, ADuplicateInsertRaises112165Then112133AndDoesNotJoinTheCache) {
    Sample sample(new Sample_proxy(String("twice"), 1));
    ASSERT_EQ(sample->insertRow(), 0);
    // Added after the successful insert, so its change report is not recorded and the empty list
    // below speaks for the second insert alone.
    Recorder observer;
    sample->addObserver(&observer);
    // The second insert meets the row already stored under the same identifier. The statement's
    // failure is raised first, as 112165, then the failed insert as 112133.
    EXPECT_EQ(sample->insertRow(), -1);
    expectRaisedLast({{112165, 420}, {112133, 421}}, sample.get());
    // Still the one touch of the first insert, because the cache is joined only after the
    // statement has succeeded.
    EXPECT_EQ(sample->touches, 1);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(outsideRows(), "twice|1\n");
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, AnObjectWhoseInsertFailsGetsNoCacheEntryOrLock) {
    const OBID id = insertRow("stored", 1);
    DatabaseObject row;
    row.add("c_id", id);
    row.add("c_name", "again");
    row.add("c_number", 2);
    // Unlike the object of the test before, this one was never in the cache, so an entry or a lock
    // could only come from the failing insert.
    Sample copy(new Sample_proxy(row));
    EXPECT_EQ(copy->insertRow(), -1);
    expectRaisedLast({{112165, 420}, {112133, 421}}, copy.get());
    EXPECT_EQ(copy->cacheEntry(), nullptr);
    EXPECT_TRUE(locks.callsOf("createCacheLock").empty());
}

TEST_F(PersistentTest, UpdateRowWritesEveryColumnAndReportsTheChangeFirst) {
    Sample sample = object(insertRow("before", 1));
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    sample->set(String("after"), 2);
    Recorder observer;
    const std::size_t before = trace().size();
    // The probe runs at the moment the observer is told, and its answer is joined to the event.
    // "changed 0" therefore means that no UPDATE had been sent yet.
    observer.probe = [&] { return std::to_string(occurrences(traceSince(before), "UPDATE")); };
    sample->addObserver(&observer);

    EXPECT_EQ(sample->updateRow(), 0);
    EXPECT_EQ(outsideRows(), "after|2\n");
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed 0"});
    EXPECT_TRUE(raised().empty()) << raisedText();
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, UpdateRowOfAMissingRowRaises112173And112165AfterReportingTheChange) {
    // Present in memory without a row, so the UPDATE is sent but matches nothing.
    Sample sample(new Sample_proxy(String("never stored"), 1));
    Recorder observer;
    const std::size_t before = trace().size();
    observer.probe = [&] { return std::to_string(occurrences(traceSince(before), "UPDATE")); };
    sample->addObserver(&observer);

    EXPECT_EQ(sample->updateRow(), -1);
    // 112173 says that the row was missing, 112165 that the update failed; the first is left out
    // when the statement fails for another reason.
    expectRaisedLast({{112173, 471}, {112165, 472}}, sample.get());
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed 0"}) << "told before the statement ran";
    EXPECT_EQ(occurrences(traceSince(before), "UPDATE"), 1u);
    // A missing row does not mark the object deleted here, unlike in a fetch.
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, DeleteRowRemovesTheRowAndMarksTheObjectDeleted) {
    Sample sample = object(insertRow("doomed", 1));
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    Recorder observer;
    sample->addObserver(&observer);
    EXPECT_EQ(sample->deleteRow(), 0);
    EXPECT_EQ(outsideRows(), "");
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kDeleted);
    EXPECT_EQ(observer.events, std::vector<std::string>{"deleted"});

    const std::size_t before = trace().size();
    // Deleting twice is no error: a deleted object answers 0 without a statement or a message.
    EXPECT_EQ(sample->deleteRow(), 0);
    EXPECT_EQ(traceSince(before), "") << "a deleted object sends nothing";
    EXPECT_TRUE(raised().empty()) << raisedText();
    sample->removeObserver(&observer);
}

TEST_F(PersistentTest, DeleteRowOfAMissingRowRaises112173112157And112140) {
    Sample sample(new Sample_proxy(String("never stored"), 1));
    EXPECT_EQ(sample->deleteRow(), -1);
    // The three messages come from neighbouring lines, the missing row first and the failed
    // deletion last.
    expectRaisedLast({{112173, 446}, {112157, 447}, {112140, 448}}, sample.get());
    // Only a successful DELETE marks the object deleted.
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
}

TEST_F(PersistentTest, OtherStatementFailuresRaiseTheirMessagesWithoutTheNotFoundOne) {
    Sample sample(new Sample_proxy(String("tableless"), 1));
    run("DROP TABLE sample3");
    EXPECT_EQ(sample->updateRow(), -1);
    expectRaisedLast({{112165, 472}}, sample.get());
    EXPECT_FALSE(ExceptionHandler::instance().contains(112173)) << raisedText();
    // Cleared so that the check after deleteRow looks at its messages alone.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(sample->deleteRow(), -1);
    expectRaisedLast({{112157, 447}, {112140, 448}}, sample.get());
    EXPECT_FALSE(ExceptionHandler::instance().contains(112173)) << raisedText();
}

// The SELECT's condition text is "c_id =", that of UPDATE and DELETE "c_id = "; the database
// layer joins the quoted identifier with one blank.
TEST_F(PersistentTest, TheTraceShowsTheConditionTextsOfTheStatements) {
    // The three calls below send one SELECT, one UPDATE and one DELETE on the same row, which
    // gives the counts of 1 and 2.
    const OBID id = insertRow("traced", 1);
    const std::string quoted = "'" + std::string(id.asString().chars()) + "'";
    Sample sample = object(id);
    const std::size_t before = trace().size();
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    ASSERT_EQ(sample->updateRow(), 0);
    ASSERT_EQ(sample->deleteRow(), 0);
    const std::string statements = traceSince(before);
    // The quote must follow the blank directly, so this does not also count the statements with
    // two blanks.
    EXPECT_EQ(occurrences(statements, "WHERE c_id = " + quoted), 1u) << statements;
    EXPECT_EQ(occurrences(statements, "WHERE c_id =  " + quoted), 2u) << statements;
    // The text column is bound and shows as a question mark, while identifier and number stand in
    // the statement as literals.
    EXPECT_NE(statements.find("UPDATE sample3 SET c_id='" + std::string(id.asString().chars()) + "',c_name=?,c_number=1 WHERE"), std::string::npos) << statements;
    EXPECT_NE(statements.find("DELETE FROM sample3 WHERE"), std::string::npos) << statements;
}

// ---- locks ----

opaque_auth credentialOf(uint32_t pid, const char* host, const char* user) {
    // Packs a caller's process, host and user into a credential as a client would send it; a
    // context that accepts it then stands for that caller.
    AuthORB_parms fields;
    fields.time = 1600000000;
    fields.pid = pid;
    fields.parentPid = 0;
    fields.host = host;
    fields.user = user;
    opaque_auth credential;
    EXPECT_EQ(ClientAuth::encode(fields, credential), 0);
    return credential;
}

TEST_F(PersistentTest, LocksAreTakenForTheProcessItselfWhenNoClientIsServed) {
    Sample sample(new Sample_proxy(String("locked"), 1));
    // With no context pushed, the caller named in the locks is this process's own principal.
    const Principal* self = Principal::self();
    const std::string caller = std::to_string(self->pid()) + " " + self->host().chars();
    const std::string object = sample->id().asString().chars();

    EXPECT_EQ(sample->lock(LockClient::kWriteLock, String("editing")), LockClientDouble::kFirstLock);
    EXPECT_EQ(sample->unlock(), 0);
    // From here on the lock client refuses: lock must answer 0, which is no lock, and unlock -1.
    locks.answer = LockClientDouble::Answer::refuse;
    EXPECT_EQ(sample->lock(LockClient::kReadLock, String("reading")), 0u);
    EXPECT_EQ(sample->unlock(), -1);
    // A lock call is recorded as object, lock type, process, host, user and reason, with 3 for a
    // write lock and 2 for a read lock. An unlock names the process and host but no user.
    EXPECT_EQ(locks.calls, (std::vector<std::string>{
                               "lock " + object + " 3 " + caller + " " + self->user().chars() + " editing",
                               "unlock " + object + " " + caller,
                               "lock " + object + " 2 " + caller + " " + self->user().chars() + " reading",
                               "unlock " + object + " " + caller,
                           }));
}

TEST_F(PersistentTest, LocksAreTakenForTheClientOfTheCurrentContext) {
    Sample sample(new Sample_proxy(String("locked"), 1));
    ReplyContext context;
    RequestHeader header;
    header.xid = 1;
    header.credential = credentialOf(4711, "clienthost", "ann");
    // The caller is taken from the credential here, so the context must accept the request before
    // it is made the current one.
    ASSERT_EQ(context.acceptRequest(header), ReplyContext::kAuthOk);
    // The context is a local, so it must be popped before the test ends. Nothing between the push
    // and the pop can leave the test early.
    BOA::pushContext(&context);
    sample->lock(LockClient::kWriteLock, String("why"));
    sample->unlock();
    BOA::popContext();
    const std::string object = sample->id().asString().chars();
    EXPECT_EQ(locks.calls, (std::vector<std::string>{"lock " + object + " 3 4711 clienthost ann why",
                                                     "unlock " + object + " 4711 clienthost"}));
}

// ---- the row pattern and names ----

TEST_F(PersistentTest, FromRowReadsTheRowOnlyIntoAnObjectThatIsNotPresent) {
    // The stored row differs from the one built below, so the values show whether an object was
    // filled from the row it was given or by a SELECT.
    const OBID id = insertRow("stored", 1);
    DatabaseObject row;
    row.add("c_id", id);
    row.add("c_name", "from the row");
    row.add("c_number", 2);

    Sample made = fromRow<Sample>(kSampleInfo, row);
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(made->sampleName(), String("from the row"));

    made->set(String("in memory"), 3);
    // The same identifier leads back to the same object. As it is present, the row is not read and
    // the values set in memory survive.
    Sample again = fromRow<Sample>(kSampleInfo, row);
    EXPECT_EQ(again.get(), made.get());
    EXPECT_EQ(again->sampleName(), String("in memory")) << "a present object keeps its image";

    // A stale image may be replaced, so the row is read into the existing object this time.
    made->setStateWord(ORB_proxy::kStale);
    EXPECT_EQ(proxyFromRow<Sample_proxy>(kSampleInfo, row), made.get());
    EXPECT_EQ(made->sampleName(), String("from the row"));
}

TEST_F(PersistentTest, TheClassWideColumnListIsTheOneTheSelectBinds) {
    DatabaseObject columns;
    // Called on the class without any object, so the column list can be had before a row is read.
    Sample_proxy::describeColumns(columns);
    // Stops here if the count is wrong, since the fields are then read by index.
    ASSERT_EQ(columns.count(), 3);
    EXPECT_STREQ(columns.field(0).name(), "c_id");
    EXPECT_STREQ(columns.field(1).name(), "c_name");
    EXPECT_STREQ(columns.field(2).name(), "c_number");
    Sample sample = object(insertRow("columns", 1));
    const std::size_t before = trace().size();
    ASSERT_EQ(sample->fetched(), ORB_proxy::kPresent);
    // The SELECT must name the columns in exactly the described order.
    EXPECT_NE(traceSince(before).find("SELECT c_id,c_name,c_number FROM sample3 WHERE"), std::string::npos)
        << traceSince(before);
}

TEST_F(PersistentTest, ObjectsAreNamedByTheirIdentifierAndANullObjectByAQuestionMark) {
    Sample sample(new Sample_proxy(String("named"), 1));
    const std::string text = "Persistent object " + std::string(sample->id().asString().chars());
    EXPECT_EQ(persistentObjectText(sample.get()).chars(), text);
    Message message(ERROR, "%1 and %2");
    // The casts pick the form of the operator that takes a persistent object; a bare nullptr has
    // no such type.
    message << static_cast<const Persistent_proxy*>(sample.get()) << static_cast<const Persistent_proxy*>(nullptr);
    EXPECT_EQ(std::string(message.text().chars()), text + " and ?");
}

TEST_F(PersistentTest, CastToAnswersThePersistentPartAndStoreDoesNothing) {
    Sample sample(new Sample_proxy(String("cast"), 1));
    ORB_proxy* base = sample.get();
    // Asked through the ORB base, the cast must give the address of the persistent part, which is
    // what the static_cast works out.
    EXPECT_EQ(rtti_cast<Persistent_proxy>(base), static_cast<Persistent_proxy*>(sample.get()));
    EXPECT_EQ(rtti_cast<ORB_proxy>(base), base);
    // Answers 0 although no row was ever inserted for this object.
    EXPECT_EQ(sample->store(), 0);
}

}  // namespace

}  // namespace persistent_proxy_test
