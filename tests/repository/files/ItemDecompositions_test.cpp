// What an item decomposes into, over real tables with the join columns of one project: the
// system versions of the systems named after it in a phase version, the file versions of its
// files (in the phase version or in one system version, filtered by file type), and the
// diagrams that show it as a component, as a parent or as a leaf node; the statements as the
// trace holds them, the precedence of the flag bits, and the failures of each query.
#include "ItemFixture.h"

#include <algorithm>
#include <map>

namespace itemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_decompositions_test {
namespace {

constexpr int kNotRead = 112159;

// The world: item I in phase version P. Systems S1 (named after I, versions SV1 and SV4 in
// P, SV2 in P2) and S2 (another item, SV3 in P). Files of I: F1 "DFD" (FV1 in SV1) and F2
// "ERD" (FV2 in SV3); F3 of another item (FV3 in SV1). Diagrams D1 (of file FD1 "DFD", in
// SV1) with leaf nodes N1 and N2 referring to I, and D2 (of FD2 "ERD", in SV3) whose node N3
// referring to I starts two connectors.
class DecompositionTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        for (const char* table : {"systemv12", "filev12", "node12"}) {
            run(std::string("CREATE TABLE ") + table + " (c_id VARCHAR(80) PRIMARY KEY, c_label VARCHAR(254))");
        }
        run("CREATE TABLE system12 (c_id VARCHAR(80) PRIMARY KEY, c_item VARCHAR(80))");
        run("CREATE TABLE file12 (c_id VARCHAR(80) PRIMARY KEY, c_item VARCHAR(80))");
        run("CREATE TABLE phsyslink12 (c_id VARCHAR(80) PRIMARY KEY, c_phasev VARCHAR(80), c_system VARCHAR(80), "
            "c_systemv VARCHAR(80))");
        run("CREATE TABLE sysfilink12 (c_id VARCHAR(80) PRIMARY KEY, c_systemv VARCHAR(80), c_file VARCHAR(80), "
            "c_filev VARCHAR(80))");
        run("CREATE TABLE compitr12 (c_id VARCHAR(80) PRIMARY KEY, c_item VARCHAR(80), c_diagram VARCHAR(80), "
            "c_component VARCHAR(80))");
        run("CREATE TABLE conn12 (c_id VARCHAR(80) PRIMARY KEY, c_from VARCHAR(80))");

        item = Item(insertItem("I", "Process"));
        ASSERT_EQ(item->itemName(), "I");
        const Item other(insertItem("O", "Process"));
        phase = PhaseVersion(new PhaseVersionD());
        const PhaseVersion otherPhase(new PhaseVersionD());
        const OBID s1 = newId("System");
        const OBID s2 = newId("System");
        insert("system12", {s1, item.get()->id()});
        insert("system12", {s2, other.get()->id()});
        sv1 = systemVersion("SV1", s1, phase);
        sv4 = systemVersion("SV4", s1, phase);
        systemVersion("SV2", s1, otherPhase);
        sv3 = systemVersion("SV3", s2, phase);

        fileVersion("FV1", item, "DFD", sv1);
        fileVersion("FV2", item, "ERD", sv3);
        fileVersion("FV3", other, "DFD", sv1);
        const OBID d1 = fileVersion("D1", other, "DFD", sv1);
        const OBID d2 = fileVersion("D2", other, "ERD", sv3);
        node(d1, 0);
        node(d1, 0);
        const OBID n3 = node(d2, 2);
        insert("conn12", {newId("Connector"), n3});
        insert("conn12", {newId("Connector"), n3});
    }
    void TearDown() override {
        item = Item();
        phase = PhaseVersion();
        sv1 = sv3 = sv4 = SystemVersion();
        held.clear();
        labels.clear();
        ItemTest::TearDown();
    }

    // A row of identifiers written directly; the first column is "c_id", the others follow in
    // the table's order.
    void insert(const char* table, std::vector<OBID> values) {
        std::string statement = std::string("INSERT INTO ") + table + " VALUES (";
        for (std::size_t i = 0; i < values.size(); ++i) {
            statement += (i == 0 ? "'" : ", '") + std::string(values[i].asString().chars()) + "'";
        }
        run(statement + ")");
    }
    void labelled(const char* table, const OBID& id, const char* label) {
        run(std::string("INSERT INTO ") + table + " VALUES ('" + id.asString().chars() + "', '" + label + "')");
        labels[id.asString().chars()] = label;
    }

