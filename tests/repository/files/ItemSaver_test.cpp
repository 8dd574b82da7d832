// The items file saver: the bytes it stores (header, count, the six lines of every declaration
// and the property block of each that is no phase reference), a version saved again, reading
// a stored file back into a keeper (headers, counts, a history never stored, identifiers of
// another project and implementation, copying onto a definition in reach), and its temporary
// file (a write that fails, a link planted at its name), over the real database, file store
// and version store.
#include "tests/repository/files/PutAwayFixture.h"

#include "orb/ProcessImplemId.h"
#include "tests/support/SourceSelection.h"

#include <unistd.h>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_saver_test {
namespace {

// Saves declarations with ItemSaver and compares the stored bytes, or stores hand-written text and
// loads it into a keeper. saverOf() gives a saver for a named history, and each saver works
// through a temporary file at its own path(), which has to be gone after a save or load whatever
// the outcome. Messages pile up in the exception handler, so a test takes a mark before the call
// and compares only what was pushed after it. Loading has two modes: kRestoring declares the
// records in the given keeper, kCopying writes onto a definition already in reach.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ItemSaverTest = PutAwayTest;
using Stored = std::map<std::string, int>;

// Keeps the order of the list, which is also the order of the records in the saved file.
ORB_Sequence<WorkItem> sequenceOf(std::initializer_list<WorkItem> workItems) {
    ORB_Sequence<WorkItem> all;
    for (const WorkItem& workItem : workItems) *all.at(all.length, 1) = workItem;
    return all;
}

// Taken from the declaration itself, because the times depend on when the test runs; creation
// stands before update.
std::string timesOf(const WorkItem& workItem) {
    return std::to_string(workItem->createTime().seconds()) + "\n" +
           std::to_string(workItem->updateTime().seconds()) + "\n";
}

// The six lines of a record as a writer of items files writes them.
std::string recordText(const OBID& workItem, const OBID& item, int scope, int reused, int created, int updated) {
    // With scope 2, reuse 0 and times 5 and 6, the two identifier lines are followed by 2, 0, 5
    // and 6, each on its own line. A property block, where the scope calls for one, has to be
    // added by the caller.
    return idText(workItem) + "\n" + idText(item) + "\n" + std::to_string(scope) + "\n" + std::to_string(reused) +
           "\n" + std::to_string(created) + "\n" + std::to_string(updated) + "\n";
}

bool exists(const PathName& path) {
    return storetest::pathExists(path.fullName());
}

TEST_F(ItemSaverTest, TheFileHoldsTheHeaderTheCountAndEachDeclarationWithItsBlock) {
    const WorkItem defined = declared(account, Item::SystemScope, saved);
    // A line feed in a value is allowed: the block states the number of lines, here 2, before the
    // text.
    setValue(defined, "note", "line one\nline two");
    setReferringValue(defined, "ref", "Owner", "Attribute", account);
    // A phase reference has no property block, so the expected text ends right after its six
    // lines.
    const WorkItem reference = declared(owner, Item::PhaseRefScope, saved);
    ItemSaver saver = saverOf("saved");
    ASSERT_EQ(saver.save(sequenceOf({defined, reference})), 0) << raisedText();
    // The properties stand in the reverse of their name order, as the set holds them; the
    // reference's scope 3 is the record's 1.
    const std::string expected = "@(#)ITEMS 1.1\n2\n" + idText(defined.get()->id()) + "\n" + idText(account->id()) +
                                 "\n3\n0\n" + timesOf(defined) +
                                 "2\n"
                                 "ref\n1\nOwner\n1\n"
                                 "Attribute\n1\n0\n-1\n" +
                                 idText(account->id()) +
                                 "\n"
                                 "note\n2\nline one\nline two\n0\n" +
                                 idText(reference.get()->id()) + "\n" + idText(owner->id()) + "\n2\n0\n" +
                                 timesOf(reference);
    // Compared as a whole, so a missing line feed or an extra count fails as well.
    EXPECT_EQ(storedItems("saved"), expected);
    EXPECT_FALSE(exists(saver.path())) << "the temporary file is taken by the store";
}

TEST_F(ItemSaverTest, NoDeclarationsAreTheHeaderAndZeroAndASecondSaveReplacesTheVersion) {
    ItemSaver first = saverOf("saved");
    ASSERT_EQ(first.save(sequenceOf({declared(account, Item::PhaseRefScope, saved)})), 0) << raisedText();
    ItemSaver second = saverOf("saved");
    // An empty sequence is a valid save and not an error: the header and a count of 0.
    ASSERT_EQ(second.save(ORB_Sequence<WorkItem>()), 0) << raisedText();
    EXPECT_EQ(storedItems("saved"), "@(#)ITEMS 1.1\n0\n");
    // Still one version file, "0", beside the map: the second save replaced the stored version and
    // added none.
    EXPECT_EQ(historyEntries("saved"), (std::set<std::string>{"0", "map"}));
}

TEST_F(ItemSaverTest, ItsLocationIsTheItemsHistoryOfATextFileWithoutWorkingFile) {
    ItemSaver saver = saverOf("saved");
    FSDir directory;
    String name;
    String key;
    // Starts at 1 so that the 0 checked below must have been written by the call.
    int binary = 1;
    EXPECT_EQ(saver.location(directory, name, key, binary), 1);
    EXPECT_EQ(storetest::str(directory.path()), keeperDirectory() + "/items");
    EXPECT_EQ(storetest::str(name), "saved");
    EXPECT_EQ(storetest::str(key), "v1");
    EXPECT_EQ(binary, 0);
    EXPECT_EQ(saver.hasWorkingFile(), 0);
    EXPECT_FALSE(exists(saver.path())) << "no file before it is saved or loaded";
    // Two savers of one history have different temporary names, so they do not write over each
    // other's file.
    EXPECT_NE(saverOf("saved").path().fullName(), std::string(saver.path().fullName()));
}

// what labels the case in a failure, text is the stored file, and pushed holds the expected
// message numbers, joined by blanks.
struct BadFile {
    const char* what;
    std::string text;
    std::string pushed;
};

TEST_F(ItemSaverTest, AFileThatIsNoItemsFileIsRefusedAndDeclaresNothing) {
    // A well-formed record, so that the cases using it are refused for their header or count
    // alone.
    const std::string record = recordText(newId("WorkItem"), account->id(), 2, 0, 5, 6);
    // Only a readable but different header gives two messages; an empty file, a missing or
    // negative count and an overlong header line all end in 112212.
    const BadFile cases[] = {
        {"another header", "@(#)ITEMS 1.2\n1\n" + record, "112214 112213"},
        {"an empty file", "", "112212"},
        {"no count", "@(#)ITEMS 1.1\n", "112212"},
        {"a negative count", "@(#)ITEMS 1.1\n-1\n" + record, "112212"},
        {"a header line too long", "@(#)ITEMS 1.1" + std::string(80, ' ') + "\n0\n", "112212"},
    };
    for (const BadFile& c : cases) {
        storeItems("saved", c.text);
        ItemSaver saver = saverOf("saved");
        // Taken anew in each round, since the messages of earlier cases are still there.
        const int mark = ExceptionHandler::instance().count();
        EXPECT_EQ(saver.load(saved, ItemSaver::kRestoring), -1) << c.what;
        EXPECT_EQ(joined(pushedSince(mark)), c.pushed) << c.what;
        EXPECT_EQ(stored(saved), Stored{}) << c.what;
        EXPECT_FALSE(exists(saver.path())) << c.what;
    }
    // The text searched below must come from the last load alone.
    ExceptionHandler::instance().clear();
    storeItems("saved", "@(#)ITEMS 1.2\n0\n");
    // The answer is dropped on purpose, as the refusal is checked above; here only the message
    // text matters, which must quote the header found.
    saverOf("saved").load(saved, ItemSaver::kRestoring);
    EXPECT_NE(raisedText().find("@(#)ITEMS 1.2"), std::string::npos) << raisedText();
}

TEST_F(ItemSaverTest, ACountBeyondTheRecordsRestoresThoseThereThenFails) {
    const OBID first = newId("WorkItem");
    const OBID second = newId("WorkItem");
    // The header and count lines end in carriage return and line feed here, and are still
    // accepted. Scope 2 records have no property block, so the second follows the first directly.
    storeItems("saved", "@(#)ITEMS 1.1\r\n3\r\n" + recordText(first, account->id(), 2, 0, 5, 6) +
                            recordText(second, owner->id(), 2, 0, 5, 6));
    ItemSaver saver = saverOf("saved");
    const int mark = ExceptionHandler::instance().count();
    EXPECT_EQ(saver.load(saved, ItemSaver::kRestoring), -1);
    EXPECT_EQ(joined(pushedSince(mark)), "112212");
    // Records are declared as they are read, so the two good ones stay although the third is
    // missing and the load answers -1. A caller cannot take a failed load as leaving the keeper
    // empty.
    EXPECT_EQ(stored(saved), (Stored{{"Account", 2}, {"Owner", 2}}));
    EXPECT_FALSE(exists(saver.path()));
}

TEST_F(ItemSaverTest, AHistoryNeverStoredFailsInTheRetrievalAndLeavesNoTemporaryFile) {
    // Compares the set of leftovers before and after, which also catches a file under a name other
    // than the saver's path.
    const std::set<std::string> before = storetest::leftTemporaries();
    ItemSaver saver = saverOf("saved");
    const int mark = ExceptionHandler::instance().count();
    EXPECT_EQ(saver.load(saved, ItemSaver::kRestoring), -1);
    EXPECT_EQ(joined(pushedSince(mark)), "SYSERR 117006 117004");
    EXPECT_EQ(storetest::leftTemporaries(), before);
}

TEST_F(ItemSaverTest, IdentifiersOfAnotherProjectAndImplementationComeBackAsThisRepositorys) {
    const uint32_t elsewhere = makeImplemId(5, 1);
    const OBID foreign = OBID::create("WorkItem", elsewhere, kOtherTableId);
    // Implementation 0 is the special case: it stays 0 on loading, and only the project part is
    // replaced.
    OBID unnumbered = OBID::create("WorkItem", 0, kOtherTableId);
    OBID item = account->id();
    item.implemId = elsewhere;
    // The item's identifier is foreign in both parts, yet must lead to this repository's Account;
    // the nested one differs only in extra.
    item.extra = kOtherTableId;
    OBID nested = owner->id();
    nested.extra = kOtherTableId;
    storeItems("saved", "@(#)ITEMS 1.1\n2\n" + recordText(foreign, item, 2, 0, 5, 6) +
                            recordText(unnumbered, nested, 2, 0, 5, 6));
    ASSERT_EQ(saverOf("saved").load(saved, ItemSaver::kRestoring), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 2}, {"Owner", 2}}));
    // The expected identifiers: both get this project's table identifier, but only the one with a
    // foreign implementation gets theImplemId.
    OBID rebased = foreign;
    rebased.implemId = theImplemId;
    rebased.extra = kProjectTableId;
    unnumbered.extra = kProjectTableId;
    const ORB_Sequence<WorkItem> restored = savedD->definedItems();
    std::set<std::string> ids;
    for (int32_t i = 0; i < restored.length; ++i) ids.insert(idText(restored[i].get()->id()));
    EXPECT_EQ(ids, (std::set<std::string>{idText(rebased), idText(unnumbered)}));
    // Guards the test itself: were the two equal, replacing the implementation would show nothing.
    EXPECT_NE(theImplemId, elsewhere);
}

