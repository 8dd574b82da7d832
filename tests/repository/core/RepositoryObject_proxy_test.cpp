// Tests of the root of the repository classes: identity through every constructor, the root
// column, the locking ORB methods with every failure and its line, the read-lock check, and
// naming objects in messages and as duplicate index keys.
//
// The process raises in the verbose form (ZQ_verbose_exceptions is 1 before the first
// message), so that every message shows the module and line of its raising site.
#include "RowFixture.h"

#include "base/Message.h"
#include "orb/HandleKeyTraits.h"
#include "orb/Principal.h"
#include "repository/RepositoryObject.h"
#include "repository/core/FullName.h"
#include "repository/core/ServerMessages.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/VerboseMessages.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_object_proxy_test {

using namespace coretest;

namespace {

using testsupport::VerboseMessages;
// The variable exists for its initializer, which runs during static initialization and so
// registers the environment before the first test starts.
const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// "number line" per message of the stack from the oldest, the line read from the verbose
// form (0 for a message without one).
std::vector<std::string> raisedLines() {
    std::vector<std::string> lines;
    for (const Raised& entry : raised()) {
        const std::size_t at = entry.text.find(", line ");
        const std::string line = at == std::string::npos ? "0" : entry.text.substr(at + 7, entry.text.find(':', at) - at - 7);
        lines.push_back(std::to_string(entry.number) + " " + line);
    }
    return lines;
}

// Builds the expected name from the identifier alone, without calling fullName(), so that the
// tests compare two separate results.
std::string fullNameOf(const Thing& object) {
    return "Object with id " + std::string(object->id().asString().chars());
}

class RepositoryObjectTest : public RowTest {
protected:
    // The lock calls of the double since the test began.
    std::vector<std::string> lockCalls() const { return locks.callsOf("lock "); }
};

// An object made from a stored identifier starts unfetched, as no row has been read for it. One
// made from a value is present at once and gets an identifier of its own, under which ORB_admin
// can already find it.
TEST_F(RepositoryObjectTest, EveryConstructorGivesTheObjectItsIdentity) {
    const OBID stored = insertThing("stored");
    Thing existing = thing(stored);
    EXPECT_EQ(existing->id(), stored);
    EXPECT_EQ(existing->stateWord(), ORB_proxy::kNotFetched);

    Thing made(new Thing_proxy(String("new")));
    EXPECT_EQ(made->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(made->id().className, String("Thing"));
    EXPECT_EQ(made->id().implemId, kRunImplemId);
    EXPECT_EQ(made->id().extra, kTableId);
    EXPECT_EQ(ORB_admin::findProxy(made->id()), made.get());
}

// The row starts with two foreign columns, so a count of 1 shows that the root's list replaces
// what was there. The derived list then starts over as well and gives 2 columns; appending to the
// previous list would have given 3.
TEST_F(RepositoryObjectTest, TheRootColumnListIsExactlyTheIdentifier) {
    DatabaseObject row;
    row.add("c_other", 4);
    row.add("c_more", String("x"));
    RepositoryObject_proxy::describeColumns(row);
    ASSERT_EQ(row.count(), 1);
    EXPECT_STREQ(row.field(0).name(), "c_id");

    Thing_proxy::describeColumns(row);
    ASSERT_EQ(row.count(), 2);
    EXPECT_STREQ(row.field(1).name(), "c_label");
}

TEST_F(RepositoryObjectTest, RowsAreWrittenAndReadWithTheRootColumnFirst) {
    Thing made(new Thing_proxy(String("written")));
    ASSERT_EQ(made->insertRow(), 0) << raisedText();
    Thing_proxy* proxy = made.get();
    // Drops the loaded state, so that fetched() has to read the row back. Without this the label
    // would come from memory and prove nothing about the column order.
    proxy->unload();
    ASSERT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(proxy->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(proxy->label(), String("written"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The root class's defaults are checked along with the casts: the short name equals the full one,
// there is no corporate object, and touching succeeds.
TEST_F(RepositoryObjectTest, AnObjectIsNamedByItsIdentifierAndCastsToItsBases) {
    Thing made(new Thing_proxy(String("any")));
    EXPECT_EQ(std::string(made->fullName().chars()), fullNameOf(made));
    EXPECT_EQ(made->name(), made->fullName());
    EXPECT_EQ(static_cast<Persistent_proxy*>(made.get())->name(), made->fullName());
    EXPECT_TRUE(made->corporate().isNull());
    EXPECT_EQ(made->touch(), 0);
    // The casts start from the ORB_proxy pointer, so the first two have to find their way down by
    // run-time type. The static casts from the real type give the addresses they must arrive at.
    ORB_proxy* base = made.get();
    EXPECT_EQ(rtti_cast<RepositoryObject_proxy>(base), static_cast<RepositoryObject_proxy*>(made.get()));
    EXPECT_EQ(rtti_cast<Persistent_proxy>(base), static_cast<Persistent_proxy*>(made.get()));
    EXPECT_EQ(rtti_cast<ORB_proxy>(base), base);
}

// ---- locks ----

TEST_F(RepositoryObjectTest, LockForWriteChecksModifyThenTakesAWriteLockForTheCaller) {
    Thing made(new Thing_proxy(String("locked")));
    EXPECT_EQ(made->lockForWrite(String("because")), 0);
    // Exactly one permission is asked for, and it is the one to modify.
    EXPECT_EQ(made->checkedActions, std::vector<int>{RepositoryObject_proxy::kModifyAction});
    const Principal* self = Principal::self();
    // The recorded call lists the object, the lock mode (3 for the write lock), then the caller's
    // pid, host and user, and the reason last.
    EXPECT_EQ(lockCalls(), std::vector<std::string>{"lock " + std::string(made->id().asString().chars()) + " 3 " +
                                                    std::to_string(self->pid()) + " " + self->host().chars() + " " +
                                                    self->user().chars() + " because"});
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(RepositoryObjectTest, LockForWriteOnAnUnchangeableObjectRaises112185Then112170WithoutALockCall) {
    Thing made(new Thing_proxy(String("frozen")));
    // Makes the check for changeability fail, which comes before the lock request; hence the empty
    // list of lock calls at the end.
    made->changeable = 0;
    EXPECT_EQ(made->lockForWrite(String("why")), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112185 275", "112170 342"}));
    // The expected wording is built from the same message number and the object's name, so the
    // test depends on the message's arguments and place and not on its catalog text.
    Message expected(ERROR, 112170);
    expected << fullNameOf(made).c_str();
    EXPECT_EQ(raised().back().text, "file \"repositobj\", line 342: " + std::string(expected.text().chars()));
    EXPECT_TRUE(lockCalls().empty());
}

TEST_F(RepositoryObjectTest, ARefusedModifyPermissionIsItsOwnMessageBefore112170) {
    Thing made(new Thing_proxy(String("guarded")));
    made->refused = RepositoryObject_proxy::kModifyAction;
    EXPECT_EQ(made->lockForWrite(String("why")), -1);
    // The entry "0 0" is the refusal's own message, which has neither a number nor a line in its
    // text. It must stand before the general one, so that the cause is read first.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"0 0", "112170 342"}));
    EXPECT_TRUE(lockCalls().empty());
}

TEST_F(RepositoryObjectTest, LockFailuresAndTheirLines) {
    // One failure per row: a permission to refuse (0 refuses none) or a refusing lock service, the
    // call to make, and the messages expected from the oldest to the newest.
    struct Case {
        const char* what;
        int refused;
        LockClientDouble::Answer answer;
        std::function<int(Thing_proxy&)> call;
        std::vector<std::string> lines;
    };
    // The line tells apart failures that share a number: 112170 comes from 342 when the permission
    // is missing and from 349 when the lock itself is refused. The rows for edit and quit show two
    // messages because these methods add their own to the one left by the write lock or unlock
    // beneath them.
    const Case cases[] = {
        {"write lock refused", 0, LockClientDouble::Answer::refuse,
         [](Thing_proxy& t) { return t.lockForWrite(String("w")); }, {"112170 349"}},
        {"read permission refused", RepositoryObject_proxy::kReadAction, LockClientDouble::Answer::grant,
         [](Thing_proxy& t) { return t.lockForRead(String("r")); }, {"0 0", "112170 366"}},
        {"read lock refused", 0, LockClientDouble::Answer::refuse,
         [](Thing_proxy& t) { return t.lockForRead(String("r")); }, {"112170 373"}},
        {"unlock failed", 0, LockClientDouble::Answer::refuse, [](Thing_proxy& t) { return t.unlock(); },
         {"112171 390"}},
        {"edit refused", 0, LockClientDouble::Answer::refuse, [](Thing_proxy& t) { return t.edit(); },
         {"112170 349", "112141 407"}},
        {"quit failed", 0, LockClientDouble::Answer::refuse, [](Thing_proxy& t) { return t.quit(); },
         {"112171 390", "112154 424"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message stack outlives a loop pass; without clearing it the lines of earlier cases
        // would be compared too.
        ExceptionHandler::instance().clear();
        Thing made(new Thing_proxy(String("locks")));
        made->refused = c.refused;
        // Set in each pass, because the lock double is shared by the cases and would keep the
        // answer of the one before.
        locks.answer = c.answer;
        EXPECT_EQ(c.call(*made.get()), -1);
        EXPECT_EQ(raisedLines(), c.lines);
    }
}

TEST_F(RepositoryObjectTest, EditTakesAWriteLockWithTheEditReasonAndQuitReleasesIt) {
    Thing made(new Thing_proxy(String("edited")));
    EXPECT_EQ(made->edit(), 0);
    EXPECT_EQ(made->quit(), 0);
    const std::string reason = FullName(112084).text().chars();
    // With an empty reason the comparison below would shrink to a single blank and say little.
    ASSERT_FALSE(reason.empty());
    const std::string object = made->id().asString().chars();
    const std::vector<std::string> calls = locks.calls;
    ASSERT_EQ(calls.size(), 2u);
    // The reason is the last part of the call. Taking one character more than its length includes
    // the blank before it, so the reason has to be the complete final part and not the tail of a
    // longer one.
    EXPECT_EQ(calls[0].substr(calls[0].size() - reason.size() - 1), " " + reason);
    // Searching backwards from position 0 can match at the very start or nowhere, which makes this
    // a test for a prefix.
    EXPECT_EQ(calls[1].rfind("unlock " + object, 0), 0u) << calls[1];
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// With no locks held the count is 0 and the check fails with its message; with two held the count
// is 2 and the check passes without one.
TEST_F(RepositoryObjectTest, TheReadLockCheckCountsTheCallersReadLocks) {
    Thing made(new Thing_proxy(String("read")));
    EXPECT_EQ(readLockCount(RepositoryObject(made.get())), 0);
    EXPECT_EQ(made->checkReadLocked(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112169 247"});

    ExceptionHandler::instance().clear();
    locks.held = {7, 9};
    EXPECT_EQ(readLockCount(RepositoryObject(made.get())), 2);
    EXPECT_EQ(made->checkReadLocked(), 0);
    // An empty handle is accepted as well: the query is still made, and the double answers with
    // the same two locks.
    EXPECT_EQ(readLockCount(RepositoryObject()), 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const std::string query = "findLocks 2 " + std::to_string(Principal::self()->pid());
    // Three counts and two checks make five queries, so the check asks the lock service anew each
    // time and keeps no earlier answer. Each query names lock mode 2 and this process's pid.
    EXPECT_EQ(locks.callsOf("findLocks"), std::vector<std::string>(5, query));
}

TEST_F(RepositoryObjectTest, AnObjectExistsWhileItsRowIsInItsTable) {
    const OBID id = insertThing("there");
    Thing stored = thing(id);
    EXPECT_EQ(stored->checkExists(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A new object is not stored yet; a deleted row makes the object gone.
    Thing made(new Thing_proxy(String("new")));
    EXPECT_EQ(made->checkExists(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112173 290"});
    ExceptionHandler::instance().clear();
    // The row is deleted by SQL, past the proxy, which has already been found to exist. The second
    // check succeeds in noticing this only if it asks the table again.
    run("DELETE FROM thing3 WHERE c_id = '" + std::string(id.asString().chars()) + "'");
    EXPECT_EQ(stored->checkExists(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112173 290"});
}

// Without its table the query itself fails. That must count as not existing, and not as an answer
// left open.
TEST_F(RepositoryObjectTest, AFailedExistenceQueryIsNoExistence) {
    Thing stored = thing(insertThing("there"));
    run("DROP TABLE thing3");
    EXPECT_EQ(stored->checkExists(), -1);
    ASSERT_FALSE(raisedLines().empty());
    // The failed query may leave messages of its own first, so the test looks at the newest one
    // and does not fix how many come before it.
    EXPECT_EQ(raisedLines().back(), "112173 290") << raisedText();
}

// ---- names in messages ----

TEST_F(RepositoryObjectTest, AMessageNamesAnObjectByItsFullNameFetchingItFirst) {
    Thing stored = thing(insertThing("named"));
    Message message(ERROR, "%1 / %2");
    // The first handle is unfetched and gets its full name, the empty one becomes a question mark.
    // The state checked at the end shows that naming the object fetched it.
    message << RepositoryObject(stored.get()) << RepositoryObject();
    EXPECT_EQ(std::string(message.text().chars()), fullNameOf(stored) + " / ?");
    EXPECT_EQ(stored->stateWord(), ORB_proxy::kPresent);
}

TEST_F(RepositoryObjectTest, ADeletedObjectIsNamedDisposedAndItsFetchLeavesNoMessage) {
    // An unrelated message already on the stack. It has to survive, which shows that the failed
    // fetch removes its own message without clearing the others.
    ExceptionHandler::instance().add(ERROR, 112165) << "earlier";
    // The identifier is newly made and no row is inserted for it, so the fetch finds nothing and
    // marks the object deleted.
    Thing gone = thing(OBID::create(kThingInfo.className, kRunImplemId, kTableId));
    // The message is raised before its argument is added, so the fetch that the argument causes
    // runs while this message is already on the stack.
    Message& message = raiseServerError(112170, "repositobj", 342);
    message << RepositoryObject(gone.get());
    EXPECT_EQ(gone->stateWord(), ORB_proxy::kDeleted);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112165 0", "112170 342"}));
    const std::string text = message.text().chars();
    // A search and not a comparison, since the verbose prefix and the catalog's wording surround
    // the name.
    EXPECT_NE(text.find("disposed object " + std::string(gone->id().asString().chars())), std::string::npos) << text;
}

// Covers the four kinds of key: a stored object, one without a row, no object, and a Sample, which
// is rendered as persistentObjectText gives it.
TEST_F(RepositoryObjectTest, DuplicateIndexKeysAreNamedAsMessagesNameObjects) {
    Thing stored = thing(insertThing("keyed"));
    Thing gone = thing(OBID::create(kThingInfo.className, kRunImplemId, kTableId));
    Sample plain(new Sample_proxy(String("row"), 1));
    EXPECT_EQ(std::string(renderHandleKey(stored.get()).chars()), fullNameOf(stored));
    EXPECT_EQ(std::string(renderHandleKey(gone.get()).chars()),
              "disposed object " + std::string(gone->id().asString().chars()));
    // Stands after the key without a row, whose fetch fails: rendering a key must leave no message
    // of that failure behind.
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(std::string(renderHandleKey(nullptr).chars()), "?");
    EXPECT_EQ(renderHandleKey(plain.get()), persistentObjectText(plain.get()));
}

}  // namespace

}  // namespace repository_object_proxy_test
