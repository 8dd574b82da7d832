// The scope of a system version's declarations: import, export and refer over the version's
// own declarations and the definitions in reach (its own, or one the phase version that its
// context selects gives), their refusals, and what each writes.
#include "SystemVersionFixture.h"

#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_scopes_test {
namespace {

enum class Op { Import, Export, Refer };

class SystemVersionScopesTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        version = newSystemVersion();
        proxy = version.get();
        other = newSystemVersion(1, SystemVersion(), "2");
        phaseVersion = new PhaseVersionD();
        phaseProxy->selected[context.get()] = PhaseVersion(phaseVersion);
        proxy->setCurrentContext(context);
    }
    void TearDown() override {
        proxy->clearCache();
        other.get()->clearCache();
        phaseVersion = nullptr;
        proxy = nullptr;
        version = other = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // A declaration row of item in keeper with any scope, as restored rows may hold it.
    WorkItem declaredIn(const SystemVersion& keeper, const Item& item, int scope) {
        const WorkItem made(new WorkItem_proxy(ItemKeeper(static_cast<ItemKeeper_proxy*>(keeper.get())), item,
                                               static_cast<Item::Scope>(scope)));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        return made;
    }
    // A definition of item held by the other version that the phase version gives.
    WorkItem definedElsewhere(const Item& item) {
        const WorkItem made = declaredIn(other, item, Item::PhaseScope);
        phaseVersion->define(item, made);
        return made;
    }
    int apply(Op op, const Item& item, int restricted = 0) {
        ExceptionHandler::instance().clear();
        return inTransaction([&] {
            switch (op) {
                case Op::Import: return proxy->import(item);
                case Op::Export: return proxy->exportItem(item, restricted);
                case Op::Refer: return proxy->refer(item, restricted);
            }
            return -1;
        });
    }
    // The version's stored declarations of item: "<id> <scope>" each.
    std::vector<std::string> ownRows(const Item& item) {
        std::vector<std::string> found;
        std::string all = rows("c_id || ' ' || c_scope", "wrkitem3 WHERE c_owner = '" + idText(version) +
                                                              "' AND c_item = '" + idText(item) + "'");
        for (std::size_t at = all.find('\n'); at != std::string::npos; at = all.find('\n')) {
            found.push_back(all.substr(0, at));
            all.erase(0, at + 1);
        }
        return found;
    }
    std::string rowOf(const WorkItem& workItem, int scope) { return idText(workItem) + " " + std::to_string(scope); }

    SystemVersion version;
    SystemVersion_proxy* proxy = nullptr;
    SystemVersion other;
    PhaseVersionD* phaseVersion = nullptr;
};

struct ImportCase {
    int own;  // the scope of the version's own declaration, 0 for none
    bool elsewhere;  // the phase version defines the item in the other version
    int result;
    // Whether the own declaration stays (with scope 3); else a new one of scope 3 is the
    // version's only declaration, or nothing changes on refusal.
    bool sameRow;
    const char* refusedScope;
};

// Own none, 1, 2, 3, 4 against no definition and one held elsewhere; an own phase declaration
// is its own definition, whatever the phase version holds.
TEST_F(SystemVersionScopesTest, ImportMakesTheDeclarationSystemLocalAsTheOwnDeclarationAndTheDefinitionInReachSay) {
    const ImportCase cases[] = {
        {0, false, 0, false, ""},      {0, true, 0, false, ""},      {1, false, 0, true, ""},
        {1, true, 0, true, ""},        {2, false, 0, true, ""},      {2, true, 0, false, ""},
        {3, false, -1, true, "system"}, {3, true, -1, true, "system"}, {4, false, -1, true, "file"},
        {4, true, -1, true, "file"},
    };
    int n = 0;
    for (const ImportCase& each : cases) {
        const std::string label = "own " + std::to_string(each.own) + (each.elsewhere ? " elsewhere" : " none");
        const Item item = storedItem(("import" + std::to_string(n++)).c_str());
        const WorkItem own = each.own == 0 ? WorkItem() : declaredIn(version, item, each.own);
        const WorkItem definition = each.elsewhere ? definedElsewhere(item) : WorkItem();
        ASSERT_EQ(apply(Op::Import, item), each.result) << label << raisedText();
        const std::vector<std::string> after = ownRows(item);
        if (each.result != 0) {
            ASSERT_EQ(repositoryLines(), std::vector<std::string>{"112215 1810"}) << label << raisedText();
            EXPECT_NE(raised().back().text.find(std::string(" ") + each.refusedScope + " "), std::string::npos)
                << raisedText();
            EXPECT_EQ(after, std::vector<std::string>{rowOf(own, each.own)}) << label;
            continue;
        }
        EXPECT_TRUE(raisedNumbers().empty()) << label << raisedText();
        ASSERT_EQ(after.size(), 1U) << label;
        if (each.sameRow) {
            EXPECT_EQ(after[0], rowOf(own, 3)) << label;
        } else {
            EXPECT_EQ(after[0].substr(after[0].size() - 2), " 3") << label << after[0];
            if (!own.isNull()) {
                EXPECT_EQ(after[0].find(idText(own)), std::string::npos) << label;
            }
        }
        // The definition elsewhere stays where it is.
        if (each.elsewhere) {
            EXPECT_EQ(stored("c_owner", "wrkitem3", definition), idText(other) + "\n") << label;
        }
    }
}

