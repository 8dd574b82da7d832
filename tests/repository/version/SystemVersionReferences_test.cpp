// The file references and external links of a system version: creating both kinds of
// reference with their refusals (a name and type taken, a file of another project), copying a
// reference onto one there is or from another project, removing another version's reference
// or link, creating an external link, copying one onto a link there is or into a frozen
// version, and the null handles' closing lines.
#include "SystemVersionFixture.h"

#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"

#include <functional>
#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_references_test {
namespace {

class SystemVersionReferenceTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        documentsProxy = new VersionedSystem(level, project, corp, repoText());
        documentsProxy->systemType = SystemType("document");
        documentsProxy->ownItem = storedItem("D");
        documents = System(documentsProxy);
        first = documentVersion("1");
        second = documentVersion("2");
        target = versionOf("target", 2);
        other = versionOf("other", 2);
    }
    void TearDown() override {
        first = second = SystemVersion();
        target = other = FileVersion();
        documents = System();
        SystemVersionTest::TearDown();
    }

    // A new working version of the document system, created in a committed transaction.
    SystemVersion documentVersion(const char* number) {
        const SystemVersion made(
            new SystemVersion_proxy(documents, SystemVersion(), config, VersionNumber(number), Item::SystemScope));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        return made;
    }
    // The "c_name|c_status|c_reffilev" lines of the references of a system version.
    std::string referencesOf(const SystemVersion& of) {
        return rows("c_name, c_status, c_reffilev", "sysfiref3 WHERE c_systemv = '" + idText(of) + "'");
    }
    std::string pathsOf(const SystemVersion& of) {
        return rows("c_name, c_path", "extlink3 WHERE c_systemv = '" + idText(of) + "'");
    }
    template <class Make>
    SystemFileReference committed(Make make) {
        SystemFileReference made;
        EXPECT_EQ(inTransaction([&] {
                      made = make();
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }
    ExternalLink externalLink(const SystemVersion& of, const char* name, const char* path) {
        const ExternalLink made = of.get()->createExternalLink(String(name), String("doc"), PathName(path));
        EXPECT_FALSE(made.isNull()) << raisedText();
        run("COMMIT WORK");
        return made;
    }

    VersionedSystem* documentsProxy = nullptr;
    System documents;
    SystemVersion first;
    SystemVersion second;
    FileVersion target;
    FileVersion other;
};

// A selected reference of a name and type taken is refused with 112172 first; a fixed one
// with its closing message alone.
TEST_F(SystemVersionReferenceTest, ANameAndTypeTakenRefusesANewReference) {
    const File file = target.get()->file();
    const SystemFileReference made =
        first.get()->createSelectedFileReference(String("spec"), String("t"), file, context);
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(referencesOf(first), "spec|1|0\n");
    EXPECT_TRUE(first.get()->createSelectedFileReference(String("spec"), String("t"), file, context).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112172 1610", "112133 1615"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(first.get()->createFixedFileReference(String("spec"), String("t"), other, context).isNull());
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112133 1615"}) << raisedText();
    EXPECT_EQ(referencesOf(first), "spec|1|0\n");
    EXPECT_EQ(first.get()->findFileReference(String("spec"), String("t")), made);
    const SystemFileReference fixed =
        first.get()->createFixedFileReference(String("spec"), String("u"), other, context);
    ASSERT_FALSE(fixed.isNull()) << raisedText();
    EXPECT_EQ(referencesOf(first), "spec|1|0\nspec|2|" + idText(other) + "\n");
}

TEST_F(SystemVersionReferenceTest, AFileOfAnotherProjectIsNotReferred) {
    auto* foreignProject = new ItemsProject();
    const Project elsewhere(foreignProject);
    const System foreignSystem(new VersionedSystem(level, elsewhere, corp, repoText()));
    const File file(new TestFile(foreignSystem, storedItem("far"), FileType("text"), 3, File::FileClass(2)));
    ASSERT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
    EXPECT_EQ(inTransaction([&] {
                  return first.get()->createSelectedFileReference(String("far"), String("t"), file, context).isNull() ? -1
                                                                                                                  : 0;
              }),
              -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112186 1605", "112133 1615"})) << raisedText();
    EXPECT_EQ(rows("count(*)", "sysfiref3"), "0\n");
}

// A copy onto a name and type there is answers that reference untouched.
TEST_F(SystemVersionReferenceTest, ACopyOntoANameTakenAnswersTheReferenceThere) {
    const SystemFileReference source =
        committed([&] { return first.get()->createFixedFileReference(String("spec"), String("t"), target, context); });
    const SystemFileReference present =
        committed([&] { return second.get()->createFixedFileReference(String("spec"), String("t"), other, context); });
    EXPECT_EQ(second.get()->copy(source), present);
    EXPECT_EQ(referencesOf(second), "spec|2|" + idText(other) + "\n");
    EXPECT_TRUE(raised().empty()) << raisedText();

    // Nor does the source's property reach it.
    ASSERT_EQ(source.get()->setProperty(String("owner"), String("docs")), 0) << raisedText();
    EXPECT_EQ(second.get()->copy(source), present);
    EXPECT_EQ(present.get()->getPropertyValue(String("owner")), String());
    const SystemFileReference selected = committed([&] {
        return first.get()->createSelectedFileReference(String("plan"), String("t"), target.get()->file(), context);
    });
    const SystemFileReference copied = committed([&] { return second.get()->copy(selected); });
    EXPECT_EQ(copied.get()->status(), 1);
    EXPECT_EQ(copied.get()->referredFile(), target.get()->file());
    EXPECT_EQ(referencesOf(second), "spec|2|" + idText(other) + "\nplan|1|0\n");
}

TEST_F(SystemVersionReferenceTest, ACopiedReferenceTakesTheSourcesProperties) {
    const SystemFileReference source =
        committed([&] { return first.get()->createFixedFileReference(String("spec"), String("t"), target, context); });
    ASSERT_EQ(source.get()->setProperty(String("owner"), String("docs")), 0) << raisedText();
    run("COMMIT WORK");
    const SystemFileReference copied = committed([&] { return second.get()->copy(source); });
    EXPECT_NE(copied, source);
    EXPECT_EQ(copied.get()->getPropertyValue(String("owner")), String("docs"));
    EXPECT_EQ(referencesOf(second), "spec|2|" + idText(target) + "\n");
}

TEST_F(SystemVersionReferenceTest, OnlyTheOwningVersionRemovesAReference) {
    const SystemFileReference reference =
        committed([&] { return first.get()->createFixedFileReference(String("spec"), String("t"), target, context); });
    EXPECT_EQ(inTransaction([&] { return second.get()->remove(reference); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112186 1650", "112155 1655"})) << raisedText();
    EXPECT_EQ(referencesOf(first), "spec|2|" + idText(target) + "\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return first.get()->remove(reference); }), 0) << raisedText();
    EXPECT_EQ(referencesOf(first), "");
    EXPECT_TRUE(first.get()->findFileReference(String("spec"), String("t")).isNull());
}

// The path is kept as text, whatever it names (a 6.1 path with its separators read as '/').
TEST_F(SystemVersionReferenceTest, AnExternalLinkOfANameAndTypeTakenIsRefused) {
    externalLink(first, "manual", "C:\\docs\\manual.doc");
    EXPECT_EQ(pathsOf(first), "manual|C:/docs/manual.doc\n");
    EXPECT_TRUE(first.get()->createExternalLink(String("manual"), String("doc"), PathName("/elsewhere")).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112172 1705", "112133 1710"})) << raisedText();
    EXPECT_EQ(pathsOf(first), "manual|C:/docs/manual.doc\n");
}

// The level is open before the check: the refusal rolls it back, and the link stays.
TEST_F(SystemVersionReferenceTest, AnotherVersionsExternalLinkIsNotRemoved) {
    const ExternalLink link = externalLink(first, "manual", "/docs/manual.doc");
    EXPECT_EQ(second.get()->remove(link), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112186 1750", "112155 1755"})) << raisedText();
    EXPECT_EQ(pathsOf(first), "manual|/docs/manual.doc\n");
    EXPECT_EQ(first.get()->findExternalLink(String("manual"), String("doc")), link);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(first.get()->remove(link), 0) << raisedText();
    EXPECT_EQ(pathsOf(first), "");
}

// Onto a link there is, the copy gives it the source's path and properties; a frozen
// version's link may not change, and nothing does.
TEST_F(SystemVersionReferenceTest, AnExternalLinkCopiedOntoOneThereIsTakesItsPathAndProperties) {
    const ExternalLink source = externalLink(first, "manual", "/docs/new.doc");
    ASSERT_EQ(source.get()->setProperty(String("owner"), String("docs")), 0) << raisedText();
    run("COMMIT WORK");
    const ExternalLink present = externalLink(second, "manual", "/docs/old.doc");
    EXPECT_EQ(second.get()->copy(source), present) << raisedText();
    run("COMMIT WORK");
    EXPECT_EQ(pathsOf(second), "manual|/docs/new.doc\n");
    EXPECT_EQ(present.get()->getPropertyValue(String("owner")), String("docs"));

    const SystemVersion frozen = documentVersion("3");
    const ExternalLink kept = externalLink(frozen, "manual", "/docs/kept.doc");
    setStoredStatus("systemv3", frozen, 2);
    EXPECT_TRUE(frozen.get()->copy(source).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112185 275", "112124 306", "112132 1730"})) << raisedText();
    run("COMMIT WORK");
    EXPECT_EQ(pathsOf(frozen), "manual|/docs/kept.doc\n");
    EXPECT_EQ(kept.get()->getPropertyValue(String("owner")), String());
}

// A reference of another project's version is not copied in, and nothing is made here.
TEST_F(SystemVersionReferenceTest, AReferenceOfAnotherProjectIsNotCopied) {
    const Project elsewhere(new ItemsProject());
    const System foreignFiles(new VersionedSystem(level, elsewhere, corp, repoText()));
    const File file(new TestFile(foreignFiles, storedItem("far"), FileType("text"), 3, File::FileClass(2)));
    ASSERT_EQ(inTransaction([&] { return file.get()->create(); }), 0) << raisedText();
    auto* foreignDocuments = new VersionedSystem(level, elsewhere, corp, repoText());
    foreignDocuments->systemType = SystemType("document");
    foreignDocuments->ownItem = storedItem("F");
    const SystemVersion foreign(new SystemVersion_proxy(System(foreignDocuments), SystemVersion(), config,
                                                        VersionNumber("1"), Item::SystemScope));
    ASSERT_EQ(inTransaction([&] { return foreign.get()->create(); }), 0) << raisedText();
    const SystemFileReference source = committed(
        [&] { return foreign.get()->createSelectedFileReference(String("far"), String("t"), file, context); });
    ASSERT_FALSE(source.isNull());
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(second.get()->copy(source).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112186 1630", "112132 1635"})) << raisedText();
    EXPECT_EQ(referencesOf(second), "");
}

// Each operation given a null handle names its class first, then closes at its own line
// naming "?" for it.
TEST_F(SystemVersionReferenceTest, NullHandlesAreRefusedAtEachOperationsClosingLine) {
    struct Case {
        std::function<bool()> refused;
        const char* closing;
    };
    const std::vector<Case> cases{
        {[&] { return first.get()->createSelectedFileReference(String("a"), String("t"), File(), context).isNull(); },
         "112133 1615"},
        {[&] { return first.get()->createFixedFileReference(String("a"), String("t"), FileVersion(), context).isNull(); },
         "112133 1615"},
        {[&] { return first.get()->copy(SystemFileReference()).isNull(); }, "112132 1635"},
        {[&] { return first.get()->remove(SystemFileReference()) == -1; }, "112155 1655"},
        {[&] { return first.get()->copy(ExternalLink()).isNull(); }, "112132 1730"},
        {[&] { return first.get()->remove(ExternalLink()) == -1; }, "112155 1755"}};
    for (const Case& each : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(each.refused()) << each.closing;
        const std::vector<Raised> entries = raised();
        ASSERT_EQ(entries.size(), 2u) << raisedText();
        EXPECT_EQ(entries[0].number, 112173) << raisedText();
        EXPECT_EQ(repositoryLines().back(), each.closing) << raisedText();
        EXPECT_NE(entries[1].text.find("?"), std::string::npos) << raisedText();
    }
    EXPECT_EQ(referencesOf(first), "");
    EXPECT_EQ(pathsOf(first), "");
}

}  // namespace
}  // namespace system_version_references_test
}  // namespace systemversiontest
