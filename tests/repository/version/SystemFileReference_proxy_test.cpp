// System file references: the columns of their table, new fixed and selected references and
// their creation between systems of the right types only, full names, the referred version,
// the status changes with their refusals leaving object and row as stored, redirecting to
// another file, the reference queries, the linking query, a dumped table read back and a nil
// mandatory reference.
#include "SystemContentFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <functional>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_file_reference_proxy_test {
namespace {

using Reference = SystemFileReference_proxy;

// Follows references that reach a file version in one of two ways: selected (status 1) through a
// context, or fixed (status 2) with the version stored. A test changes a reference and compares
// two pictures in one text form, referenceRows() for the table and held() for the object, so that
// the two cannot part unseen. The outcome hangs on switches of documentVersionProxy (context,
// changeable, refused) that the tests set directly and that stay set until put back. reread()
// makes the object forget its values, and the next accessor then fetches the row.
class SystemFileReferenceTest : public SystemContentTest {
protected:
    // A new selected reference of the document version to referred (no configuration
    // version), created.
    SystemFileReference selected(const File& referred, const char* name = "r") {
        // The empty ConfigVersion leaves c_configv nil, so the version is sought through whatever
        // context the document version has at the time of asking.
        const SystemFileReference made(
            new Reference(String(name), String("t"), documentVersion, ConfigVersion(), referred));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }
    // A new fixed reference to version, created.
    SystemFileReference fixed(const FileVersion& version, const char* name = "f") {
        // otherContext is stored along with the version but does not decide it: a reference fixed
        // to firstVersion answers firstVersion, although otherContext selects secondVersion.
        const SystemFileReference made(
            new Reference(String(name), String("t"), documentVersion, otherContext, version));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // "status|configuration version|file|file version" per stored reference row.
    std::string referenceRows() { return rows("c_status, c_configv, c_reffile, c_reffilev", "sysfiref3"); }
    // Null handles are allowed and must come out as a nil column does in rows(). referenceRow(1,
    // ConfigVersion(), file, FileVersion()) is thus the row of a new selected reference.
    std::string referenceRow(int status, const ConfigVersion& configVersion, const File& referred,
                             const FileVersion& version) {
        return std::to_string(status) + "|" + idText(configVersion) + "|" + idText(referred) + "|" +
               idText(version) + "\n";
    }
    // The values the object holds, in the same form.
    std::string held(const SystemFileReference& reference) {
        Reference* r = reference.get();
        // A selected reference answers the version its context picks, which is not stored. Asked
        // without this condition, selected(file) would give firstVersion here while its row has a
        // nil c_reffilev, and the two texts could never match.
        const FileVersion version = r->status() == Reference::kFixed ? r->referredFileVersion() : FileVersion();
        return referenceRow(r->status(), r->configVersion(), r->referredFile(), version);
    }

    // The reference read afresh from its row.
    static void reread(const SystemFileReference& reference) { reference.get()->clearCache(); }
};

TEST(SystemFileReferenceColumns, TheControlledColumnsThenNameTypeSystemVersionStatusAndTheThreeReferences) {
    // Of the three references at the end, c_configv and c_reffilev may be nil, as in a selected
    // reference without a context; c_reffile may not, and a row without it ends the process.
    EXPECT_EQ(layout(&Reference::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_name 5", "c_type 5", "c_systemv 1", "c_status 10",
                                        "c_configv 1", "c_reffile 1", "c_reffilev 1"}));
    EXPECT_STREQ(Reference::tableBaseName(), "sysfiref");
}

TEST_F(SystemFileReferenceTest, ANewReferenceIsFixedFromAFileVersionOrSelectedFromAFile) {
    const SystemFileReference made(
        new Reference(String("spec"), String("doc"), documentVersion, otherContext, secondVersion));
    Reference* r = made.get();
    EXPECT_STREQ(r->id().className.chars(), "SystemFileReference");
    EXPECT_EQ(r->id().extra, kTableId);
    EXPECT_EQ(r->tableName(), String("sysfiref3"));
    EXPECT_EQ(r->status(), Reference::kFixed);
    // Derived from secondVersion, since the constructor was given no file.
    EXPECT_EQ(r->referredFile(), file);
    EXPECT_EQ(r->referredFileVersion(), secondVersion);
    EXPECT_EQ(r->referredFileSystem(), fileSystem);
    EXPECT_EQ(r->system(), system);
    EXPECT_EQ(r->project(), project);
    EXPECT_EQ(r->corporate(), corp);
    EXPECT_EQ(r->securityLevel(), level);
    // The answers above come from the object in memory; no row exists until create().
    EXPECT_EQ(referenceRows(), "");
    ASSERT_EQ(r->create(), 0) << raisedText();
    EXPECT_EQ(rows("c_name, c_type, c_systemv", "sysfiref3"), "spec|doc|" + idText(documentVersion) + "\n");
    // The 2 is the fixed status, and the configuration version is stored just as it was passed.
    EXPECT_EQ(referenceRows(), referenceRow(2, otherContext, file, secondVersion));

    const SystemFileReference chosen = selected(other);
    EXPECT_EQ(chosen.get()->status(), Reference::kSelected);
    EXPECT_TRUE(chosen.get()->configVersion().isNull());
}

TEST_F(SystemFileReferenceTest, OnlyADocumentSystemVersionRefersToAFileOfAnOrdinarySystem) {
    // Each case spoils one thing: the referring type, the referred type, or only the capital
    // letter in "Document". The types are thus compared exactly.
    struct Case {
        const char* what;
        const char* referringType;
        const char* referredType;
    } cases[] = {{"from a system", "system", "system"}, {"to a document", "document", "document"},
                 {"case differs", "Document", "system"}};
    for (const Case& c : cases) {
        // The handle knows only the base class; the cast reaches the double, whose type can be
        // set.
        dynamic_cast<SystemDouble*>(system.get())->systemType = String(c.referringType);
        fileSystemProxy->systemType = String(c.referredType);
        const SystemFileReference made(new Reference(String("r"), String("t"), documentVersion, context, file));
        // The refusal is a silent one: -1, no message and no row, so a caller learns of it only
        // from the result.
        EXPECT_EQ(made.get()->create(), -1) << c.what;
        EXPECT_TRUE(raised().empty()) << c.what << "\n" << raisedText();
        EXPECT_EQ(referenceRows(), "") << c.what;
    }
}

TEST_F(SystemFileReferenceTest, TheFullNameCarriesTheStatusText) {
    // The place in the array is the status number: 0, 1 and 2 have texts of their own, while 3 and
    // 4 lie past the last status and must give "unknown".
    const char* const texts[] = {"noStatus", "selected", "fixed", "unknown", "unknown"};
    for (int status = 0; status < 5; ++status) {
        FullName expected(112059);
        // The order of the arguments belongs to the message: system version, file, the file's
        // system, then the status text.
        expected << objectHandle(documentVersion.get()) << objectHandle(file.get()) << objectHandle(fileSystem.get())
                 << texts[status];
        EXPECT_EQ(Reference::fullName(documentVersion, file, status).text(), expected.text()) << status;
        EXPECT_STREQ(Reference::statusText(status), texts[status]);
    }
    const SystemFileReference made = selected(file);
    // Written straight into the table, to show that a number outside the known ones is taken over
    // as read and named "unknown" and does not make the loading fail.
    run("UPDATE sysfiref3 SET c_status = 3");
    run("COMMIT WORK");
    reread(made);
    EXPECT_EQ(made.get()->fullName(), Reference::fullName(documentVersion, file, 3).text());
    EXPECT_NE(std::string(made.get()->fullName().chars()).find("unknown"), std::string::npos);
}

TEST_F(SystemFileReferenceTest, AFixedReferenceKeepsItsVersionASelectedOneFollowsItsContext) {
    EXPECT_EQ(fixed(secondVersion).get()->referredFileVersion(), secondVersion);
    // No stored configuration version: the system version's current context.
    const SystemFileReference r = selected(file);
    EXPECT_EQ(r.get()->referredFileVersion(), firstVersion);
    // No commit and no rereading in between: the context is asked at each call, so the same object
    // answers firstVersion, then secondVersion, then a null version as the context changes.
    documentVersionProxy->context = otherContext;
    EXPECT_EQ(r.get()->referredFileVersion(), secondVersion);
    documentVersionProxy->context = ConfigVersion();
    EXPECT_TRUE(r.get()->referredFileVersion().isNull());
    // A stored one wins over the system version's.
    const SystemFileReference stored(new Reference(String("s"), String("t"), documentVersion, context, file));
    documentVersionProxy->context = otherContext;
    // The stored context picks firstVersion, whereas the document version's otherContext would
    // have given secondVersion.
    EXPECT_EQ(stored.get()->referredFileVersion(), firstVersion);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemFileReferenceTest, MakingASelectedReferenceSelectedSendsNothingAndChecksNoRight) {
    const SystemFileReference r = selected(file);
    // The owner loses the right to change the state, and the next line closes the system version.
    // Either would refuse a real change, so the 0 below shows that neither was asked.
    insertRight(Controlled(static_cast<Controlled_proxy*>(r.get())), "owner", 0, 0x200);
    documentVersionProxy->changeable = 0;
    run("COMMIT WORK");
    reread(r);
    // Also fetches the object. Without this the read would fall into the measured part of the
    // trace and the comparison with "" would fail.
    EXPECT_EQ(r.get()->status(), Reference::kSelected);
    const std::size_t before = trace().size();
    EXPECT_EQ(r.get()->makeSelected(), 0);
    EXPECT_EQ(traceSince(before), "");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemFileReferenceTest, FixingTakesTheVersionOfTheCurrentContextAndSelectingDropsIt) {
    const SystemFileReference r = selected(file);
    // Without an argument the version is the one the current context selects. That context is
    // stored with it: c_configv was nil before and names context afterwards.
    ASSERT_EQ(r.get()->makeFixed(), 0) << raisedText();
    EXPECT_EQ(referenceRows(), referenceRow(2, context, file, firstVersion));
    // Fixed already: nothing more.
    documentVersionProxy->context = otherContext;
    // Looking again would now find secondVersion through otherContext. A reference already fixed
    // answers 0 and keeps what it has.
    EXPECT_EQ(r.get()->makeFixed(), 0);
    EXPECT_EQ(referenceRows(), referenceRow(2, context, file, firstVersion));
    // Another version of the file replaces the fixed one.
    ASSERT_EQ(r.get()->makeFixed(secondVersion), 0) << raisedText();
    // Naming a version does replace a fixed one, and c_configv moves with it to the document
    // version's context of the moment, otherContext.
    EXPECT_EQ(referenceRows(), referenceRow(2, otherContext, file, secondVersion));
    ASSERT_EQ(r.get()->makeSelected(), 0) << raisedText();
    // Only the version is dropped. c_configv keeps otherContext, so the reference follows that
    // context from now on and not the one the system version has.
    EXPECT_EQ(referenceRows(), referenceRow(1, otherContext, file, FileVersion()));
    reread(r);
    // After the rereading these values come from the row, so what was stored is checked and not
    // what was left in memory.
    EXPECT_EQ(held(r), referenceRow(1, otherContext, file, FileVersion()));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Each refusal leaves the object as stored and the row unchanged.
TEST_F(SystemFileReferenceTest, ARefusedStatusChangeLeavesObjectAndRowAsStored) {
    // A case sets up one obstacle, makes one call and lists the messages in full and in order. The
    // first two fail over the version itself and raise a single message. In the other three a
    // right or the system version refuses, and its message is followed by 112124.
    struct Case {
        const char* what;
        std::function<void(const SystemFileReference&)> prepare;
        std::function<int(Reference*)> change;
        std::vector<std::string> lines;
    } cases[] = {
        {"a version of another file", [](const SystemFileReference&) {},
         [this](Reference* r) { return r->makeFixed(otherVersion); }, {"112204 336"}},
        {"no version in the current context",
         [this](const SystemFileReference&) { documentVersionProxy->context = ConfigVersion(new ContextD()); },
         [](Reference* r) { return r->makeFixed(); }, {"112205 328"}},
        {"the change-of-state right prohibited",
         [this](const SystemFileReference& r) {
             // The prohibition is attached to this one reference and to role A, and the client is
             // then left with A alone.
             insertRight(Controlled(static_cast<Controlled_proxy*>(r.get())), "A", 0, 0x200);
             client.clear();
             client.hold(level, role("A"));
         },
         [](Reference* r) { return r->makeFixed(); }, {"112105 492", "112124 315"}},
        {"a system version that may not change",
         [this](const SystemFileReference&) { documentVersionProxy->changeable = 0; },
         [](Reference* r) { return r->makeFixed(); }, {"112185 275", "112124 315"}},
        {"the modify right on the system version refused",
         [this](const SystemFileReference&) { documentVersionProxy->refused = 0x10; },
         [this](Reference* r) { return r->makeFixed(secondVersion); }, {"112105 1", "112124 315"}},
    };
    for (const Case& c : cases) {
        const SystemFileReference r = selected(file);
        // Taken before the preparation, so the comparison at the end covers the whole of the case.
        const std::string stored = referenceRows();
        c.prepare(r);
        // Settles what the preparation wrote and forgets the object, so the change starts from the
        // stored state and meets the new conditions.
        run("COMMIT WORK");
        reread(r);
        EXPECT_EQ(c.change(r.get()), -1) << c.what;
        EXPECT_EQ(raisedLines(), c.lines) << c.what << "\n" << raisedText();
        ExceptionHandler::instance().clear();
        // The -1 alone would not show a change left half made in memory; the object must again be
        // selected, with neither context nor version.
        EXPECT_EQ(held(r), referenceRow(1, ConfigVersion(), file, FileVersion())) << c.what;
        EXPECT_EQ(referenceRows(), stored) << c.what;
        // The cases share the double, the client and the tables. Whatever one of them altered is
        // put back and its rows are deleted, or the next case would meet two obstacles at once and
        // find more than its own row.
        documentVersionProxy->context = context;
        documentVersionProxy->changeable = 1;
        documentVersionProxy->refused = 0;
        client.clear();
        client.hold(level, role("owner"));
        run("DELETE FROM sysfiref3");
        run("DELETE FROM roleright3");
    }
}

// The failed update puts every value back, so a later store writes nothing of it.
TEST_F(SystemFileReferenceTest, AFailedStatusUpdatePutsTheOldValuesBack) {
    const SystemFileReference r = selected(file);
    // Only updates are refused from here on. The checks of version and rights still pass, so the
    // failure comes at the last step, when the object already carries its new values.
    refuseUpdates("sysfiref3");
    {
        // In the caller's level the object is not read again before the level ends.
        TransactionOnLevel caller;
        ASSERT_EQ(caller.begin(), 0) << raisedText();
        EXPECT_EQ(r.get()->makeFixed(), -1);
        // Only the last line is compared, since what the database itself reports before it is not
        // the point here.
        EXPECT_EQ(raisedLines().back(), "112124 321") << raisedText();
        // Still present, so the values checked next are those put back in memory and not a fresh
        // copy of the row.
        EXPECT_EQ(r.get()->stateWord(), ORB_proxy::kPresent);
        EXPECT_EQ(held(r), referenceRow(1, ConfigVersion(), file, FileVersion()));
        // The old status counts again as well: the reference follows the context and no longer a
        // version it was briefly fixed to.
        EXPECT_TRUE(r.get()->referredFileVersion() == firstVersion);
    }
    ExceptionHandler::instance().clear();
    EXPECT_EQ(referenceRows(), referenceRow(1, ConfigVersion(), file, FileVersion()));
}

TEST_F(SystemFileReferenceTest, RedirectingChangesOnlyTheReferredFile) {
    const SystemFileReference r = fixed(secondVersion);
    ASSERT_EQ(r.get()->setReferredFile(other), 0) << raisedText();
    // Against the row fixed() stored only the third value differs; the status, otherContext and
    // secondVersion are as before.
    EXPECT_EQ(referenceRows(), referenceRow(2, otherContext, other, secondVersion));
    EXPECT_EQ(r.get()->status(), Reference::kFixed);
}

TEST_F(SystemFileReferenceTest, RedirectingToANullFileOrWithoutTheRightWritesNothing) {
    const SystemFileReference r = selected(file);
    const std::string stored = referenceRows();
    const std::size_t before = trace().size();
    EXPECT_EQ(r.get()->setReferredFile(File()), -1);
    // The cause first, then the message of the failed redirection.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112124 352"})) << raisedText();
    EXPECT_NE(raised().at(0).text.find("File no longer exists"), std::string::npos) << raisedText();
    // The null file is caught before anything is sent to the database.
    EXPECT_EQ(traceSince(before), "");
    ExceptionHandler::instance().clear();

    documentVersionProxy->changeable = 0;
    EXPECT_EQ(r.get()->setReferredFile(other), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112185 275", "112124 352"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(r.get()->referredFile(), file);

    // Opened again, so that the refused update is the only thing left that can fail.
    documentVersionProxy->changeable = 1;
    refuseUpdates("sysfiref3");
    EXPECT_EQ(r.get()->setReferredFile(other), -1);
    // Both failures end in 112124, but a refusal before the update gives 352 and a failed update
    // 359, which shows that this call got as far as the update.
    EXPECT_EQ(raisedLines().back(), "112124 359") << raisedText();
    ExceptionHandler::instance().clear();
    // The object had to put the old file back after the failure, as it does with a failed change
    // of status.
    EXPECT_EQ(r.get()->referredFile(), file);
    // Checked once for the three attempts together: none of them has touched the row.
    EXPECT_EQ(referenceRows(), stored);
}

TEST_F(SystemFileReferenceTest, TheQueriesFindTheSelectedReferencesToAFileAndTheFixedOnesToAVersion) {
    const SystemFileReference first = selected(file, "one");
    const SystemFileReference second = selected(file, "two");
    // This one and "three" are there to be left out: it refers to the same file but is fixed, and
    // "three" is selected but refers to another file. A query that dropped either condition would
    // find one too many.
    const SystemFileReference fixedOne = fixed(firstVersion);
    selected(other, "three");
    const std::size_t before = trace().size();
    const ORB_Sequence<SystemFileReference> found = Reference::selectedReferences(file);
    // ASSERT, because the elements are read right after it and must exist.
    ASSERT_EQ(found.length, 2);
    EXPECT_EQ(found[0], first);
    EXPECT_EQ(found[1], second);
    // The double blanks belong to the statement as it is sent; the piece is compared letter by
    // letter.
    EXPECT_NE(traceSince(before).find("c_reffile =  '" + idText(file) + "' and c_status =  1"), std::string::npos)
        << traceSince(before);
    const ORB_Sequence<SystemFileReference> fixedFound = Reference::fixedReferences(firstVersion);
    ASSERT_EQ(fixedFound.length, 1);
    EXPECT_EQ(fixedFound[0], fixedOne);
    // The trace still starts before the first query, but c_reffilev with status 2 occurs only in
    // the second.
    EXPECT_NE(traceSince(before).find("c_reffilev =  '" + idText(firstVersion) + "' and c_status =  2"),
              std::string::npos);
    EXPECT_EQ(Reference::countSelectedReferences(file), 2);
    EXPECT_EQ(Reference::countSelectedReferences(other), 1);
    EXPECT_EQ(Reference::countFixedReferences(firstVersion), 1);
    // Unreferenced: none, without a message.
    EXPECT_EQ(Reference::countFixedReferences(secondVersion), 0);
    // No match is an ordinary empty answer. That is the difference from a failed query, which
    // gives the same length but raises a message.
    EXPECT_EQ(Reference::fixedReferences(otherVersion).length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemFileReferenceTest, AFailedQueryNamesWhatItLookedFor) {
    selected(file);
    // Without the table the four queries fail in the database, not for want of matches.
    run("DROP TABLE sysfiref3");
    run("COMMIT WORK");
    // Nests three messages as the code does: the object's name within the subject, and that within
    // 112159. The subject is 112298 for the lists and 112296 for the counts; the object is 112087
    // for a file and 112088 for a file version.
    const auto text = [](int subject, int object) {
        FullName what(subject);
        what << FullName(object).text();
        return std::string((FullName(112159) << what.text()).text().chars());
    };
    struct Case {
        std::function<int()> query;
        std::string text;
        std::string line;
    } cases[] = {
        {[this] { return Reference::selectedReferences(file).length; }, text(112298, 112087), "112159 410"},
        {[this] { return Reference::fixedReferences(firstVersion).length; }, text(112298, 112088), "112159 411"},
        {[this] { return Reference::countSelectedReferences(file); }, text(112296, 112087), "112159 412"},
        {[this] { return Reference::countFixedReferences(firstVersion); }, text(112296, 112088), "112159 413"},
    };
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        // A failure gives 0 just as an empty result does, so a caller who must tell them apart has
        // to look at the messages raised.
        EXPECT_EQ(c.query(), 0) << c.line;
        ASSERT_FALSE(raised().empty()) << c.line;
        EXPECT_EQ(raisedLines().back(), c.line) << raisedText();
        // Compared only up to the first " (", so what stands in parentheses is left open. If there
        // is none, find() answers npos and substr() takes the whole text.
        EXPECT_NE(raised().back().text.find(c.text.substr(0, c.text.find(" ("))), std::string::npos)
            << c.text << "\n" << raisedText();
    }
}

// The reference is linked in a context when a phase version of it holds a system version
// with a link to the referred file.
TEST_F(SystemFileReferenceTest, IsLinkedInAsksTheContextsPhaseVersionsSystemVersions) {
    const SystemFileReference r = selected(file);
    // These two exist only as identifiers. The query joins link rows by their columns, so neither
    // needs an object or a row of its own.
    const OBID phaseVersion = newId("PhaseVersion");
    const OBID holding = newId("SystemVersion");
    // First step of the chain: context holds phaseVersion.
    run(testsupport::DescribedRow(&ConfigPhaseLink_proxy::describeColumns)
            .set("c_id", newId("ConfigPhaseLink"))
            .set("c_status", 1)
            .set("c_configv", handleId(context))
            .set("c_phase", newId("Phase"))
            .set("c_phasev", phaseVersion)
            .insert("cnfphlink3"));
    // Second step: phaseVersion, the identifier shared with the row above, holds the system
    // version holding.
    run(testsupport::DescribedRow(&PhaseSystemLink_proxy::describeColumns)
            .set("c_id", newId("PhaseSystemLink"))
            .set("c_status", 1)
            .set("c_phasev", phaseVersion)
            .set("c_system", handleId(fileSystem))
            .set("c_systemv", holding)
            .insert("phsyslink3"));
    // Last step: holding links the file. It is not the document version that owns the reference,
    // so the answer depends on what the context contains and not on who refers.
    run(testsupport::DescribedRow(&SystemFileLink_proxy::describeColumns)
            .set("c_id", newId("SystemFileLink"))
            .set("c_status", 1)
            .set("c_systemv", holding)
            .set("c_file", handleId(file))
            .set("c_filev", handleId(firstVersion))
            .insert("sysfilink3"));
    run("COMMIT WORK");
    const std::size_t before = trace().size();
    // 0 means linked and -1 not linked. The -1 for otherContext is a plain answer, for no message
    // is raised.
    EXPECT_EQ(r.get()->isLinkedIn(context), 0);
    EXPECT_EQ(r.get()->isLinkedIn(otherContext), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const std::string sent = traceSince(before);
    // One piece for each step of the chain, from the file back to the context. Leaving out a join
    // would link the reference in contexts that have nothing to do with the file.
    for (const std::string& piece :
         {std::string("v_systemfilelink.c_file    =  '") + idText(file) + "'",
          std::string("and  v_systemfilelink.c_systemv = v_phasesystemlink.c_systemv"),
          std::string("and v_phasesystemlink.c_phasev  = v_configphaselink.c_phasev"),
          std::string("and v_configphaselink.c_configv =  '") + idText(context) + "'"}) {
        EXPECT_NE(sent.find(piece), std::string::npos) << piece << "\n" << sent;
    }
    // Here the chain from the context is whole up to holding, but no link row names other, so it
    // breaks at the last step and not at the first as with otherContext.
    const SystemFileReference unlinked = selected(other, "u");
    EXPECT_EQ(unlinked.get()->isLinkedIn(context), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemFileReferenceTest, ADumpedTableRestoresUnchangedAndReadsBackThroughFromRow) {
    const OBID dumped[] = {newId("SystemFileReference"), newId("SystemFileReference")};
    dumpwriter::DumpFile dump;
    // Sets only what a selected reference without a context needs; c_hasacl, c_configv and
    // c_reffilev stay unset and must survive the restoring that way.
    dump.record(testsupport::DescribedRow(&SystemFileReference_proxy::describeColumns)
                    .set("c_id", dumped[0])
                    .set("c_name", "spec")
                    .set("c_type", "doc")
                    .set("c_systemv", documentVersion.get()->id())
                    .set("c_status", 1)
                    .set("c_reffile", file.get()->id())
                    .dumpRecord());
    // The counterpart, with each of the nine columns set, so that between them the records cover
    // empty and filled values.
    dump.record(testsupport::DescribedRow(&SystemFileReference_proxy::describeColumns)
                    .set("c_id", dumped[1])
                    .set("c_hasacl", 1)
                    .set("c_name", "plan")
                    .set("c_type", "doc")
                    .set("c_systemv", documentVersion.get()->id())
                    .set("c_status", 2)
                    .set("c_configv", context.get()->id())
                    .set("c_reffile", other.get()->id())
                    .set("c_reffilev", otherVersion.get()->id())
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("sysfiref3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Kept outside the block so that it can be checked once the transaction has ended.
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<Reference> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table sysfiref3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(referenceRows(), referenceRow(1, ConfigVersion(), file, FileVersion()) +
                                   referenceRow(2, context, other, otherVersion));
    // Read back through the queries rather than a select of the test's own. Only the first record
    // matches, since the second is fixed and refers to other.
    const ORB_Sequence<SystemFileReference> read = Reference::selectedReferences(file);
    ASSERT_EQ(read.length, 1) << raisedText();
    EXPECT_EQ(read[0].get()->id().compare(dumped[0]), 0);
    EXPECT_EQ(read[0].get()->name(), String("spec"));
    EXPECT_EQ(read[0].get()->type(), String("doc"));
    EXPECT_EQ(read[0].get()->systemVersion(), documentVersion);
    const ORB_Sequence<SystemFileReference> fixedRead = Reference::fixedReferences(otherVersion);
    ASSERT_EQ(fixedRead.length, 1) << raisedText();
    // Compares the values the object took from the row with the form of the row itself, context
    // and version included.
    EXPECT_EQ(held(fixedRead[0]), referenceRow(2, context, other, otherVersion));
    EXPECT_EQ(*Reference::nameKey(fixedRead[0]), String("plan"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemFileReferenceTest, ClearingTheCacheKeepsNameAndType) {
    const SystemFileReference r = selected(file, "kept");
    r.get()->clearCache();
    EXPECT_EQ(r.get()->stateWord(), ORB_proxy::kNotFetched);
    // Asked through the key, since name() would fetch the object again and bring back a value the
    // clearing had lost.
    EXPECT_EQ(Reference::nameKey(r)->value(), String("kept"));
    EXPECT_EQ(Reference::typeKey(r)->value(), String("t"));
}

TEST_F(SystemFileReferenceTest, ANilReferredFileInAStoredRowEndsTheProcess) {
    const OBID id = newId("SystemFileReference");
    // c_reffile is left out and so is nil. c_configv and c_reffilev are nil too, but they may be,
    // so the message has to name c_reffile.
    run(testsupport::DescribedRow(&SystemFileReference_proxy::describeColumns)
            .set("c_id", id)
            .set("c_name", "n")
            .set("c_type", "t")
            .set("c_systemv", handleId(documentVersion))
            .set("c_status", 1)
            .insert("sysfiref3"));
    const SystemFileReference r(id);
    // The status itself is sound; the first accessor reads the whole row and stops at the nil
    // file.
    EXPECT_DEATH(r.get()->status(), "FATAL \\[110028\\]: .*'c_reffile'");
}

TEST_F(SystemFileReferenceTest, AReferenceThatCannotBeLoadedRefusesEveryChangeAndAnswersEmptyValues) {
    const SystemFileReference gone(newId("SystemFileReference"));
    // A reference already selected would answer 0 here. Without a row its status is not known, so
    // even this call is refused.
    EXPECT_EQ(gone.get()->makeSelected(), -1);
    EXPECT_EQ(gone.get()->makeFixed(), -1);
    EXPECT_EQ(gone.get()->makeFixed(firstVersion), -1);
    // 0 is the number statusText() calls "noStatus", distinct from both selected and fixed.
    EXPECT_EQ(gone.get()->status(), 0);
    EXPECT_EQ(gone.get()->name(), String(""));
    EXPECT_EQ(gone.get()->fullName(), String(""));
    EXPECT_TRUE(gone.get()->referredFile().isNull());
    EXPECT_TRUE(gone.get()->referredFileVersion().isNull());
    // The same -1 as for a file that is not linked, so the result alone does not show that the
    // reference could not be loaded.
    EXPECT_EQ(gone.get()->isLinkedIn(context), -1);
}

}  // namespace
}  // namespace system_file_reference_proxy_test
}  // namespace systemtest
