// Tests of the property sets in their stored form: the properties file of the example byte
// for byte, blocks written and read back (a table of values, an empty block, value counts
// that read empty, CR LF line ends, empty names and item types, leading blanks), the item
// converter's road (a block read into a set without property object and written back with
// one property replaced), reading into a set that holds properties, the edit under the
// write lock "Restore properties", the items file's road of replacing a work item's
// properties, and every failure of saving and loading the file.
#include "PropertySetFixture.h"

#include "repository/fileinfo/PSPropInfo.h"
#include "repository/fileinfo/PSProperty.h"
#include "repository/fileinfo/PSPropItemRef.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace psprop_info_test {

using namespace fileinfotest;

namespace {

// The first line of a properties file. Blocks written by write() do not have it; save puts it in
// front and load demands it.
constexpr char kMagicLine[] = "@(#)PROPS 1.1\n";

// The last line of each stored reference when it has no qualifier item.
std::string nilText() {
    return OBID::nil().asString().chars();
}

// The block a set writes.
std::string blockOf(PSPropInfo& set) {
    std::ostringstream out;
    set.write(out);
    return out.str();
}

// "name=value[type,scope,begin,length,qualifier?]..." per property, in the set's order.
std::string records(const PIPropInfo& set) {
    // Leaves out states and identifiers on purpose, so a set that was built and one that was read
    // back can be compared by content alone.
    std::string out;
    for (int i = 0; i < set.properties().count(); ++i) {
        const PIProperty* p = set.properties().at(i);
        out += std::string(i > 0 ? ";" : "") + p->name.chars() + "=" + p->value.chars();
        for (int k = 0; k < p->itemRefs.count(); ++k) {
            const PIPropItemRef* r = p->itemRefs.at(k);
            out += "[" + std::string(r->itemType.chars()) + "," + std::to_string(r->scope) + "," +
                   std::to_string(r->nameBegin) + "," + std::to_string(r->nameLength) + "," +
                   (r->qualifierItem.isNull() ? "-" : "q") + "]";
        }
    }
    return out;
}

// The set is cleared in TearDown and not left to its destructor, because members are destroyed
// after TearDown has run. An edit still open would then give its lock back when the base fixture
// is already torn down.
class PSPropInfoTest : public PropertySetTest {
protected:
    void TearDown() override {
        set.clear();
        PropertySetTest::TearDown();
    }
    // A block read into the set: whether the stream is still clear of failures.
    bool readBlock(const std::string& block) {
        // read() returns nothing, so the state of the stream is the one sign of a broken block.
        std::istringstream in(block);
        set.read(in);
        return !in.fail();
    }
    std::string path(const char* name) const { return dir.file(name); }
    std::vector<int> severities() {
        std::vector<int> found;
        for (const Raised& entry : raised()) found.push_back(entry.severity);
        return found;
    }

