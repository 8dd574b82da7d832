// The name-change target of system versions: renaming in place or into a new system version,
// the definitions that move, the contents copied, the refusals and their messages, over
// doubles of the system, phase, phase version, system versions, items and work items that log
// what they are asked.
#include "PropertyFixture.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"

#include "base/Message.h"
#include "base/Messenger.h"
#include "repository/core/SysNameChanger.h"
#include "repository/core/SystemCalls.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "repository/project/System_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/support/CapturingMessenger.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace sys_name_changer_test {
namespace {

using Log = std::vector<std::string>;

// The row operations every double leaves alone.
#define NOT_STORED(table)                                              \
    String tableName() override { return String(table); }              \
    TableOwner* tableOwner() override { return nullptr; }              \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

// Every double takes its id from here; the class name is the one part that differs between the
// kinds.
OBID newId(const char* className) { return OBID::create(className, kRunImplemId, kTableId); }

// An item without project or type. The tests tell items apart by name, by handle, and by the
// optional qualifier, which keeps a definition from being moved.
class ItemD : public Item_proxy {
public:
    // Delegates so that newId runs once and the same id reaches both the virtual base and
    // Item_proxy, which the private constructor initialises separately.
    explicit ItemD(const char* name, const Item& qualifier = Item())
        : ItemD(newId("Item"), name, qualifier) {}
    String fullName() override { return String("Item ") + itemName(); }

private:
    ItemD(const OBID& id, const char* name, const Item& qualifier)
        : RepositoryObject_proxy(id, kPresent), Item_proxy(id, Project(), qualifier, String(name), ItemType()) {}
};

// Serves both as a definition in a version's defined list and as the declaration of the system's
// own item; in each role the scope is what the rename decides by.
class WorkItemD : public WorkItem_proxy {
public:
    WorkItemD(Item::Scope scope, const Item& item) : WorkItemD(newId("WorkItem"), scope, item) {}
    WorkItemD(const OBID& id, Item::Scope scope, const Item& item)
        : RepositoryObject_proxy(id, kPresent), WorkItem_proxy(id, ItemKeeper(), item, scope, 0, 0) {}
    NOT_STORED("workitem3")
};

// A file version known by its name and its handle. Putting one handle into the lists of two system
// versions makes it a shared one.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(std::string name) : ORB_proxy(newId("FileVersion"), kPresent), name_(std::move(name)) {}
    NOT_STORED("filev3")
    String fullName() override { return String(name_.c_str()); }

private:
    std::string name_;
};

// The system being renamed. The number of entries in versions steers the rename: one allows a
// change in place, a second one forces a new system version.
class SystemD : public System_proxy {
public:
    SystemD(Log& log, const Item& item) : ORB_proxy(newId("System"), kPresent), log_(log), item_(item) {}
    const std::type_info& typeId() const override { return typeid(SystemD); }
    NOT_STORED("system3")
    Item item() override { return item_; }
    // This type comes back in the log entries of the phase version, as in "findSystemVersion new
    // DFD", and in the text of a refusal.
    SystemType type() override { return String("DFD"); }
    ORB_Sequence<SystemVersion> systemVersions() override { return versions; }
    // The new item is stored before the answer is given, so item() already shows it even when
    // changeAnswer makes the call fail.
    int changeItem(const Item& item) override {
        log_.push_back("changeItem " + std::string(item.get()->name().chars()));
        item_ = item;
        return changeAnswer;
    }
    // The renames make no path from it.
    FSDir directory() override { return FSDir(); }
    int fileItemChanged(const File&, const Item&) override { return -1; }
    int reusesCorporateGroups() override { return 0; }
    // These tests make no system versions and reuse no corporate file versions.
    SystemVersion createVersion(const ConfigVersion&, const SystemVersion&) override { return SystemVersion(); }
    FileVersion findReusedFileVersion(const FileVersion&) override { return FileVersion(); }