TEST_F(SystemVersionScopesTest, ASecondImportFindsTheSystemDeclarationAndIsRefused) {
    const Item item = storedItem("twice");
    ASSERT_EQ(apply(Op::Import, item), 0) << raisedText();
    const std::vector<std::string> first = ownRows(item);
    EXPECT_EQ(apply(Op::Import, item), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112215 1810"}) << raisedText();
    EXPECT_NE(raised().back().text.find(idText(version)), std::string::npos) << raisedText();
    EXPECT_EQ(ownRows(item), first);
}

// An imported definition brings its nested declarations along, with the copy's scope.
TEST_F(SystemVersionScopesTest, ImportOfADefinitionElsewhereCopiesItsNestedDeclarations) {
    const Item outer = storedItem("outer");
    const Item inner = storedItem("inner", outer);
    definedElsewhere(outer);
    declaredIn(other, inner, Item::PhaseScope);
    ASSERT_EQ(apply(Op::Import, outer), 0) << raisedText();
    const std::vector<std::string> nested = ownRows(inner);
    ASSERT_EQ(nested.size(), 1U);
    EXPECT_EQ(nested[0].substr(nested[0].size() - 2), " 3") << nested[0];
}

struct ScopeCase {
    Op op;
    int own;
    bool elsewhere;
    int result;
    int after;  // the own declaration's scope afterwards, 0 for none
    const char* line;  // the refusal's "number line", "" for none
};

// Export and refer: the table of the own declaration's scope before, the definition in the
// enclosing scope, and what follows.
TEST_F(SystemVersionScopesTest, ExportAndReferSetTheOwnDeclarationsScopeUnlessRefused) {
    const ScopeCase cases[] = {
        {Op::Export, 0, false, -1, 0, "112232 1830"}, {Op::Export, 1, true, 0, 1, ""},
        {Op::Export, 2, true, 0, 1, ""},              {Op::Export, 3, false, 0, 1, ""},
        {Op::Export, 3, true, -1, 3, "112233 1835"},  {Op::Export, 4, true, 0, 1, ""},
        {Op::Refer, 0, false, 0, 2, ""},              {Op::Refer, 0, true, 0, 2, ""},
        {Op::Refer, 1, false, 0, 2, ""},              {Op::Refer, 2, false, 0, 2, ""},
        {Op::Refer, 3, true, 0, 2, ""},
    };
    int n = 0;
    for (const ScopeCase& each : cases) {
        const std::string label = std::string(each.op == Op::Export ? "export" : "refer") + " own " +
                                  std::to_string(each.own) + (each.elsewhere ? " elsewhere" : "");
        const Item item = storedItem(("scoped" + std::to_string(n++)).c_str());
        const WorkItem own = each.own == 0 ? WorkItem() : declaredIn(version, item, each.own);
        if (each.elsewhere) definedElsewhere(item);
        ASSERT_EQ(apply(each.op, item), each.result) << label << raisedText();
        if (*each.line == 0) {
            EXPECT_TRUE(raisedNumbers().empty()) << label << raisedText();
        } else {
            EXPECT_EQ(repositoryLines(), std::vector<std::string>{each.line}) << label << raisedText();
        }
        const std::vector<std::string> after = ownRows(item);
        if (each.after == 0) {
            EXPECT_TRUE(after.empty()) << label;
        } else if (own.isNull()) {
            ASSERT_EQ(after.size(), 1U) << label;
            EXPECT_EQ(after[0].substr(after[0].size() - 2), " " + std::to_string(each.after)) << label;
        } else {
            EXPECT_EQ(after, std::vector<std::string>{rowOf(own, each.after)}) << label;
        }
    }
}

// The refusal names the keeper of the definition in the enclosing scope.
TEST_F(SystemVersionScopesTest, ExportOfASystemDeclarationThePhaseDefinesNamesTheKeeperOfThatDefinition) {
    const Item item = storedItem("defined");
    declaredIn(version, item, Item::SystemScope);
    definedElsewhere(item);
    ASSERT_EQ(apply(Op::Export, item), -1);
    ASSERT_EQ(repositoryLines(), std::vector<std::string>{"112233 1835"}) << raisedText();
    EXPECT_NE(raised().back().text.find(std::string("in ") + other.get()->fullName().chars() + " already"),
              std::string::npos)
        << raisedText();
}

// Without a phase version selected for the system there is no enclosing definition.
TEST_F(SystemVersionScopesTest, ExportOfASystemDeclarationWithoutAnEnclosingScopeMakesItAPhaseDeclaration) {
    const Item item = storedItem("alone");
    const WorkItem own = declaredIn(version, item, Item::SystemScope);
    definedElsewhere(item);
    phaseProxy->selected.clear();
    ASSERT_EQ(apply(Op::Export, item), 0) << raisedText();
    EXPECT_EQ(ownRows(item), std::vector<std::string>{rowOf(own, 1)});
}

TEST_F(SystemVersionScopesTest, ExportOfAnExportedItemAndReferToAReferenceWriteNothing) {
    const Item exported = storedItem("exported");
    const Item referred = storedItem("referred");
    const WorkItem phase = declaredIn(version, exported, Item::PhaseScope);
    const WorkItem reference = declaredIn(version, referred, Item::PhaseRefScope);
    run("UPDATE wrkitem3 SET c_updatetime = 7");
    run("COMMIT WORK");
    ASSERT_EQ(apply(Op::Export, exported), 0) << raisedText();
    ASSERT_EQ(apply(Op::Refer, referred), 0) << raisedText();
    EXPECT_EQ(stored("c_updatetime || ' ' || c_scope", "wrkitem3", phase), "7 1\n");
    EXPECT_EQ(stored("c_updatetime || ' ' || c_scope", "wrkitem3", reference), "7 2\n");
}

// A system version cannot refer to an item that its own files define: a linked file's item or
// one that qualifies it.
TEST_F(SystemVersionScopesTest, ReferToTheItemOfALinkedDiagramOrItsQualifierIsRefused) {
    const Item diagram = storedItem("diagram");
    const Item package = storedItem("package");
    for (const Item& fileItem : {diagram, storedItem("inner", package)}) {
        const File file(new TestFile(fileSystem, fileItem, FileType("text"), 3,
                                     static_cast<File::FileClass>(File_proxy::kGraphDiagram)));
        ASSERT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
        systemProxy->files.push_back(file);
        link(version, newVersion(file, config));
    }
    for (const Item& item : {diagram, package}) {
        const WorkItem own = declaredIn(version, item, Item::PhaseScope);
        EXPECT_EQ(apply(Op::Refer, item), -1);
        ASSERT_EQ(repositoryLines(), std::vector<std::string>{"112222 1850"}) << raisedText();
        EXPECT_NE(raised().back().text.find(std::string("'") + item.get()->name().chars() + "'"), std::string::npos)
            << raisedText();
        EXPECT_EQ(ownRows(item), std::vector<std::string>{rowOf(own, 1)});
    }
}

struct RefusalCase {
    Op op;
    int restricted;
    bool qualified;
    const char* line;
};

// Restricted export and refer are refused whatever the item; a qualified item is refused by
// each of the three.
TEST_F(SystemVersionScopesTest, RestrictedAndQualifiedRequestsAreRefusedBeforeAnythingChanges) {
    const RefusalCase cases[] = {
        {Op::Export, 1, false, "112226 1820"}, {Op::Export, 1, true, "112226 1820"},
        {Op::Refer, 1, false, "112226 1840"},  {Op::Refer, 1, true, "112226 1840"},
        {Op::Import, 0, true, "112224 1805"},  {Op::Export, 0, true, "112225 1825"},
        {Op::Refer, 0, true, "112228 1845"},
    };
    const Item outer = storedItem("outer");
    const Item inner = storedItem("inner", outer);
    const Item top = storedItem("top");
    declaredIn(version, top, Item::SystemScope);
    for (const RefusalCase& each : cases) {
        const Item& item = each.qualified ? inner : top;
        EXPECT_EQ(apply(each.op, item, each.restricted), -1) << each.line;
        EXPECT_EQ(repositoryLines(), std::vector<std::string>{each.line}) << raisedText();
    }
    EXPECT_EQ(ownRows(top).size(), 1U);
    EXPECT_EQ(ownRows(top)[0].substr(ownRows(top)[0].size() - 2), " 3");
    EXPECT_TRUE(ownRows(inner).empty());
}

// A null item is refused before anything is read; a frozen version by the modify check.
TEST_F(SystemVersionScopesTest, ANullItemAndAFrozenVersionAreRefused) {
    for (Op op : {Op::Import, Op::Export, Op::Refer}) {
        EXPECT_EQ(apply(op, Item()), -1);
        ASSERT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
        EXPECT_NE(raised()[0].text.find("Item"), std::string::npos) << raisedText();
    }
    const Item item = storedItem("frozen");
    setStoredStatus("systemv3", version, 2);
    for (Op op : {Op::Import, Op::Export, Op::Refer}) {
        EXPECT_EQ(apply(op, item), -1);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{112185}) << raisedText();
    }
    EXPECT_TRUE(ownRows(item).empty());
}

}  // namespace
}  // namespace system_version_scopes_test
}  // namespace systemversiontest