    PSPropInfo set;
};

// ---- the file and the block

TEST_F(PSPropInfoTest, TheExampleIsWrittenByteForByteAndReadBackAsItWas) {
    PIProperty* doc = set.newProperty(String("doc"), String("a\nb"));
    // After the item type come the scope, the begin and the length; the constructor hangs the
    // reference on doc.
    new PSPropItemRef(doc, "Class", 1, -1, -1);
    ASSERT_EQ(set.save(PathName(path("doc.props").c_str())), 0) << raisedText();
    // Behind the first line: 1 property, its name doc, 2 value lines "a" and "b", then 1 reference
    // with the type Class, scope 1, begin -1, length -1 and the nil qualifier.
    EXPECT_EQ(testsupport::TempDir::read(path("doc.props")),
              std::string(kMagicLine) + "1\ndoc\n2\na\nb\n1\nClass\n1\n-1\n-1\n" + nilText() + "\n");
    PSPropInfo back;
    ASSERT_EQ(back.load(PathName(path("doc.props").c_str())), 0) << raisedText();
    EXPECT_EQ(records(back), "doc=a\nb[Class,1,-1,-1,-]");
    const PIPropItemRef* ref = back.properties().at(0)->itemRefs.at(0);
    EXPECT_EQ(ref->name, String("a\nb"));
    // trimmedName drops the line feed that name keeps, so "a\nb" becomes "ab".
    EXPECT_EQ(ref->trimmedName, String("ab"));
    EXPECT_TRUE(ref->id.isNil()) << "a set without property object makes nil identifiers";
    EXPECT_TRUE(back.properties().at(0)->id.isNil());
    // What is read from a file counts as new, ready to be saved once the set has an object.
    EXPECT_EQ(lists(back), "doc:1 | doc:1 | Class:1");
}

TEST_F(PSPropInfoTest, BlocksOfEveryValueShapeReadBackIdentical) {
    struct Case {
        const char* what;
        const char* value;
        const char* valueLines;
    } cases[] = {
        {"one line", "text", "1\ntext\n"},
        {"an empty value is one empty line", "", "1\n\n"},
        {"a value ending in a line feed ends with an empty line", "two\n", "2\ntwo\n\n"},
        {"k line feeds give k + 1 lines", "a\n\nb", "3\na\n\nb\n"},
    };
    for (const Case& c : cases) {
        PSPropInfo written;
        written.newProperty(String("p"), String(c.value));
        // The second property follows the tested value directly, so a wrong line count would show
        // up as a damaged "q".
        written.newProperty(String("q"), String("after"));
        const std::string block = blockOf(written);
        // Per property the block has the name, the value's line count and lines, and the number of
        // references, here 0.
        EXPECT_EQ(block, "2\np\n" + std::string(c.valueLines) + "0\nq\n1\nafter\n0\n") << c.what;
        PSPropInfo back;
        std::istringstream in(block);
        back.read(in);
        EXPECT_FALSE(in.fail()) << c.what;
        EXPECT_EQ(records(back), records(written)) << c.what;
        // Writing the set read back must give the same bytes, which also catches a difference that
        // records() would not show.
        EXPECT_EQ(blockOf(back), block) << c.what;
    }
}

TEST_F(PSPropInfoTest, AnEmptyBlockIsOneLineAndReadingItChangesNothing) {
    EXPECT_EQ(blockOf(set), "0\n");
    set.newProperty(String("kept"), String("v"));
    // Reading adds to a set and does not clear it first, so a count of 0 leaves the property
    // already there untouched.
    EXPECT_TRUE(readBlock("0\n"));
    EXPECT_EQ(records(set), "kept=v");
    EXPECT_EQ(lists(set), "kept:1 | kept:1 | ");
}

TEST_F(PSPropInfoTest, ValueCountsOfZeroAndLessReadEmptyAndConsumeNoLine) {
    for (const char* count : {"0", "-2"}) {
        PSPropInfo own;
        // The 0 after the tested count is the number of references of "p". Were the count to
        // consume a line, that 0 would be taken as value text and "q" would be read out of step.
        std::istringstream in("2\np\n" + std::string(count) + "\n0\nq\n1\nafter\n0\n");
        own.read(in);
        EXPECT_FALSE(in.fail()) << count;
        EXPECT_EQ(records(own), "p=;q=after") << count;
    }
}

TEST_F(PSPropInfoTest, ACrLfBlockReadsIntoTheSameRecords) {
    // Includes the delicate spots: blanks before a name, a value of two lines, a reference into
    // the second line and an empty value.
    const std::string lf = "2\n  doc\n2\nsee\nWidget\n1\nClass\n1\n4\n-1\n" + nilText() + "\nq\n1\n\n0\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    PSPropInfo fromLf;
    std::istringstream lfIn(lf);
    fromLf.read(lfIn);
    ASSERT_FALSE(lfIn.fail());
    ASSERT_TRUE(readBlock(crlf));
    EXPECT_EQ(records(set), records(fromLf));
    EXPECT_EQ(records(set), "doc=see\nWidget[Class,1,4,-1,-];q=");
    // Begin 4 is the W, counted in "see\nWidget" with the line feed at 3. Had the CR stayed in the
    // value, 4 would be the line feed and the name would start with it.
    EXPECT_EQ(set.properties().at(0)->itemRefs.at(0)->name, String("Widget"));
}

TEST_F(PSPropInfoTest, EmptyNamesAndItemTypesReadBackEmptyAndLeadingBlanksGo) {
    PSPropInfo written;
    PIProperty* unnamed = written.newProperty(String(""), String("v"));
    // An empty item type is written as an empty line; if that line were skipped as blank, the
    // scope would be read as the type.
    new PSPropItemRef(unnamed, "", 1, -1, -1);
    new PSPropItemRef(unnamed, "Class", 2, 0, 1);
    written.newProperty(String("next"), String("w"));
    // Written with its blanks but read without them, so a name with leading blanks is the one
    // thing here that does not survive the round trip.
    written.newProperty(String(" \tblank"), String("x"));
    ASSERT_TRUE(readBlock(blockOf(written)));
    EXPECT_EQ(records(set), "=v[,1,-1,-1,-][Class,2,0,1,-];next=w;blank=x");
}

TEST_F(PSPropInfoTest, TheConvertersRoadChangesOnlyTheReplacedRecord) {
    // Six properties of different shapes, so that a record that is merely passed through has every
    // chance to come out altered. The one to be replaced stands second and has a reference.
    const std::string block = "6\n"
                              "one\n1\n1\n0\n"
                              "attribAccess\n1\npublic\n1\nClass\n1\n-1\n-1\n" + nilText() + "\n"
                              "three\n2\nline\nline\n0\n"
                              "four\n1\n\n0\n"
                              "five\n1\nA B\n2\nAttr\n2\n0\n1\n" + nilText() + "\nAttr\n0\n2\n1\n" + nilText() + "\n"
                              "six\n1\n6\n0\n";
    ASSERT_TRUE(readBlock(block));
    EXPECT_EQ(lists(set), "one:1 attribAccess:1 three:1 four:1 five:1 six:1 | "
                          "one:1 attribAccess:1 three:1 four:1 five:1 six:1 | Class:1 Attr:1 Attr:1");
    std::ostringstream out;
    // The records are written one by one below, so the count that opens a block has to be written
    // here.
    out << set.properties().count() << '\n';
    for (int i = 0; i < set.properties().count(); ++i) {
        PIProperty* property = set.properties().at(i);
        if (property->name != String("attribAccess")) {
            // The set hands out PIProperty pointers, but write belongs to PSProperty, the type a
            // PSPropInfo makes when it reads a block.
            rtti_cast<PSProperty>(property)->write(out);
            continue;
        }
        // Joins the set while it lives and leaves it at the end of this pass, before the loop asks
        // for the count again. Without that, the loop would also reach the temporary properties.
        // It has no references, so it is written with a reference count of 0.
        PSProperty renamed(&set, "attrib_access", property->value);
        renamed.write(out);
    }
    std::string expected = block;
    // The replacement is shorter: the count 1 and the five lines of the Class reference give way
    // to a single 0.
    const std::string old = "attribAccess\n1\npublic\n1\nClass\n1\n-1\n-1\n" + nilText() + "\n";
    expected.replace(expected.find(old), old.size(), "attrib_access\n1\npublic\n0\n");
    EXPECT_EQ(out.str(), expected);
    // Being new and never saved, the temporary record needs no deleted entry, so the change lists
    // are as before.
    EXPECT_EQ(lists(set), "one:1 attribAccess:1 three:1 four:1 five:1 six:1 | "
                          "one:1 attribAccess:1 three:1 four:1 five:1 six:1 | Class:1 Attr:1 Attr:1")
        << "the temporary property leaves nothing";
}

TEST_F(PSPropInfoTest, ABlockChangesThePropertiesItNamesAndLeavesTheOthers) {
    const PropertyObject object = recordingBag();
    giveKeeper(object);
    const OBID same = insertValueOf(object, "same", "v");
    insertItemRefOf(object, same, -1, -1, "Old");
    insertValueOf(object, "differs", "old");
    insertValueOf(object, "other", "o");
    // Loading holds the names in reverse order: same, other, differs. The expected lists below
    // follow from this, with "fresh" added at the end.
    ASSERT_EQ(set.load(object), 0) << raisedText();
    ASSERT_TRUE(readBlock("3\nsame\n1\nv\n1\nNew\n1\n-1\n-1\n" + nilText() + "\ndiffers\n1\nnew\n0\nfresh\n1\nf\n0\n"));
    // An equal value leaves "same" unchanged, yet its references are still replaced: Old is
    // deleted and New made. "differs" keeps its record and is marked changed, "fresh" is new, and
    // "other", which the block does not name, stays as loaded.
    EXPECT_EQ(lists(set), "same:0 other:0 differs:3 fresh:1 | differs:3 fresh:1 | Old:2 New:1");
    EXPECT_EQ(records(set), "same=v[New,1,-1,-1,-];other=o;differs=new;fresh=f");
}

TEST_F(PSPropInfoTest, ATruncatedBlockFailsTheStreamAndKeepsWhatWasRead) {
    const std::string full = "2\nfirst\n1\nv\n1\nClass\n1\n-1\n-1\n" + nilText() + "\nsecond\n1\nw\n0\n";
    // Three places to stop: before the second name, before the item type of the first property,
    // and before the final reference count, where the last two bytes "0\n" are cut.
    for (std::size_t cut : {full.find("second"), full.find("Class"), full.size() - 2}) {
        PSPropInfo own;
        std::istringstream in(full.substr(0, cut));
        own.read(in);
        EXPECT_TRUE(in.fail()) << cut;
        // How much of the second property is there depends on the cut, so just the first one is
        // promised.
        ASSERT_GE(own.properties().count(), 1) << cut;
        EXPECT_EQ(own.properties().at(0)->name, String("first")) << cut;
    }
}

// ---- the edit and the items file's road

TEST_F(PSPropInfoTest, EditTakesTheWriteLockRestorePropertiesAndClearGivesItBack) {
    insertValue("p", "v");
    ASSERT_EQ(set.edit(bag), 0) << raisedText();
    EXPECT_EQ(set.editing(), 1);
    EXPECT_EQ(records(set), "p=v");
    ASSERT_EQ(lockCalls("lock").size(), 1u);
    const std::string call = lockCalls("lock")[0];
    EXPECT_NE(call.find(" 3 "), std::string::npos) << call;
    // The lock's text ends the call, and "Restore properties" has 18 characters.
    EXPECT_EQ(call.substr(call.size() - 18), "Restore properties") << call;
    set.clear();
    EXPECT_EQ(lockCalls("unlock").size(), 1u);
    EXPECT_EQ(set.editing(), 0);
}

TEST_F(PSPropInfoTest, ARefusedLockLeavesTheSetNotEditingWithItsMessage) {
    locks.answers["lock"] = LockClientDouble::Answer::refuse;
    EXPECT_EQ(set.edit(bag), -1);
    EXPECT_EQ(set.editing(), 0);
    // Unlike the edit of PIPropInfo, this one adds no closing message 112141 to a refused lock.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112170});
    set.clear();
    // No lock was obtained, so clearing must not give one back.
    EXPECT_TRUE(lockCalls("unlock").empty());
}

TEST_F(PSPropInfoTest, EditingANullHandleIsRefused) {
    EXPECT_EQ(set.edit(PropertyObject()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112258, 112141}));
    EXPECT_NE(raised()[1].text.find("?"), std::string::npos);
    EXPECT_EQ(set.edit(ItemProperties()), -1);
    // Both null handles are turned away before the lock service is asked.
    EXPECT_TRUE(lockCalls("lock").empty());
}