    // These handles lead to versions whose systemValue leads back here. The fixture's release()
    // has to empty the list, or the cycle would keep both sides alive.
    ORB_Sequence<SystemVersion> versions;
    int changeAnswer = 0;

private:
    // All doubles of a test write to the fixture's one log, which makes the order of calls across
    // different objects checkable. The log must outlive them.
    Log& log_;
    Item item_;
};

// Plays the selected phase version: it answers with the handles a test prepared and logs each
// request. A null selects means that the new item is not yet selected in the phase.
class PhaseVersionD : public NeutralLevelVersion<NeutralFinderOf<PhaseVersion_proxy>> {
public:
    explicit PhaseVersionD(Log& log) : ORB_proxy(newId("PhaseVersion"), kPresent), log_(log) {}
    NOT_STORED("phasev3")
    SystemVersion findSystemVersion(const Item& item, const SystemType& type) override {
        log_.push_back("findSystemVersion " + std::string(item.get()->name().chars()) + " " + type.chars());
        return selects;
    }
    SystemVersion createSystemVersion(const Item& item, const SystemType& type, const ConfigVersion&,
                                      int itemDef) override {
        // The last field is itemDef, 1 when the new version is to define the item itself, so
        // "createSystemVersion new DFD 0" reads as a version without that definition.
        log_.push_back("createSystemVersion " + std::string(item.get()->name().chars()) + " " + type.chars() + " " +
                       std::to_string(itemDef));
        return created;
    }
    int remove(const SystemVersion& version) override {
        log_.push_back("remove " + std::string(version.get()->fullName().chars()));
        return 0;
    }
    // No expected log holds a "deselect" entry, so a call of this would break the tests that
    // compare the whole log.
    int deselect(const SystemVersion& version) override {
        log_.push_back("deselect " + std::string(version.get()->fullName().chars()));
        return 0;
    }

    SystemVersion selects;
    SystemVersion created;

private:
    Log& log_;
};

// The phase leads the rename to its selected phase version and tells whether a system of the new
// item exists already. With found left null the name counts as free.
class PhaseD : public Phase_proxy {
public:
    // As with the items, delegating gives one id to both bases.
    explicit PhaseD(Log& log) : PhaseD(newId("Phase"), log) {}
    const std::type_info& typeId() const override { return typeid(PhaseD); }
    NOT_STORED("phase3")
    PhaseVersion selectedVersion(const ConfigVersion&) override {
        log_.push_back("selectedVersion");
        return selected;
    }
    System findSystem(const Item& item, const SystemType&) override {
        log_.push_back("findSystem " + std::string(item.get()->name().chars()));
        return found;
    }

    PhaseVersion selected;
    System found;

private:
    PhaseD(const OBID& id, Log& log) : ORB_proxy(id, kPresent), Phase_proxy(id), log_(log) {}

    Log& log_;
};

// A system version whose answers are plain fields. Its log entries begin with its own name, so the
// calls on V, the old version, and R, the new one, can be told apart.
class SystemVersionD : public TestSystemVersion {
public:
    SystemVersionD(Log& log, std::string name) : ORB_proxy(newId("SystemVersion"), kPresent), log_(log), name_(std::move(name)) {}
    NOT_STORED("systemv3")
    String fullName() override { return String(name_.c_str()); }
    System system() override { return systemValue; }
    Phase phase() override { return phaseValue; }
    int status() override { return statusValue; }
    SystemVersion baseSystemVersion() override { return base; }
    ORB_Sequence<FileVersion> localFileVersions() override { return local; }
    ORB_Sequence<WorkItem> definedItems() override { return defined; }
    WorkItem findDeclaration(const Item&, const ConfigVersion&) override { return declaration; }
    // Answers null for any item, so the version does not define the new one. The entry shows that
    // the rename asked.
    WorkItem findDefinition(const Item& item, const ConfigVersion&) override {
        log_.push_back(name_ + " findDefinition " + item.get()->name().chars());
        return WorkItem();
    }
    // The null handle returned here does not fail the rename: the test of shared file versions
    // still expects 0 after a derive.
    FileVersion derive(const FileVersion& version, const ConfigVersion&) override {
        log_.push_back(name_ + " derive " + version.get()->fullName().chars());
        return FileVersion();
    }
    int moveDefinition(const WorkItem& def, const ConfigVersion&, const SystemVersion& keeper) override {
        log_.push_back(name_ + " move " + def.get()->item().get()->name().chars() + " to " +
                       keeper.get()->fullName().chars());
        // Counts down and fails at the call that reaches 0. With 2, the first move leaves 1 and
        // answers 0, the second leaves 0 and answers -1. Starting from the default 0, the first
        // move gives -1 and the count only sinks further, so no move fails.
        return --movesBeforeFailure == 0 ? -1 : 0;
    }
    int copy(const SystemVersion& other, const ConfigVersion&) override {
        // The receiver is the version that gets the contents: "R copies V" fills R from V.
        log_.push_back(name_ + " copies " + other.get()->fullName().chars());
        return copyAnswer;
    }
    int markUpdated() override {
        log_.push_back(name_ + " markUpdated");
        return 0;
    }