TEST_F(ItemSaverTest, CopyingWritesThePropertiesOntoTheDefinitionInReachAndReportsAnotherKeepers) {
    // Held by the system, not by the diagram loaded into, so copying has to look beyond the target
    // keeper to find it.
    const WorkItem definition = declared(account, Item::SystemScope, system);
    setValue(definition, "note", "before");
    const Item invoice = storedItem("Invoice", "Class", Item());
    // Both records carry scope 4 and reuse 3. Account already has a definition in reach and only
    // gives its property to it; Invoice has none and is declared in the diagram.
    storeItems("source", "@(#)ITEMS 1.1\n2\n" + recordText(newId("WorkItem"), account->id(), 4, 3, 5, 6) +
                             "1\nnote\n1\ncopied\n0\n" + recordText(newId("WorkItem"), invoice->id(), 4, 3, 5, 6) +
                             "1\ndoc\n1\nnew here\n0\n");
    // Has to exist before the load to catch the report.
    CapturingMessenger messenger;
    ASSERT_EQ(saverOf("source").load(diagram, ItemSaver::kCopying), 0) << raisedText();
    ASSERT_EQ(messenger.texts.size(), 1u);
    // rfind with position 0 matches at the start only, so this asks whether the text begins with
    // the number.
    EXPECT_EQ(messenger.texts.front().rfind("118002 ", 0), 0u) << messenger.texts.front();
    EXPECT_NE(messenger.texts.front().find("'Account'"), std::string::npos) << messenger.texts.front();
    // The report goes to the messenger and is not raised, as the load succeeded.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(valueOf(definition, "note"), "copied");
    // The value was overwritten, not added beside the old one.
    EXPECT_EQ(valueCount(definition), 1);
    // Scope 3 and not the record's 4: copying changes the properties of the definition and leaves
    // its scope alone.
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}}));
    EXPECT_EQ(stored(diagram), (Stored{{"Invoice", 4}}));
    const WorkItem made = kept(diagramD->findWorkItem(invoice));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(valueOf(made, "doc"), "new here");
    EXPECT_EQ(made.get()->reused(), 0) << "copying takes no reuse count";
}