    SystemVersion systemVersion(const char* label, const OBID& system, const PhaseVersion& in) {
        const SystemVersion version(new SystemVersionD());
        held.push_back(RepositoryObject(version.get()));
        labelled("systemv12", version.get()->id(), label);
        insert("phsyslink12", {newId("PhaseSystemLink"), in.get()->id(), system, version.get()->id()});
        return version;
    }
    // A version of a new file named after of, of the type, linked into the system version.
    OBID fileVersion(const char* label, const Item& of, const char* type, const SystemVersion& in) {
        const File file(new FileD(type));
        const FileVersion version(new FileVersionD(file));
        held.push_back(RepositoryObject(version.get()));
        insert("file12", {file.get()->id(), of.get()->id()});
        labelled("filev12", version.get()->id(), label);
        insert("sysfilink12", {newId("SystemFileLink"), in.get()->id(), file.get()->id(), version.get()->id()});
        return version.get()->id();
    }
    // A node of the diagram referring to the item, starting a number of connectors.
    OBID node(const OBID& diagram, int outgoing) {
        const Node made(new NodeD(outgoing));
        held.push_back(RepositoryObject(made.get()));
        labelled("node12", made.get()->id(), "node");
        insert("compitr12", {newId("CompItemRef"), item.get()->id(), diagram, made.get()->id()});
        return made.get()->id();
    }

    int decompose(int flags, const SystemVersion& sysV = SystemVersion(), std::vector<std::string> types = {}) {
        ORB_Sequence<String> fileTypes;
        for (const std::string& type : types) *fileTypes.at(fileTypes.length, 1) = String(type.c_str());
        return item->getDecompositions(phase, sysV, static_cast<Item::DecompositionFlags>(flags), fileTypes, systems,
                                       files);
    }
    template <class Handle>
    std::vector<std::string> labelsOf(const ORB_Sequence<Handle>& found) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < found.length; ++i) names.push_back(labels[found[i].get()->id().asString().chars()]);
        std::sort(names.begin(), names.end());
        return names;
    }

    Item item;
    PhaseVersion phase;
    SystemVersion sv1, sv3, sv4;
    ORB_Sequence<SystemVersion> systems;
    ORB_Sequence<FileVersion> files;
    std::vector<RepositoryObject> held;
    std::map<std::string, std::string> labels;
};

using Labels = std::vector<std::string>;

TEST_F(DecompositionTest, NoFlagsRunNoStatement) {
    const std::size_t before = trace().size();
    EXPECT_EQ(decompose(0), 0);
    EXPECT_EQ(selectsSince(before), 0);
    EXPECT_EQ(systems.length + files.length, 0);
}

TEST_F(DecompositionTest, TheSystemsAreTheVersionsInThePhaseOfTheSystemsNamedAfterTheItem) {
    EXPECT_EQ(decompose(Item::decompSystems), 0) << raisedText();
    EXPECT_EQ(labelsOf(systems), (Labels{"SV1", "SV4"}));
    EXPECT_EQ(files.length, 0);
}

TEST_F(DecompositionTest, TheFilesAreTheVersionsOfTheItemsFilesInThePhaseOrInOneSystemVersion) {
    EXPECT_EQ(decompose(Item::decompFiles), 0) << raisedText();
    EXPECT_EQ(labelsOf(files), (Labels{"FV1", "FV2"}));
    files = ORB_Sequence<FileVersion>();
    EXPECT_EQ(decompose(Item::decompFiles, sv1), 0) << raisedText();
    EXPECT_EQ(labelsOf(files), (Labels{"FV1"}));
    EXPECT_EQ(systems.length, 0);
}

TEST_F(DecompositionTest, ASystemVersionNarrowsTheFileKindsOnlyAndResultsAreAppended) {
    *files.at(0, 1) = FileVersion();
    EXPECT_EQ(decompose(Item::decompSystems | Item::decompFiles | Item::decompComponents, sv3), 0) << raisedText();
    EXPECT_EQ(labelsOf(systems), (Labels{"SV1", "SV4"}));
    ASSERT_EQ(files.length, 3);
    EXPECT_TRUE(files[0].isNull());
    EXPECT_EQ(labels[files[1].get()->id().asString().chars()], "FV2");
    EXPECT_EQ(labels[files[2].get()->id().asString().chars()], "D2");
}