    System systemValue;
    Phase phaseValue;
    // Status 1 lets a rename through; the test of the frozen version sets 2 and is refused.
    int statusValue = 1;
    SystemVersion base;
    ORB_Sequence<FileVersion> local;
    ORB_Sequence<WorkItem> defined;
    // Null for no declaration. A declaration of scope 1 makes the rename ask for a new version
    // that defines the item.
    WorkItem declaration;
    int movesBeforeFailure = 0;  // the move that fails, counted from 1; 0: none
    int copyAnswer = 0;

private:
    Log& log_;
    std::string name_;
};

using testsupport::CapturingMessenger;

// Calling at() with the current length and a count of 1 lengthens the sequence by one and gives
// the new last slot, which is then assigned.
template <class T>
void append(ORB_Sequence<T>& sequence, const T& element) {
    *sequence.at(sequence.length, 1) = element;
}

// A system of item "old" with version V in phase P, whose selected version PV; the new item
// "new"; a messenger taking progress messages.
class SysNameChangerTest : public RowTest {
protected:
    // Building is kept apart from SetUp so that a test running several cases can start each of
    // them on fresh doubles.
    void SetUp() override {
        RowTest::SetUp();
        build();
    }
    // The doubles afresh.
    void build() {
        // Needed when build() runs again within a test: the earlier system and version still hold
        // each other and would stay alive once their pointers are overwritten.
        release();
        log.clear();
        oldItem = Item(new ItemD("old"));
        newItem = Item(new ItemD("new"));
        // The raw pointer gives access to the fields of the double, while the handle made from it
        // on the next line keeps the object alive. The pointer is good only as long as such a
        // handle exists.
        systemProxy = new SystemD(log, oldItem);
        system = System(systemProxy);
        phaseProxy = new PhaseD(log);
        phase = Phase(phaseProxy);
        phaseVersionProxy = new PhaseVersionD(log);
        // The phase's selected field holds the only handle to this double, so phaseVersionProxy
        // must not be used after a test has emptied that field.
        phaseProxy->selected = PhaseVersion(phaseVersionProxy);
        v = new SystemVersionD(log, "V");
        version = SystemVersion(v);
        v->systemValue = system;
        v->phaseValue = phase;
        // Closes the cycle: the system lists V, and V names the system. One listed version is the
        // starting point for a rename in place.
        append(systemProxy->versions, version);
        // R waits as the answer of createSystemVersion. It has neither system nor phase, and no
        // test needs them.
        r = new SystemVersionD(log, "R");
        created = SystemVersion(r);
        phaseVersionProxy->created = created;
    }
    void TearDown() override {
        release();
        // Refusals leave their messages on the process-wide stack; they are dropped before the
        // base fixture takes over.
        ExceptionHandler::instance().clear();
        RowTest::TearDown();
    }
    // Breaks the cycle of the system and its versions, and drops every double.
    void release() {
        // The pointers are null on the first call from SetUp, hence the tests. Both links are cut
        // while the handles system and version still hold the objects; dropping those handles
        // first could leave the pointers dangling.
        if (systemProxy != nullptr) systemProxy->versions = ORB_Sequence<SystemVersion>();
        if (v != nullptr) v->systemValue = System();
        version = SystemVersion();
        created = SystemVersion();
        system = System();
        phase = Phase();
        oldItem = Item();
        newItem = Item();
        // Reset so that a further release(), as from a later build(), does not reach into objects
        // that are gone.
        systemProxy = nullptr;
        v = nullptr;
    }

