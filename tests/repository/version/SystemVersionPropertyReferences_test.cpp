// The property references of a system version: creating both kinds with the refusal of a
// name and type taken, the look-up, copying onto a reference there is and copying each kind
// with its properties, removing the own reference and refusing another version's, and null
// arguments.
#include "SystemVersionFixture.h"

#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/core/PropertyReference_proxy.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_property_references_test {
namespace {

// Works with two versions of one system: target, which creates, copies and removes references, and
// source, whose references are offered to it. Changes run inside inTransaction, and the reference
// tables are then read directly to see what was stored.
class SystemVersionPropertyReferenceTest : public SystemVersionTest {
protected:
    // The base set-up has to run first, as the tables, records and versions build on it. The final
    // commit closes the preparation before a test opens its own transactions.
    void SetUp() override {
        SystemVersionTest::SetUp();
        // Replaces the table by one laid out from the class's own column description, so that
        // stored item references find the columns they write.
        run("DROP TABLE itpropref3");
        run(testsupport::DescribedRow::createTable("itpropref3", &ItemPropertyReference_proxy::describeColumns));
        for (const char* name : {"FilePropertyReference", "ItemPropertyReference", "PropertyReferenceStore"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        FilePropertyReference_proxy::joinPropertyReferenceLists();
        ItemPropertyReference_proxy::joinPropertyReferenceLists();
        target = newSystemVersion();
        // No base version, and number "2" to keep it apart from target.
        source = newSystemVersion(1, SystemVersion(), "2");
        file = fileOf("a");
        run("COMMIT WORK");
    }
    // The handles go before the base tear-down takes away what their objects rest on.
    void TearDown() override {
        file = File();
        target = source = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // A file reference of the version in a committed transaction, with a colour when given.
    PropertyReference fileReference(const SystemVersion& of, const char* name, const char* type,
                                    const char* colour = nullptr) {
        // Declared outside the lambda so that the reference outlives the transaction. If creating
        // fails, the failure is recorded and a null handle returned; callers use the result
        // without checking it.
        PropertyReference made;
        EXPECT_EQ(inTransaction([&] {
                      const FilePropertyReference reference =
                          of.get()->createFilePropRef(String(name), String(type), file);
                      // Casting a null pointer up gives null again, so the check on the next line
                      // also catches a refused creation.
                      made = PropertyReference(static_cast<PropertyReference_proxy*>(reference.get()));
                      if (made.isNull()) return -1;
                      // The result of setting the colour becomes the result of the transaction: a
                      // reference whose property could not be set counts as a failure.
                      return colour == nullptr ? 0 : made.get()->setProperty(String("colour"), String(colour));
                  }),
                  0)
            << raisedText();
        return made;
    }
    // One line for each row, as in "r|t" and a line end, and an empty text when the version has no
    // row. Filtering by version keeps the rows of target and source apart.
    std::string namesOf(const char* table, const SystemVersion& of) {
        return rows("c_name, c_type", std::string(table) + " WHERE c_systemv = '" + idText(of) + "'");
    }
    // The characters are copied into the returned string before the temporary String they belong
    // to is destroyed.
    static std::string colourOf(const PropertyReference& reference) {
        return reference.get()->getPropertyValue(String("colour")).chars();
    }
    // createItemPropRef takes the system as a Versionable, hence the cast up.
    Versionable systemAsObject() { return Versionable(static_cast<Versionable_proxy*>(fileSystem.get())); }

    SystemVersion target;
    SystemVersion source;
    File file;
};

// The key is the pair of name and type within one version, shared by both kinds: "r" with "t" is
// refused to a file and to an item reference alike, while "r" with "u" is free.
TEST_F(SystemVersionPropertyReferenceTest, ANameAndTypeTakenAreRefusedAndAnotherTypeIsMade) {
    EXPECT_TRUE(target.get()->findPropertyReference(String("r"), String("t")).isNull());
    const PropertyReference first = fileReference(target, "r", "t");
    EXPECT_EQ(target.get()->findPropertyReference(String("r"), String("t")), first);
    EXPECT_TRUE(target.get()->createFilePropRef(String("r"), String("t"), file).isNull());
    // The cause comes first, 112172, and the failure of the creation after it.
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112172 3305", "112133 3310"})) << raisedText();
    EXPECT_NE(raised().back().text.find("File property reference to"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // The name is held by a file reference, yet an item reference is refused as well, although its
    // own table has no row.
    EXPECT_TRUE(target.get()->createItemPropRef(String("r"), String("t"), systemAsObject(), storedItem("i")).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112172 3305", "112133 3310"})) << raisedText();
    // Both kinds raise the same numbers, so the text of the last line is what tells which creation
    // failed.
    EXPECT_NE(raised().back().text.find("Item property reference to"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(namesOf("fipropref3", target), "r|t\n");
    EXPECT_EQ(namesOf("itpropref3", target), "");
    fileReference(target, "r", "u");
    EXPECT_EQ(namesOf("fipropref3", target), "r|t\nr|u\n");
}

TEST_F(SystemVersionPropertyReferenceTest, AnItemReferenceIsStoredAndListed) {
    const Item item = storedItem("i");
    ItemPropertyReference made;
    ASSERT_EQ(inTransaction([&] {
                  made = target.get()->createItemPropRef(String("r"), String("t"), systemAsObject(), item);
                  // A refused creation is turned into -1, so that it fails the transaction and
                  // with it the assertion.
                  return made.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(namesOf("itpropref3", target), "r|t\n");
    EXPECT_EQ(rows("c_refitem", "itpropref3"), idText(item) + "\n");
    // The handles differ in type, so the proxies are compared as pointers to their common base:
    // the look-up answers the very object that was created.
    EXPECT_EQ(target.get()->findPropertyReference(String("r"), String("t")).get(),
              static_cast<PropertyReference_proxy*>(made.get()));
}

// Unlike creating, copying treats a name and type already taken as a success: it answers the
// reference there is and raises nothing. The two colours show that the offered properties are not
// merged in.
TEST_F(SystemVersionPropertyReferenceTest, CopyingOntoAReferenceThereIsAnswersItUnchanged) {
    const PropertyReference held = fileReference(target, "r", "t", "green");
    const PropertyReference offered = fileReference(source, "r", "t", "red");
    EXPECT_EQ(target.get()->copy(offered), held);
    EXPECT_EQ(colourOf(held), "green");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionPropertyReferenceTest, AFileReferenceCopiesAsAFileReferenceWithItsProperties) {
    const PropertyReference offered = fileReference(source, "r", "t", "red");
    PropertyReference copied;
    ASSERT_EQ(inTransaction([&] {
                  copied = target.get()->copy(offered);
                  return copied.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    // A handle to source's own reference would pass the colour check too, so the copy must first
    // prove to be another object.
    EXPECT_NE(copied, offered);
    // copy answers the general type. Narrowing shows the kind of the object behind it and gives a
    // null handle if it is not a file reference.
    const FilePropertyReference asFile = ORB_narrow<FilePropertyReference>(ORB_object(copied.get()));
    ASSERT_FALSE(asFile.isNull());
    // The copy refers to the same file; the file itself is not copied.
    EXPECT_EQ(asFile.get()->file(), file);
    EXPECT_EQ(colourOf(copied), "red");
    EXPECT_EQ(namesOf("fipropref3", target), "r|t\n");
}

TEST_F(SystemVersionPropertyReferenceTest, AnItemReferenceCopiesAsAnItemReference) {
    const Item item = storedItem("i");
    ItemPropertyReference offered;
    ASSERT_EQ(inTransaction([&] {
                  offered = source.get()->createItemPropRef(String("r"), String("t"), systemAsObject(), item);
                  return offered.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    PropertyReference copied;
    ASSERT_EQ(inTransaction([&] {
                  // Offered through the general handle type, so copy has to find the kind out from
                  // the object itself.
                  copied = target.get()->copy(PropertyReference(static_cast<PropertyReference_proxy*>(offered.get())));
                  return copied.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    const ItemPropertyReference asItem = ORB_narrow<ItemPropertyReference>(ORB_object(copied.get()));
    ASSERT_FALSE(asItem.isNull());
    // As with files, the item is shared by the two references and not duplicated.
    EXPECT_EQ(asItem.get()->referredItem(), item);
    EXPECT_EQ(namesOf("itpropref3", target), "r|t\n");
}

TEST_F(SystemVersionPropertyReferenceTest, RemovingAnotherVersionsReferenceIsRefusedAndItSurvives) {
    const PropertyReference own = fileReference(target, "r", "t");
    const PropertyReference foreign = fileReference(source, "s", "t");
    // The reference belongs to source, so target refuses it: 112156 as the cause, then 112155 for
    // the removal.
    EXPECT_EQ(inTransaction([&] { return target.get()->remove(foreign); }), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112156 221", "112155 3330"})) << raisedText();
    ExceptionHandler::instance().clear();
    // Read from the table, so the refused removal has left the other version's row in place.
    EXPECT_EQ(namesOf("fipropref3", source), "s|t\n");
    ASSERT_EQ(inTransaction([&] { return target.get()->remove(own); }), 0) << raisedText();
    EXPECT_EQ(namesOf("fipropref3", target), "");
    // After the removal the reference is gone from the look-up as well as from the table, which
    // frees its name and type.
    EXPECT_TRUE(target.get()->findPropertyReference(String("r"), String("t")).isNull());
}

// In the four calls 112173 comes first as the cause, followed by the number of the operation:
// 112133 for both creations, 112132 for copying and 112155 for removing. Creating and copying
// answer null handles, removing answers -1.
TEST_F(SystemVersionPropertyReferenceTest, NullArgumentsAreRefusedNamingTheirClass) {
    EXPECT_TRUE(target.get()->createFilePropRef(String("r"), String("t"), File()).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 0", "112133 3310"})) << raisedText();
    // The first line raised is the one about the null argument, and its text holds the class name.
    EXPECT_NE(raised().front().text.find("File"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(target.get()->createItemPropRef(String("r"), String("t"), systemAsObject(), Item()).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 0", "112133 3310"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(target.get()->copy(PropertyReference()).isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 0", "112132 3320"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(target.get()->remove(PropertyReference()), -1);
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112173 0", "112155 3330"})) << raisedText();
    // The refused calls have left no file reference row behind.
    EXPECT_EQ(namesOf("fipropref3", target), "");
}

}  // namespace
}  // namespace system_version_property_references_test
}  // namespace systemversiontest