TEST_F(PSPropInfoTest, ABlockReadIntoAnEditedObjectReplacesItsStoredProperties) {
    const PropertyObject object = recordingBag();
    giveKeeper(object);
    const OBID old = insertValueOf(object, "doc", "old");
    insertItemRefOf(object, old, -1, -1, "Class");
    ASSERT_EQ(set.edit(object), 0) << raisedText();
    while (set.properties().count() > 0) delete set.properties().at(0);
    // The loop has deleted the stored "doc" and left its deleted entry in the change list. The
    // block's "doc" finds no record of that name and becomes a new one; without the loop it would
    // only change the old record.
    ASSERT_TRUE(readBlock("1\ndoc\n1\nsee Widget\n1\nClass\n1\n4\n-1\n" + nilText() + "\n"));
    ASSERT_EQ(set.save(), 0) << raisedText();
    // Properties and references are both sent newest first, so the new records stand before the
    // deleted ones.
    EXPECT_EQ(recorder(object)->saves, std::vector<std::string>{"doc:1 doc:2 | Class:1 Class:2"});
    EXPECT_EQ(rows("c_name, c_value_s", "propval3"), "doc|see Widget\n");
    // A length of -1 is stored as it is and means up to the end of the value: from 4, "Widget" in
    // "see Widget".
    EXPECT_EQ(rows("c_itype, c_namebegin, c_namelen", "propitr3"), "Class|4|-1\n");
    const std::string stored = rows("c_id", "propval3");
    EXPECT_EQ(stored.find(old.asString().chars()), std::string::npos) << "under a fresh identifier";
}