    // A second version of the system.
    void secondVersion() { append(systemProxy->versions, SystemVersion(new SystemVersionD(log, "V2"))); }

    // A definition of V of scope and item.
    WorkItem define(Item::Scope scope, const Item& item) {
        const WorkItem made(new WorkItemD(scope, item));
        append(v->defined, made);
        return made;
    }

    // Gives the raised numbers as text in the order of raised(); in the refusals below, the
    // general message 112158 stands at 0 and the particular reason follows.
    std::vector<std::string> numbers() const {
        std::vector<std::string> all;
        for (const Raised& entry : raised()) all.push_back(std::to_string(entry.number));
        return all;
    }

    // Compares whole entries, not parts of them. Tests that care about one step use this, while
    // those that care about the order compare the full log.
    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    // Declared before the handles, so it is destroyed after them; the doubles keep references to
    // it.
    Log log;
    CapturingMessenger messenger;
    Item oldItem;
    Item newItem;
    SystemD* systemProxy = nullptr;
    System system;
    PhaseD* phaseProxy = nullptr;
    Phase phase;
    PhaseVersionD* phaseVersionProxy = nullptr;
    SystemVersionD* v = nullptr;
    SystemVersion version;
    SystemVersionD* r = nullptr;
    SystemVersion created;
};

// Before any rename, source, lock target and target are all V. The casts turn the double's pointer
// into the base type that the handles give out.
TEST_F(SysNameChangerTest, TheTargetsOperationsNameTheSystemVersion) {
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.source().get(), static_cast<RepositoryObject_proxy*>(v));
    EXPECT_EQ(changer.lockTarget().get(), static_cast<RepositoryObject_proxy*>(v));
    EXPECT_EQ(changer.target().get(), static_cast<RepositoryObject_proxy*>(v));
    EXPECT_EQ(changer.description(), String("V"));
    EXPECT_EQ(changer.referencedItem().get(), oldItem.get());
}

TEST_F(SysNameChangerTest, RenamingToTheSameItemChangesNothing) {
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(oldItem, String("whatever"), 0), 0);
    // The empty log shows that the item is compared before anything else: not even the selected
    // phase version is fetched.
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(changer.target().get(), static_cast<RepositoryObject_proxy*>(v));
}

TEST_F(SysNameChangerTest, OneVersionAndAFreeNameRenameTheSystemInPlace) {
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String("ignored"), 1), 0) << raisedText();
    // Three lookups come before any change: a definition of the new item in V, a selected system
    // version of it, and a system of it in the phase. All find nothing and the system has one
    // version, so its item is changed and V marked.
    EXPECT_EQ(log, (Log{"selectedVersion", "V findDefinition new", "findSystemVersion new DFD", "findSystem new",
                        "changeItem new", "V markUpdated"}));
    EXPECT_EQ(changer.target().get(), static_cast<RepositoryObject_proxy*>(v));
    EXPECT_EQ(changer.referencedItem().get(), newItem.get());
    // Progress is reported when the contents move to another version; a change in place is silent.
    EXPECT_TRUE(messenger.texts.empty());
}

// A failed item change ends the rename at once, so V is not marked as updated.
TEST_F(SysNameChangerTest, AFailingItemChangeFailsTheRename) {
    systemProxy->changeAnswer = -1;
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), -1);
    EXPECT_FALSE(logged("V markUpdated"));
}