TEST_F(DecompositionTest, AFileTypeFilterKeepsTheVersionsOfFilesOfThoseTypesExactly) {
    EXPECT_EQ(decompose(Item::decompFiles, SystemVersion(), {"ERD"}), 0) << raisedText();
    EXPECT_EQ(labelsOf(files), (Labels{"FV2"}));
    files = ORB_Sequence<FileVersion>();
    EXPECT_EQ(decompose(Item::decompFiles | Item::decompComponents, SystemVersion(), {"dfd", "DFD "}), 0);
    EXPECT_EQ(files.length, 0);
    EXPECT_EQ(decompose(Item::decompComponents, SystemVersion(), {"XYZ", "DFD"}), 0) << raisedText();
    EXPECT_EQ(labelsOf(files), (Labels{"D1"}));
}

struct FlagsCase {
    int flags;
    Labels diagrams;
};

std::ostream& operator<<(std::ostream& out, const FlagsCase& c) { return out << "flags " << c.flags; }

class DecompositionFlagsTest : public DecompositionTest, public testing::WithParamInterface<FlagsCase> {};

// Components once per diagram; parents once per diagram however many connectors start at the
// node; leaves once per leaf node. Bit 4 outranks 8 and 16, bit 8 outranks 16.
const FlagsCase kFlagsCases[] = {
    {Item::decompComponents, {"D1", "D2"}},
    {Item::decompParents, {"D2"}},
    {Item::decompLeafs, {"D1", "D1"}},
    {Item::decompComponents | Item::decompParents, {"D1", "D2"}},
    {Item::decompComponents | Item::decompLeafs, {"D1", "D2"}},
    {Item::decompComponents | Item::decompParents | Item::decompLeafs, {"D1", "D2"}},
    {Item::decompParents | Item::decompLeafs, {"D2"}},
};