// ---- failures of the file

TEST_F(PSPropInfoTest, SavingIntoAMissingDirectoryFailsWithTheSystemErrorAnd10202) {
    const std::string file = path("missing/doc.props");
    EXPECT_EQ(set.save(PathName(file.c_str())), -1);
    EXPECT_EQ(severities(), (std::vector<int>{SYSERR, ERROR}));
    // Guards the access by index on the next line.
    ASSERT_EQ(raisedNumbers().size(), 2u);
    EXPECT_EQ(raisedNumbers()[1], 10202);
    EXPECT_NE(raised()[1].text.find(file), std::string::npos);
}

// A property name or an item type with a line feed would make the block unreadable: the block
// is not written (its stream failed), and the file is refused with the record named, before
// one is made or replaced.
TEST_F(PSPropInfoTest, ALineFeedInANameOrItemTypeIsNotWrittenAndTheFileKept) {
    const std::string file = path("doc.props");
    struct Case {
        const char* what;
        const char* name;
        const char* itemType;
    } cases[] = {
        {"a property name", "attrib\naccess", "Class"},
        {"an item type", "doc", "Cl\nass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PSPropInfo own;
        // A sound record ahead of the bad one, with a line feed in its value, where it is allowed.
        // The output must still be empty, so the check has to cover the whole set before the first
        // byte is written.
        own.newProperty(String("first"), String("a\nb"));
        PIProperty* property = own.newProperty(String(c.name), String("public"));
        auto* ref = new PSPropItemRef(property, c.itemType, 1, -1, -1);
        // The message must name the record at fault: the reference for a bad item type, the
        // property for a bad name. The std::string makes this a comparison of text, not of
        // pointers.
        const OBID named = c.name == std::string("doc") ? ref->id : property->id;
        std::ostringstream out;
        own.write(out);
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(out.str(), "");

        // Two situations are tried: first no file, which must not be created, then an existing
        // one, which must keep its contents.
        std::remove(file.c_str());
        ExceptionHandler::instance().clear();
        EXPECT_EQ(own.save(PathName(file.c_str())), -1);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{170009}) << raisedText();
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised()[0].text.find(file), std::string::npos) << raised()[0].text;
        EXPECT_NE(raised()[0].text.find(named.asString().chars()), std::string::npos) << raised()[0].text;
        EXPECT_FALSE(std::ifstream(file).good());
        dir.write("doc.props", "kept\n");
        EXPECT_EQ(own.save(PathName(file.c_str())), -1);
        EXPECT_EQ(testsupport::TempDir::read(file), "kept\n");
        own.clear();
    }
}