// The item belongs to the system, so changing it in place would also rename V2. The rename
// therefore makes R and carries V's definitions and contents over to it.
TEST_F(SysNameChangerTest, TwoVersionsGiveANewVersionWithTheDefinitionsAndContents) {
    secondVersion();
    const Item qualifier(new ItemD("q"));
    define(Item::Scope(1), Item(new ItemD("moved")));
    // Two of the four definitions must stay behind: this one because its item has a qualifier, the
    // next because its scope is 3. Unqualified items of scope 1 are the ones moved.
    define(Item::Scope(1), Item(new ItemD("qualified", qualifier)));
    define(Item::Scope(3), Item(new ItemD("system scope")));
    define(Item::Scope(1), Item(new ItemD("moved too")));
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), 0) << raisedText();
    // The order matters: the definitions move first, then R copies V, and V is removed last, when
    // nothing is left to take from it. The mark goes to R, not to V.
    EXPECT_EQ(log, (Log{"selectedVersion", "V findDefinition new", "findSystemVersion new DFD", "findSystem new",
                        "createSystemVersion new DFD 0", "V move moved to R", "V move moved too to R", "R copies V",
                        "R markUpdated", "remove V"}));
    EXPECT_EQ(changer.target().get(), static_cast<RepositoryObject_proxy*>(r));
    ASSERT_EQ(messenger.texts.size(), 1u);
    // The text starts with the number, so six digits and a space make up the seven characters
    // compared.
    EXPECT_EQ(messenger.texts[0].substr(0, 7), "112090 ");
    EXPECT_NE(messenger.texts[0].find("V is carried on in R"), std::string::npos) << messenger.texts[0];
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SysNameChangerTest, ASystemOfTheNewItemInThePhaseAlsoGivesANewVersion) {
    // V is still the system's single version, but the name is taken by another system of the
    // phase. That alone rules out the change in place.
    phaseProxy->found = System(new SystemD(log, newItem));
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), 0) << raisedText();
    EXPECT_TRUE(logged("createSystemVersion new DFD 0"));
    EXPECT_TRUE(logged("R copies V"));
    EXPECT_FALSE(logged("changeItem new"));
    EXPECT_EQ(changer.target().get(), static_cast<RepositoryObject_proxy*>(r));
}

TEST_F(SysNameChangerTest, APhaseScopeDeclarationMakesTheNewVersionDefineTheItem) {
    secondVersion();
    struct Case {
        int scope;  // 0: no declaration
        const char* entry;
    } cases[] = {{1, "createSystemVersion new DFD 1"}, {2, "createSystemVersion new DFD 0"},
                 {0, "createSystemVersion new DFD 0"}};
    for (const Case& c : cases) {
        // The second and third case expect the same entry. Without clearing, the third would pass
        // on the entry logged by the second.
        log.clear();
        // The doubles need no rebuilding here: remove and create merely log, so V can be renamed
        // again in each round.
        v->declaration = c.scope == 0 ? WorkItem() : WorkItem(new WorkItemD(Item::Scope(c.scope), oldItem));
        SysNameChanger changer(version, ConfigVersion());
        EXPECT_EQ(changer.rename(newItem, String(), 0), 0) << raisedText();
        EXPECT_TRUE(logged(c.entry)) << c.scope;
    }
}

// V holds mine and shared, its base B holds shared and theirs. The overlap, shared, is the one
// file version that V derives anew.
TEST_F(SysNameChangerTest, OnlyFileVersionsSharedWithTheBaseVersionAreDerived) {
    secondVersion();
    const FileVersion mine(new FileVersionD("mine"));
    const FileVersion shared(new FileVersionD("shared"));
    const FileVersion theirs(new FileVersionD("theirs"));
    auto* base = new SystemVersionD(log, "B");
    v->base = SystemVersion(base);
    append(v->local, mine);
    append(v->local, shared);
    append(base->local, shared);
    append(base->local, theirs);
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), 0) << raisedText();
    EXPECT_TRUE(logged("V derive shared"));
    EXPECT_FALSE(logged("V derive mine"));
    EXPECT_FALSE(logged("V derive theirs"));
}