TEST_P(DecompositionFlagsTest, TheDiagramKindsFollowTheirPrecedence) {
    EXPECT_EQ(decompose(GetParam().flags), 0) << raisedText();
    EXPECT_EQ(labelsOf(files), GetParam().diagrams);
    EXPECT_EQ(systems.length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

INSTANTIATE_TEST_SUITE_P(Flags, DecompositionFlagsTest, testing::ValuesIn(kFlagsCases));

TEST_F(DecompositionTest, EachKindIsOneStatementWithItsConditionsAsWritten) {
    const std::string i = std::string("'") + item.get()->id().asString().chars() + "'";
    const std::string p = std::string("'") + phase.get()->id().asString().chars() + "'";
    const std::string s = std::string("'") + sv1.get()->id().asString().chars() + "'";
    const std::string files = "SELECT DISTINCT v_filev.c_id,v_filev.c_label FROM ";
    const std::string refs = "compitr12 v_ref,filev12 v_filev,sysfilink12 v_sysfile";
    const std::string refConditions = " WHERE     v_ref.c_item        = " + i +
                                      " and v_ref.c_diagram     = v_filev.c_id"
                                      " and v_filev.c_id        = v_sysfile.c_filev";
    const std::string inPhase = " and v_sysfile.c_systemv = v_phsys.c_systemv and v_phsys.c_phasev    =  " + p;
    const struct {
        int flags;
        bool inVersion;
        std::string statement;
    } cases[] = {
        {Item::decompSystems, false,
         "SELECT v_sysv.c_id,v_sysv.c_label FROM systemv12 v_sysv,system12 v_sys,phsyslink12 v_phsys WHERE "
         "    v_sys.c_item\t= " + i + " and v_sys.c_id         = v_phsys.c_system and v_phsys.c_phasev\t= " + p +
             " and v_phsys.c_systemv  = v_sysv.c_id"},
        {Item::decompFiles, false,
         files + "file12 v_file,filev12 v_filev,sysfilink12 v_sysfile,phsyslink12 v_phsys WHERE     v_file.c_item\t"
                 "        = " + i + " and v_phsys.c_phasev\t= " + p +
             " and v_phsys.c_systemv\t= v_sysfile.c_systemv and v_sysfile.c_file\t= v_file.c_id"
             " and v_sysfile.c_filev\t= v_filev.c_id"},
        {Item::decompFiles, true,
         files + "file12 v_file,filev12 v_filev,sysfilink12 v_sysfile WHERE     v_file.c_item\t        = " + i +
             " and v_file.c_id\t   \t= v_sysfile.c_file and v_sysfile.c_systemv\t= " + s +
             " and v_sysfile.c_filev\t= v_filev.c_id"},
        {Item::decompComponents, false, files + refs + ",phsyslink12 v_phsys" + refConditions + inPhase},
        {Item::decompComponents, true, files + refs + refConditions + " and v_sysfile.c_systemv    =  " + s},
        {Item::decompParents, false,
         files + refs + ",node12 v_node,phsyslink12 v_phsys,conn12 v_conn" + refConditions +
             " and v_node.c_id         = v_ref.c_component" + inPhase + " and v_node.c_id       = v_conn.c_from"},
        {Item::decompLeafs, true,
         "SELECT DISTINCT v_filev.c_id,v_filev.c_label,v_node.c_id,v_node.c_label FROM " + refs + ",node12 v_node" +
             refConditions + " and v_node.c_id         = v_ref.c_component and v_sysfile.c_systemv =  " + s},
    };
    for (const auto& c : cases) {
        const std::size_t before = trace().size();
        EXPECT_EQ(decompose(c.flags, c.inVersion ? sv1 : SystemVersion()), 0) << raisedText();
        EXPECT_EQ(selectsSince(before), 1) << c.flags;
        EXPECT_NE(traceSince(before).find(c.statement + "\n"), std::string::npos)
            << c.statement << "\n" << traceSince(before);
    }
}

TEST_F(DecompositionTest, TheBeginningFailingAnswersMinusOneWithTheTransactionsMessageOnly) {
    ASSERT_EQ(theDatabase().beginTransaction(0), 0);
    const std::size_t before = trace().size();
    EXPECT_EQ(decompose(Item::decompSystems), -1);
    EXPECT_EQ(selectsSince(before), 0);
    for (const Raised& entry : raised()) EXPECT_NE(entry.number, kNotRead) << raisedText();
    EXPECT_FALSE(raised().empty());
    theDatabase().rollback();
}

struct FailureCase {
    int flags;
    const char* dropped;  // the table whose absence fails the query
    int text;             // the message naming the query
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << "flags " << c.flags << " without " << c.dropped;
}

class DecompositionFailureTest : public DecompositionTest, public testing::WithParamInterface<FailureCase> {};

const FailureCase kFailureCases[] = {
    {Item::decompSystems, "system12", 112281},
    {Item::decompFiles, "file12", 112282},
    {Item::decompComponents, "compitr12", 112283},
    {Item::decompParents, "conn12", 112283},
    {Item::decompLeafs, "node12", 112283},
};

TEST_P(DecompositionFailureTest, AFailedQueryRaises112159WithItsTextAndStopsAtOnce) {
    run(std::string("DROP TABLE ") + GetParam().dropped);
    // The failing kind, then the file kind after it: the second is not run.
    const int flags = GetParam().flags | (GetParam().flags == Item::decompSystems ? Item::decompFiles : 0);
    const std::size_t before = trace().size();
    EXPECT_EQ(decompose(flags), -1);
    EXPECT_EQ(selectsSince(before), 1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, kNotRead);
    EXPECT_EQ(raised().back().text, std::string((FullName(kNotRead) << FullName(GetParam().text).text()).text().chars()));
}

INSTANTIATE_TEST_SUITE_P(Failures, DecompositionFailureTest, testing::ValuesIn(kFailureCases));

TEST_P(DecompositionFailureTest, AKindWhoseRowsCannotBeReadRunsNothingAndFails) {
    const char* kind = GetParam().flags == Item::decompSystems ? "SystemVersion"
                       : GetParam().flags == Item::decompLeafs ? "Node"
                                                               : "FileVersion";
    RowKinds::set(kind, RowKinds::Kind());
    const std::size_t before = trace().size();
    EXPECT_EQ(decompose(GetParam().flags), -1);
    EXPECT_EQ(selectsSince(before), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{kNotRead});
    EXPECT_EQ(raised().back().text, std::string((FullName(kNotRead) << FullName(GetParam().text).text()).text().chars()));
}

TEST_F(DecompositionTest, ParentsNeedNoNodeRowKind) {
    RowKinds::set("Node", RowKinds::Kind());
    EXPECT_EQ(decompose(Item::decompParents), 0) << raisedText();
    EXPECT_EQ(labelsOf(files), (Labels{"D2"}));
}

}  // namespace
}  // namespace item_decompositions_test
}  // namespace itemtest
