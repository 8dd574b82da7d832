// The file versions of a system version one at a time: the look-ups by file, name, item and
// version, creating a first version of a file, selecting with its refusals (a working version
// used elsewhere, another system, a reused copy in the way, no file, no version), deriving,
// copying in, deselecting, removing and following a derived version.
#include "SystemVersionFixture.h"

#include "repository/version/SystemFileLink_proxy.h"

#include <fstream>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_file_versions_test {
namespace {

// A file version without a file.
class LooseVersion : public FileVersion_proxy {
public:
    // ORB_proxy can be initialised here only because it is a virtual base: the most derived class
    // has to construct it. The version gets a fresh id, and no row is stored for it.
    LooseVersion() : ORB_proxy(newId("FileVersion"), kPresent) {}
    const std::type_info& typeId() const override { return typeid(LooseVersion); }
    // The null file is the point of the class: it leads select to fail on a version handle that is
    // itself not null.
    File file() override { return File(); }
};

// Runs each test against a fresh system version with a current configuration version. Calls go
// through proxy, while results are mostly checked against the stored rows, so a test sees what was
// written and not just what a handle remembers.
class SystemVersionFileTest : public SystemVersionTest {
protected:
    // The base set-up comes first because the system version is made from what it prepares.
    void SetUp() override {
        SystemVersionTest::SetUp();
        version = newSystemVersion();
        proxy = version.get();
        // select, deselect, remove and followVersion take no configuration version as an argument;
        // this makes context the current one before a test calls them.
        proxy->setCurrentContext(context);
    }
    // Undoes SetUp in reverse: the borrowed pointer is dropped first, then the handle, and the
    // base fixture is torn down last, while no member refers to the version any more.
    void TearDown() override {
        proxy = nullptr;
        version = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // The "c_filev|c_status" lines of the links of a system version.
    std::string linksOf(const SystemVersion& of) {
        // The condition travels inside the table argument, so rows can stay a plain select. A
        // version without links gives an empty string, which the tests use as proof that nothing
        // was selected.
        return rows("c_filev, c_status", "sysfilink3 WHERE c_systemv = '" + idText(of) + "'");
    }
    // Builds the line linksOf gives for one link: a version with id X and link status 1 becomes
    // "X|1" and a newline. Lines are joined with + when several links are expected.
    std::string linkLine(const FileVersion& linked, int status) {
        return idText(linked) + "|" + std::to_string(status) + "\n";
    }
    // The stream is a temporary, so the contents are flushed and the file closed at the end of the
    // statement, before a later call looks at it. An existing file is overwritten.
    static void writeWorkingFile(const FileVersion& fileVersion) {
        std::ofstream(fileVersion.get()->path().fullName()) << "contents\n";
    }
    // A new version of file after base, in a committed transaction.
    FileVersion laterVersion(const FileVersion& base) { return newVersion(base.get()->file(), config, base); }
    // The scope the version declares item with, 0 for none.
    int declaredScope(const Item& item) {
        // Without dropping the cache, a declaration held from before a change could answer in
        // place of the stored one.
        proxy->clearCache();
        const WorkItem held = proxy->findWorkItem(item);
        // A missing declaration becomes 0, which lets a test compare one number in either case.
        // The scopes seen below are 1 for PhaseScope, 2 for PhaseRefScope, and 3.
        return held.isNull() ? 0 : static_cast<int>(held->scope());
    }

    // Keeps the system version alive for the length of a test.
    SystemVersion version;
    // Borrowed from version and valid only while that handle holds the object.
    SystemVersion_proxy* proxy = nullptr;
};

// One link has to be reachable by file, by name and type, by item and type, and by the version
// itself. Misses give null handles and raise no message, so callers must test the result.
TEST_F(SystemVersionFileTest, TheLookUpsFindTheLinkedVersionByEveryKeyAndNothingForAnUnselectedFile) {
    const FileVersion linked = versionOf("a");
    const FileVersion unselected = versionOf("b");
    link(version, linked);
    const File file = linked.get()->file();
    EXPECT_EQ(proxy->findFileVersion(file), linked);
    EXPECT_EQ(proxy->findFileVersion(String("a"), FileType("text")), linked);
    EXPECT_EQ(proxy->findFileVersion(file->item(), FileType("text")), linked);
    EXPECT_EQ(proxy->findFileVersionLink(linked).get()->fileVersion(), linked);
    EXPECT_EQ(proxy->findFileVersionLink(file), proxy->findFileVersionLink(linked));
    EXPECT_TRUE(proxy->findFileVersion(unselected.get()->file()).isNull());
    EXPECT_TRUE(proxy->findFileVersionLink(unselected.get()->file()).isNull());
    EXPECT_TRUE(proxy->findFileVersionLink(unselected).isNull());
    // The name exists but under another type: the two are matched together, so this is a miss.
    EXPECT_TRUE(proxy->findFileVersion(String("a"), FileType("other")).isNull());
    EXPECT_TRUE(proxy->findFileReference(String("none"), String("t")).isNull());
    EXPECT_TRUE(proxy->findExternalLink(String("none"), String("t")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The last argument decides only about the message. With the version present the result is -1 for
// 0 and for 1, but 112172 is raised only for 1.
TEST_F(SystemVersionFileTest, AFileVersionPresentIsRefusedWith112172OnlyWhenAsked) {
    const FileVersion linked = versionOf("a");
    const Item item = linked.get()->file()->item();
    EXPECT_EQ(proxy->checkFileVersionAbsent(item, FileType("text"), 1), 0);
    link(version, linked);
    EXPECT_EQ(proxy->checkFileVersionAbsent(item, FileType("text"), 0), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(proxy->checkFileVersionAbsent(item, FileType("text"), 1), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112172 1060"}) << raisedText();
}

// A second version of one item and type is refused; the first stays as it was.
TEST_F(SystemVersionFileTest, CreatingAFileVersionTwiceForOneItemAndTypeIsRefused) {
    const Item item = storedItem("chart");
    FileVersion first;
    // The lambda turns a null handle into -1, so that a failed creation reaches inTransaction as a
    // failure code. The same pattern serves the other calls that return a handle.
    ASSERT_EQ(inTransaction([&] {
                  first = proxy->createFileVersion(item, 3, FileType("text"), File::FileClass(2), context);
                  return first.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(first, 1));
    EXPECT_EQ(first.get()->file()->item(), item);
    EXPECT_EQ(first.get()->config(), config);
    EXPECT_TRUE(first.get()->baseVersion().isNull());
    EXPECT_EQ(declaredScope(item), 3);
    // Taken after the first creation and compared after the second: the refused call must leave
    // neither a new row nor a changed status behind.
    const std::string versions = rows("c_id, c_status", "filev3");
    EXPECT_EQ(inTransaction([&] {
                  return proxy->createFileVersion(item, 3, FileType("text"), File::FileClass(2), context).isNull() ? -1 : 0;
              }),
              -1);
    // The first line is the one checkFileVersionAbsent raises when asked to report, the second is
    // the creation's own. Messages run from the cause outwards, and the last one names the item.
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112172 1060", "112133 1110"})) << raisedText();
    EXPECT_NE(raised().back().text.find("'chart'"), std::string::npos) << raisedText();
    EXPECT_EQ(rows("c_id, c_status", "filev3"), versions);
    EXPECT_EQ(linksOf(version), linkLine(first, 1));
}

// A phase reference is no declaration: the item is declared with the new version's scope.
TEST_F(SystemVersionFileTest, AnItemKnownOnlyAsAPhaseReferenceIsDeclaredAgain) {
    const Item item = storedItem("chart");
    ASSERT_EQ(inTransaction([&] { return proxy->declareItem(item, Item::PhaseRefScope).isNull() ? -1 : 0; }), 0)
        << raisedText();
    EXPECT_EQ(declaredScope(item), 2);
    // Called outside inTransaction, so the test commits by itself further down before it reads the
    // declaration back. The scope then goes from 2, the phase reference, to 1, the scope passed
    // here.
    const FileVersion made = proxy->createFileVersion(item, 1, FileType("text"), File::FileClass(2), context);
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(made.get()->initialScope(), Item::PhaseScope);
    run("COMMIT WORK");
    EXPECT_EQ(declaredScope(item), 1);
}

// Uses the overload that takes a name and an item type in place of an item. The item has to appear
// both among the items held by itemsProxy and as a row in item3.
TEST_F(SystemVersionFileTest, AnUnknownNameMakesTheItemFirst) {
    const FileVersion made =
        proxy->createFileVersion(String("fresh"), ItemType("module"), 3, FileType("text"), File::FileClass(2), context);
    ASSERT_FALSE(made.isNull()) << raisedText();
    run("COMMIT WORK");
    // An assertion that stops the test, since taking the first element of an empty map would be
    // undefined.
    ASSERT_EQ(itemsProxy->items.size(), 1u);
    const Item item = itemsProxy->items.begin()->second;
    EXPECT_EQ(String(item->name()), String("fresh"));
    EXPECT_EQ(made.get()->file()->item(), item);
    EXPECT_EQ(rows("c_name", "item3 WHERE c_id = '" + idText(item) + "'"), "fresh\n");
}

// Selected already: nothing changes, and the version is not asked whether it may change (a
// frozen one may not).
TEST_F(SystemVersionFileTest, SelectingASelectedVersionKeepsItsLinkAndAsksNoModifyRight) {
    const FileVersion linked = versionOf("a");
    link(version, linked);
    setStoredStatus("systemv3", version, 2);
    // The link status 7 differs on purpose from the 1 that link stored. Finding 1 afterwards shows
    // that the call returned before writing the link.
    EXPECT_EQ(proxy->select(linked, static_cast<LinkObject::LinkStatus>(7)), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(linked, 1));
}

// The refusal names the system version that holds the working version, so a user can find it.
// 112184 gives the cause and 112163 is the message of select itself.
TEST_F(SystemVersionFileTest, AWorkingVersionSelectedElsewhereIsRefused) {
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    const FileVersion working = versionOf("a");
    link(other, working);
    EXPECT_EQ(proxy->select(working, static_cast<LinkObject::LinkStatus>(1)), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112184 1305", "112163 1320"})) << raisedText();
    EXPECT_NE(raisedText().find(other.get()->fullName().chars()), std::string::npos) << raisedText();
    EXPECT_EQ(linksOf(version), "");
}

// Frozen, it may be selected by several system versions; deactivated, selecting activates it.
TEST_F(SystemVersionFileTest, FrozenVersionsAreSharedAndDeactivatedOnesActivated) {
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    const FileVersion frozen = versionOf("a", 2);
    const FileVersion deactivated = versionOf("b", 3);
    for (const SystemVersion& each : {version, other}) {
        // Link status 2 differs from the 1 used elsewhere, which shows that the argument ends up
        // in c_status of the link. It is separate from the status of the file version.
        EXPECT_EQ(inTransaction([&] { return each.get()->select(frozen, static_cast<LinkObject::LinkStatus>(2)); }), 0)
            << raisedText();
    }
    EXPECT_EQ(linksOf(version), linkLine(frozen, 2));
    EXPECT_EQ(linksOf(other), linkLine(frozen, 2));
    EXPECT_EQ(inTransaction([&] { return proxy->select(deactivated, static_cast<LinkObject::LinkStatus>(1)); }), 0)
        << raisedText();
    // Activation goes from 3 to 2, frozen, and not back to 1, working.
    EXPECT_EQ(stored("c_status", "filev3", deactivated), "2\n");
    // Selecting also leaves the file's item declared in the system version, here with scope 3.
    EXPECT_EQ(declaredScope(deactivated.get()->file()->item()), 3);
}

// The version selected so far gives way; a reused copy does not, and nothing is selected.
TEST_F(SystemVersionFileTest, SelectingAnotherVersionOfAFileDeselectsTheOneBeforeUnlessItIsAReusedCopy) {
    const FileVersion before = versionOf("a", 2);
    const FileVersion after = laterVersion(before);
    setStoredStatus("filev3", after, 2);
    link(version, before);
    // A second, active system version links the earlier version as well. That keeps it at status 2
    // once it is deselected; without such a link it could be put to rest.
    const OBID active = otherSystemVersion(1);
    linkRow(active, before);
    EXPECT_EQ(inTransaction([&] { return proxy->select(after, static_cast<LinkObject::LinkStatus>(1)); }), 0)
        << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(after, 1));
    EXPECT_EQ(stored("c_status", "filev3", before), "2\n");

    // The next version is made while its base is still frozen; only then is the base marked 4, a
    // reused copy. Selecting the new one must first deselect that copy, so the messages nest: the
    // refusal 112242, the failed deselect 112139, the failed select 112163.
    const FileVersion reused = laterVersion(after);
    setStoredStatus("filev3", after, 4);
    setStoredStatus("filev3", reused, 2);
    EXPECT_EQ(inTransaction([&] { return proxy->select(reused, static_cast<LinkObject::LinkStatus>(1)); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112242 1350", "112139 1351", "112163 1320"}))
        << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(after, 1));
}

TEST_F(SystemVersionFileTest, AVersionOfAnotherSystemIsRefused) {
    auto* elsewhere = new VersionedSystem(level, project, corp, repoText());
    const System otherSystem(elsewhere);
    const File file(new TestFile(otherSystem, storedItem("x"), FileType("text"), 3, File::FileClass(2)));
    ASSERT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
    const FileVersion foreign = newVersion(file, config);
    setStoredStatus("filev3", foreign, 2);
    // select and derive both check the system and share the cause 112191, but each ends with a
    // message of its own: 112163 for select, 112137 for derive.
    EXPECT_EQ(proxy->select(foreign, static_cast<LinkObject::LinkStatus>(1)), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112191 1310", "112163 1320"})) << raisedText();
    // Messages accumulate until cleared. Without this the next comparison would also see those of
    // select.
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(proxy->derive(foreign, context).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112191 1205", "112137 1206"})) << raisedText();
    EXPECT_EQ(linksOf(version), "");
}

// No file, or no version at all: a failure, with nothing changed.
TEST_F(SystemVersionFileTest, AVersionWithoutFileOrANullVersionIsNotSelected) {
    const FileVersion loose(new LooseVersion());
    EXPECT_EQ(proxy->select(loose, static_cast<LinkObject::LinkStatus>(1)), -1);
    // Just the closing message: a missing file fails the selection without a cause of its own.
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112163 1320"}) << raisedText();
    ExceptionHandler::instance().clear();
    // Marks the end of the trace so far; the null version must be turned away before anything more
    // is traced.
    const std::size_t before = trace().size();
    EXPECT_EQ(proxy->select(FileVersion(), static_cast<LinkObject::LinkStatus>(1)), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112163})) << raisedText();
    EXPECT_NE(raised()[0].text.find("FileVersion"), std::string::npos) << raisedText();
    // With no version to name, the message shows a question mark in place of the name.
    EXPECT_NE(raised()[1].text.find("?"), std::string::npos) << raisedText();
    EXPECT_EQ(traceSince(before), "");
    EXPECT_EQ(linksOf(version), "");
}

// The derived version takes the place of the working one, which is frozen by the derivation
// and, still used by an active reference, stays frozen; unused, it is put away.
TEST_F(SystemVersionFileTest, DerivingTheSelectedWorkingVersionSelectsTheNewOneInItsPlace) {
    const FileVersion referred = versionOf("a");
    const FileVersion unused = versionOf("b");
    // The reference comes from a system version with status 1, so this version is still in use
    // after the derivation. The other one has no such user.
    referTo(referred, 2, otherSystemVersion(1));
    writeWorkingFile(unused);
    for (const FileVersion& each : {referred, unused}) link(version, each);
    FileVersion derived;
    FileVersion successor;
    ASSERT_EQ(inTransaction([&] {
                  derived = proxy->derive(referred, context);
                  successor = proxy->derive(unused, context);
                  return derived.isNull() || successor.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    // baseVersion answers a general version handle, so the file version's pointer is converted to
    // that base before the addresses are compared.
    EXPECT_EQ(derived.get()->baseVersion().get(), static_cast<Version_proxy*>(referred.get()));
    // Both old links are gone and each new version is linked with status 1, in the order of the
    // derivations.
    EXPECT_EQ(linksOf(version), linkLine(derived, 1) + linkLine(successor, 1));
    EXPECT_EQ(stored("c_status, c_comments", "filev3", referred), "2|Frozen for derivation\n");
    EXPECT_EQ(stored("c_status", "filev3", unused), "3\n");
    EXPECT_EQ(stored("c_status", "filev3", derived), "1\n");
}

// Status 4 marks the reused copy. The four operations refuse it with different messages: derive
// and deselect share the cause 112242, copy gives 112304, and remove raises 112248 alone. The link
// must come through unchanged.
TEST_F(SystemVersionFileTest, AReusedCopyIsNeitherDerivedCopiedDeselectedNorRemoved) {
    const FileVersion reused = versionOf("a", 4);
    link(version, reused);
    EXPECT_TRUE(proxy->derive(reused, context).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112242 1210", "112137 1211"})) << raisedText();
    EXPECT_NE(raised().front().text.find("marked"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(proxy->copy(reused, context).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112304 1250", "112132 1251"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(proxy->deselect(reused), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112242 1350", "112139 1351"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(proxy->remove(reused), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112248 1405"}) << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(reused, 1));
}

// A frozen version of an own file is selected itself; a working one gives its contents to
// this version's version of its file.
TEST_F(SystemVersionFileTest, CopyingInSelectsAnOwnFrozenVersionAndCopiesAWorkingOne) {
    const FileVersion frozen = versionOf("a", 2);
    // The same handle comes back, so no new version was made; the link checked at the end shows it
    // was selected with status 1.
    EXPECT_EQ(proxy->copy(frozen, ConfigVersion()), frozen) << raisedText();
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    const FileVersion working = versionOf("b");
    link(other, working);
    // A property serves as a marker: finding it on the new version shows that copying carries
    // properties over.
    ASSERT_EQ(working.get()->setProperty(String("colour"), String("red")), 0) << raisedText();
    FileVersion copied;
    ASSERT_EQ(inTransaction([&] {
                  copied = proxy->copy(working, ConfigVersion());
                  return copied.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_NE(copied, working);
    EXPECT_EQ(copied.get()->file(), working.get()->file());
    EXPECT_EQ(copied.get()->getPropertyValue(String("colour")), String("red"));
    EXPECT_EQ(linksOf(version), linkLine(frozen, 1) + linkLine(copied, 1));
    // The source stays selected where it was; copying in does not move it.
    EXPECT_EQ(linksOf(other), linkLine(working, 1));
}

TEST_F(SystemVersionFileTest, DeselectingPutsAVersionToRestOnlyWhenNoActiveVersionLinksIt) {
    const FileVersion referred = versionOf("a");
    const FileVersion shared = versionOf("b", 2);
    const OBID active = otherSystemVersion(1);
    // This working version is referred to by an active system version, so deselecting freezes it
    // with a comment instead of putting it to rest. The shared one is frozen already and keeps its
    // status because the active version links it.
    referTo(referred, 2, active);
    linkRow(active, shared);
    for (const FileVersion& each : {referred, shared}) link(version, each);
    // The second deselect runs only if the first succeeded, and a failure of either gives -1.
    EXPECT_EQ(inTransaction([&] { return proxy->deselect(referred) == 0 && proxy->deselect(shared) == 0 ? 0 : -1; }), 0)
        << raisedText();
    EXPECT_EQ(linksOf(version), "");
    EXPECT_EQ(stored("c_status, c_comments", "filev3", referred), "2|Frozen for deactivation\n");
    EXPECT_EQ(stored("c_status", "filev3", shared), "2\n");
    // Deselecting again fails because the link is already gone; it is not treated as a success
    // with nothing to do.
    EXPECT_EQ(inTransaction([&] { return proxy->deselect(shared); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 1505", "112139 1510"})) << raisedText();
}

TEST_F(SystemVersionFileTest, AVersionOthersUseIsNotRemoved) {
    const SystemVersion other = newSystemVersion(1, SystemVersion(), "2");
    const FileVersion shared = versionOf("a", 2);
    link(version, shared);
    link(other, shared);
    EXPECT_EQ(inTransaction([&] { return proxy->remove(shared); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112182 1565", "112157 1570"})) << raisedText();
    // The message carries a 2, matching the two system versions that link the file version.
    EXPECT_NE(raised().front().text.find(" 2 "), std::string::npos) << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(shared, 1));
    EXPECT_EQ(stored("c_status", "filev3", shared), "2\n");

    ExceptionHandler::instance().clear();
    // Only the stored successor matters, so the returned handle is dropped. The version now has
    // two reasons against removal, and 112209 comes up instead of 112182: the check for a derived
    // version runs before the one for other users.
    laterVersion(shared);
    EXPECT_EQ(inTransaction([&] { return proxy->remove(shared); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112209 1550", "112157 1551"})) << raisedText();
}

// Status 3 and a single link: nothing stands in the way, so both the link and the row in filev3
// must be gone.
TEST_F(SystemVersionFileTest, AVersionOnlyThisVersionLinksIsRemovedWithItsLink) {
    const FileVersion own = versionOf("a", 3);
    link(version, own);
    EXPECT_EQ(inTransaction([&] { return proxy->remove(own); }), 0) << raisedText();
    EXPECT_EQ(linksOf(version), "");
    EXPECT_EQ(stored("c_id", "filev3", own), "");
}

// Its row gone, the version is named by the message without module and line.
TEST_F(SystemVersionFileTest, AVersionWhoseRowCannotBeReadIsNotRemoved) {
    const FileVersion gone = versionOf("a", 2);
    run("DELETE FROM filev3 WHERE c_id = '" + idText(gone) + "'");
    run("COMMIT WORK");
    // The handle still holds what it read earlier; clearing it forces a new read, which then finds
    // no row.
    gone.get()->clearCache();
    EXPECT_EQ(proxy->remove(gone), -1);
    // Stops the test when no message was raised, as back() on an empty vector would be undefined.
    ASSERT_FALSE(raisedLines().empty());
    EXPECT_EQ(raisedLines().back(), "112155 0") << raisedText();
    EXPECT_EQ(raised().back().text.find("systemv"), std::string::npos) << raisedText();
}

// A working version's link follows a version derived from the one it links; a frozen
// version keeps its links.
TEST_F(SystemVersionFileTest, AWorkingVersionsLinkFollowsADerivedVersion) {
    const FileVersion before = versionOf("a", 2);
    link(version, before);
    const FileVersion after = laterVersion(before);
    // followVersion takes a general version, hence the conversion from the file version.
    const Version successor(static_cast<Version_proxy*>(after.get()));
    EXPECT_EQ(inTransaction([&] { return proxy->followVersion(successor, static_cast<LinkObject::LinkStatus>(1)); }), 0)
        << raisedText();
    EXPECT_EQ(linksOf(version), linkLine(after, 1));
    EXPECT_EQ(stored("c_status", "filev3", before), "2\n");
    // A configuration version is a version too, but not one a file link can follow, so the call
    // fails.
    EXPECT_EQ(proxy->followVersion(Version(static_cast<Version_proxy*>(context.get())),
                                   static_cast<LinkObject::LinkStatus>(1)),
              -1);
    setStoredStatus("filev3", after, 2);
    const FileVersion later = laterVersion(after);
    setStoredStatus("systemv3", version, 2);
    // The system version is frozen by now. The call still answers 0, so keeping the old link
    // counts as success, and the link stays on the version followed before.
    EXPECT_EQ(proxy->followVersion(Version(static_cast<Version_proxy*>(later.get())),
                                   static_cast<LinkObject::LinkStatus>(1)),
              0);
    EXPECT_EQ(linksOf(version), linkLine(after, 1));
}

}  // namespace
}  // namespace system_version_file_versions_test
}  // namespace systemversiontest