TEST_F(SysNameChangerTest, AFrozenVersionIsRefusedBeforeThePhaseVersionIsAsked) {
    v->statusValue = 2;
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), -1);
    // Two messages: the general failure to follow the renaming and the reason, here the frozen
    // status.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"112158", "112185"}));
    EXPECT_NE(raised()[0].text.find("DFD system new"), std::string::npos) << raisedText();
    // The verbose form of a server message would carry a file and a line; this text has to be the
    // plain one.
    EXPECT_EQ(raised()[0].text.find("line"), std::string::npos) << raisedText();
    // The status is checked ahead of all lookups, so a refused rename leaves no trace in any
    // double.
    EXPECT_EQ(log, Log{});
}

TEST_F(SysNameChangerTest, ANewItemSelectedAlreadyIsRefusedAndBecomesTheTarget) {
    auto* found = new SystemVersionD(log, "F");
    // With this set, the phase version answers F when asked for the new item, so the name is
    // already in use there.
    phaseVersionProxy->selects = SystemVersion(found);
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), -1);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"112158", "112172"}));
    EXPECT_NE(raised()[0].text.find("V could not follow the renaming of its item (F)"), std::string::npos)
        << raisedText();
    // The target changes although the rename answers -1: a caller can learn from it which version
    // stood in the way.
    EXPECT_EQ(changer.target().get(), static_cast<RepositoryObject_proxy*>(found));
    // The selected version is looked up before the system, and finding F ends the search.
    EXPECT_FALSE(logged("findSystem new"));
}

TEST_F(SysNameChangerTest, AFailingMoveStopsBeforeTheRemainingDefinitions) {
    secondVersion();
    define(Item::Scope(1), Item(new ItemD("first")));
    define(Item::Scope(1), Item(new ItemD("second")));
    define(Item::Scope(1), Item(new ItemD("third")));
    // The second move fails: "first" has gone to R by then, "third" is not tried, and neither the
    // copy nor the removal of V takes place.
    v->movesBeforeFailure = 2;
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), -1);
    // The double raises no error of its own on a failing move, so the general message stands
    // alone.
    EXPECT_EQ(numbers(), std::vector<std::string>{"112158"});
    EXPECT_TRUE(logged("V move first to R"));
    EXPECT_TRUE(logged("V move second to R"));
    EXPECT_FALSE(logged("V move third to R"));
    EXPECT_FALSE(logged("R copies V"));
    EXPECT_FALSE(logged("remove V"));
}

// Removal comes after the copy, so a failed copy leaves V in its phase version.
TEST_F(SysNameChangerTest, AFailingCopyFailsTheRenameAndKeepsTheOldVersion) {
    secondVersion();
    r->copyAnswer = -1;
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.rename(newItem, String(), 0), -1);
    EXPECT_EQ(numbers(), std::vector<std::string>{"112158"});
    EXPECT_FALSE(logged("remove V"));
}

TEST_F(SysNameChangerTest, MissingPiecesOrTheirMessagesFailQuietly) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"no phase", [this] { v->phaseValue = Phase(); }},
        {"no selected phase version", [this] { phaseProxy->selected = PhaseVersion(); }},
        {"no new version", [this] {
             secondVersion();
             phaseVersionProxy->created = SystemVersion();
         }},
    };
    for (const Case& c : cases) {
        build();
        c.prepare();
        SysNameChanger changer(version, ConfigVersion());
        EXPECT_EQ(changer.rename(newItem, String(), 0), -1) << c.name;
        // These failures answer -1 without raising anything. build() does not clear the error
        // stack, so a message from an earlier case would show up here too.
        EXPECT_TRUE(raised().empty()) << c.name << "\n" << raisedText();
        EXPECT_FALSE(logged("remove V")) << c.name;
    }
}

// Takes the same path as rename(): one version and a free name, hence a change in place.
TEST_F(SysNameChangerTest, RetargetingRenamesWithTheNewItem) {
    SysNameChanger changer(version, ConfigVersion());
    EXPECT_EQ(changer.retarget(newItem), 0) << raisedText();
    EXPECT_TRUE(logged("changeItem new"));
}

}  // namespace
}  // namespace sys_name_changer_test
}  // namespace coretest