TEST_F(PSPropInfoTest, AWriteThatFailsGives170004) {
    set.newProperty(String("p"), String(std::string(10000, 'x').c_str()));
    // /dev/full is a Linux device that can be opened but answers each write with "no space left",
    // so the failure comes from writing and not from opening.
    EXPECT_EQ(set.save(PathName("/dev/full")), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{170004});
    EXPECT_NE(raised()[0].text.find("/dev/full"), std::string::npos);
}

// A zero byte would cut the text for every user and the next save: the file does not load.
TEST_F(PSPropInfoTest, ALineHoldingAZeroByteFailsTheLoad) {
    const std::string file = path("zero.props");
    // The zero byte sits once in a value and once in a name. It is added as a std::string of
    // length 1, because a zero inside the literal would end the text at that point.
    for (const std::string& bytes :
         {std::string(kMagicLine) + "2\nfirst\n1\nv\n0\nsecond\n1\nbe" + std::string(1, '\0') + "fore\n0\n",
          std::string(kMagicLine) + "2\nfirst\n1\nv\n0\nsec" + std::string(1, '\0') + "ond\n1\nw\n0\n"}) {
        dir.write("zero.props", bytes);
        PSPropInfo own;
        ExceptionHandler::instance().clear();
        EXPECT_EQ(own.load(PathName(file.c_str())), -1);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{170002});
        // The property ahead of the damaged one stays in the set although the load failed, so a
        // caller must not take the contents for complete.
        EXPECT_EQ(records(own), "first=v");
        own.clear();
    }
}