TEST_F(ItemSaverTest, AWriteThatFailsIsReportedAndLeavesNoTemporaryFile) {
    const WorkItem reference = declared(owner, Item::PhaseRefScope, saved);
    ASSERT_EQ(reference->scope(), Item::PhaseRefScope);
    const std::string result = storetest::runWithFileSizeLimit(40, [&] {
        ItemSaver saver = saverOf("saved");
        const int mark = ExceptionHandler::instance().count();
        // A statement of its own, because the operands of the sum below have no fixed order and
        // the messages and the file must be looked at after the save.
        const int answer = saver.save(sequenceOf({reference}));
        return std::to_string(answer) + " " + joined(pushedSince(mark)) + (exists(saver.path()) ? " left" : " gone");
    });
    EXPECT_EQ(result, "-1 SYSERR 10202 gone");
    EXPECT_TRUE(historyEntries("saved").empty()) << "nothing was stored";
}

// A property block cannot hold a property name with a line feed: the save is refused with the
// file and the declaration named, stores nothing and leaves no temporary file.
TEST_F(ItemSaverTest, APropertyNameWithALineFeedIsRefusedAndNothingStored) {
    const WorkItem defined = declared(account, Item::SystemScope, saved);
    // The block gives a name one line with no count before it, so the second half would be read as
    // the number of value lines.
    setValue(defined, "attrib\naccess", "public");
    ItemSaver saver = saverOf("saved");
    const int mark = ExceptionHandler::instance().count();
    EXPECT_EQ(saver.save(sequenceOf({defined})), -1);
    EXPECT_EQ(pushedSince(mark), (storetest::Pushed{"170009"}));
    // The message must name both the file and the declaration, so that the property can be found.
    EXPECT_TRUE(raisedWith(saver.path().fullName())) << raisedText();
    EXPECT_TRUE(raisedWith(idText(defined.get()->id()))) << raisedText();
    EXPECT_FALSE(exists(saver.path()));
    EXPECT_TRUE(historyEntries("saved").empty()) << "nothing was stored";
}

TEST_F(ItemSaverTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
    const std::string target = dir.file("planted");
    ItemSaver saver = saverOf("saved");
    // The temporary name is known only once the saver exists, so the link is made between
    // construction and the first save. Its target does not exist.
    ASSERT_EQ(symlink(target.c_str(), saver.path().fullName()), 0);
    int mark = ExceptionHandler::instance().count();
    EXPECT_EQ(saver.save(ORB_Sequence<WorkItem>()), -1);
    EXPECT_EQ(joined(pushedSince(mark)), "SYSERR 10202");
    // A valid file is stored through the fixture, so the load below can fail only at the temporary
    // name.
    storeItems("saved", "@(#)ITEMS 1.1\n0\n");
    mark = ExceptionHandler::instance().count();
    EXPECT_EQ(saver.load(saved, ItemSaver::kRestoring), -1);
    EXPECT_EQ(joined(pushedSince(mark)), "SYSERR 10202");
    // Opening through the link would have created the target, so its absence shows that neither
    // call went through it.
    EXPECT_FALSE(storetest::pathExists(target)) << "the link's target was created";
    // Removes the link itself; the saver did not make it.
    unlink(saver.path().fullName());
}

}  // namespace
}  // namespace item_saver_test
}  // namespace keepertest