TEST_F(PSPropInfoTest, EveryFailureOfLoadingTheFileHasItsMessages) {
    const std::string file = path("case.props");
    // One character more than the 80 that the line reader's test accepts. It is a named variable
    // because the table keeps just a pointer to its characters.
    const std::string longFirst = std::string(81, 'x') + "\n0\n";
    struct Case {
        const char* what;
        const char* bytes;  // null: no file at all
        // Lists all messages in order, the system error included; its number is left out of the
        // next field because it comes from the system.
        std::vector<int> severities;
        std::vector<int> numbers;  // of the messages other than the system error
        std::string inserted;      // by the last message; empty: the path
        const char* kept;
    } cases[] = {
        {"no file", nullptr, {SYSERR, ERROR}, {10202}, "", ""},
        {"an empty file", "", {ERROR}, {170002}, "", ""},
        {"a first line of 81 characters", longFirst.c_str(), {ERROR}, {170002}, "", ""},
        {"another version", "@(#)PROPS 1.2\n1\np\n1\nv\n0\n", {WARNING, ERROR}, {170005, 170007}, "@(#)PROPS 1.2", ""},
        {"a truncated block", "@(#)PROPS 1.1\n2\nfirst\n1\nv\n0\nsecond\n", {ERROR}, {170002}, "", "first=v"},
        {"no block", kMagicLine, {ERROR}, {170002}, "", ""},
    };
    for (const Case& c : cases) {
        // Removes the file of the previous row, so that "no file" really has none.
        std::remove(file.c_str());
        if (c.bytes != nullptr) dir.write("case.props", c.bytes);
        PSPropInfo own;
        ExceptionHandler::instance().clear();
        EXPECT_EQ(own.load(PathName(file.c_str())), -1) << c.what;
        EXPECT_EQ(severities(), c.severities) << c.what;
        std::vector<int> numbers;
        for (const Raised& entry : raised()) {
            if (entry.severity != SYSERR) numbers.push_back(entry.number);
        }
        EXPECT_EQ(numbers, c.numbers) << c.what;
        const std::string last = raised().empty() ? "" : raised().back().text;
        EXPECT_NE(last.find(c.inserted.empty() ? file : c.inserted), std::string::npos) << c.what << ": " << last;
        // With a wrong or missing first line nothing is kept; the truncated block leaves the
        // property that was read before the end.
        EXPECT_EQ(records(own), c.kept) << c.what;
    }
    // The warning names the line expected, and the set keeps what it held.
    dir.write("case.props", "@(#)PROPS 1.2\n1\nkept\n1\nread\n0\n");
    // The file uses the same name with the value "read", so a block read in spite of its version
    // would be seen as a changed value here.
    set.newProperty(String("kept"), String("v"));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(set.load(PathName(file.c_str())), -1);
    ASSERT_EQ(raised().size(), 2u);
    EXPECT_NE(raised()[0].text.find("@(#)PROPS 1.1"), std::string::npos) << raised()[0].text;
    EXPECT_EQ(lists(set), "kept:1 | kept:1 | ");
    EXPECT_EQ(records(set), "kept=v");
}

}  // namespace

}  // namespace psprop_info_test
