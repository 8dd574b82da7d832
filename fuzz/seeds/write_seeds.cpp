// Writes the seeds of the fuzz targets into <directory>/<target>/, from the project's own
// writers and files: the dump and edit-history writers of support/, the edit-history fixtures
// of tests/convert/, the wire fixtures of tests/orb/, the custom-file and configuration
// writers of base/, the compressed version store, the items-file, property-file, action-log,
// matrix-file and graph-file writers of repository/, the installation's catalogue and
// configuration files, and command lines and statements in the forms the tools and the
// database layer write them. Each seed is the input of its target as the target reads it (its
// leading choice bytes, then the bytes of the file or message).
// Run at build time: fuzz_write_seeds <directory> <installation home>.
#include "fuzz/support/SampleIds.h"
#include "support/DumpWriter.h"
#include "support/HistoryWriter.h"

#include "base/CustomFileOutput.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "orb/OBID.h"
#include "repository/files/DeclarationsFile.h"
#include "repository/files/FSActionRecord.h"
#include "repository/files/FSName.h"
#include "repository/files/VersionStore.h"
#include "repository/fileinfo/FSGraph.h"
#include "repository/fileinfo/FSMatrix.h"
#include "repository/fileinfo/PSPropInfo.h"
#include "repository/fileinfo/PSPropItemRef.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/convert/TextEdits.h"
#include "tests/orb/WireFixtures.h"
#include "tests/orb/XdrTestBuffer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The seeds of one target.
class SeedSet {
public:
    SeedSet(const fs::path& root, const char* target) : directory_(root / target) {
        fs::create_directories(directory_);
    }

    void add(const std::string& bytes) {
        std::ofstream out(directory_ / ("seed-" + std::to_string(++count_)), std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) failed_ = true;
    }
    bool failed() const { return failed_; }

private:
    fs::path directory_;
    int count_ = 0;
    bool failed_ = false;
};

// ---- dump files ----

// Column kinds as fuzz/dump_file.cpp numbers them.
enum DumpColumn : char {
    kIdentifier = 0, kText = 1, kLongText = 2, kBinary = 3, kLongBinary = 4, kShort = 5, kInt = 6,
    kLong = 7, kFloat = 8, kDate = 9, kDirectory = 10, kPath = 11, kVersion = 12,
};

std::string dumpLayout(const std::vector<DumpColumn>& columns) {
    std::string layout(1, static_cast<char>(columns.size() - 1));
    for (DumpColumn column : columns) layout += static_cast<char>(column);
    return layout;
}

OBID sampleId(std::uint32_t sequence) {
    OBID id(0x0A000001u, 777u);
    id.sequence = sequence;
    id.className = "Project";
    id.implemId = 3;
    id.extra = 12;
    return id;
}

dumpwriter::DumpRecord everyKindRow(std::uint32_t sequence, const std::string& name) {
    return dumpwriter::DumpRecord()
        .obid(sampleId(sequence))
        .string(name)
        .string("a longer text\nof two lines")
        .binary("abcde")
        .binary(std::string(9, '\x7f'))
        .shortValue(-2)
        .integer(static_cast<std::int32_t>(sequence))
        .integer(-100000)
        .floatValue(1.5f)
        .integer(760000000)
        .string("/work/projects")
        .string("dir/name.ext")
        .string("1.2.3");
}

void writeDumpSeeds(SeedSet& seeds) {
    using dumpwriter::DumpFile;
    using dumpwriter::DumpRecord;
    const std::string every = dumpLayout({kIdentifier, kText, kLongText, kBinary, kLongBinary, kShort, kInt, kLong,
                                          kFloat, kDate, kDirectory, kPath});
    seeds.add(every + DumpFile().bytes());
    seeds.add(every + DumpFile().record(everyKindRow(1, "first")).record(everyKindRow(2, "second")).bytes());
    // The same rows in fragments of a few bytes each.
    seeds.add(every + DumpFile().record(everyKindRow(3, "fragmented"), {8, 5, 3, 12}).bytes());
    // A file cut off inside its second row.
    DumpFile two = DumpFile().record(everyKindRow(4, "cut")).record(everyKindRow(5, "off"));
    seeds.add(every + two.cut(two.size() - 7));
    seeds.add(dumpLayout({kIdentifier, kVersion}) +
              DumpFile().record(DumpRecord().obid(OBID()).string("6.1")).record(DumpRecord().string("x:y")).bytes());
    seeds.add(dumpLayout({kShort, kFloat}) +
              DumpFile().record(DumpRecord().integer(70000).floatValue(-0.0f)).bytes());
    seeds.add(dumpLayout({kBinary}) + DumpFile().record(DumpRecord().integer(3).integer(4).raw("abcd")).bytes());
    seeds.add(dumpLayout({kText}) + DumpFile("Vexlar-3.0/01").bytes());
}

// ---- edit histories ----

// The separator of fuzz/edit_history.cpp between the history, the source and the working file.
const std::string kHistorySeparator = "\n=====\n";

std::string historyInput(char chosen, const fsctest::ModuleFiles& module, const std::string& working) {
    return std::string(1, chosen) + module.history + kHistorySeparator + module.source + kHistorySeparator + working;
}

void writeHistorySeeds(SeedSet& seeds) {
    using fsctest::HistoryFixture;
    using fsctest::Lines;
    const fsctest::ModuleFiles three =
        fsctest::moduleOf({{"alpha", "beta", "gamma"}, {"alpha", "gamma", "delta"}, {"omega", "gamma", "delta", "eps"}});
    seeds.add(historyInput(0, three, "omega\nnew\n"));
    seeds.add(historyInput(1, three, "alpha\nbeta\ngamma\n"));
    const fsctest::ModuleFiles one = fsctest::moduleOf({{"only line"}});
    seeds.add(historyInput(0, one, ""));
    // Keyword sequences, expanded on extraction.
    const fsctest::ModuleFiles keywords =
        fsctest::moduleOf({{"[# edit, date #]", "text"}, {"[# edit, date, user, module #]", "text", "more"}});
    seeds.add(historyInput(0, keywords, "[# edit #]\nchanged\n"));
    // Named edits in the position table.
    HistoryFixture named;
    named.edit({"B 1", HistoryFixture::id(), "C 1 1 0", "T old", "E 1 1 0"}, "V1");
    named.edit({"B 2", HistoryFixture::id(), "F 0", "E 2 0 0"}, "V2 latest");
    seeds.add(historyInput(2, {named.bytes(), "B 2\nnew\n"}, "newer\n"));
    seeds.add(historyInput(0, {fsctest::unchangedHistory(3, 6).bytes(), "B 6\n"}, "x\n"));
}

// ---- ORB messages ----

// The transport byte of fuzz/request_message.cpp and fuzz/reply_message.cpp.
constexpr char kTcp = 0;
constexpr char kUdp = 1;

std::string bytesOf(const std::string& hex) {
    const std::vector<char> bytes = orbtest::fromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// A message as one record in one (last) fragment.
std::string record(const std::string& message) {
    return dumpwriter::fragmentHeader(static_cast<std::uint32_t>(message.size()), true) + message;
}

void writeRequestSeeds(SeedSet& seeds) {
    const std::string requests[] = {wire::kPlainRequest, wire::kObjectCallRequest, wire::kFileRequest,
                                    wire::kNameRequest, wire::kProbeRequest};
    for (const std::string& hex : requests) {
        const std::string message = bytesOf(hex);
        // The argument layout of touch(42) (an int) and of the name request (a string).
        seeds.add(std::string{kTcp, 0} + record(message));
        seeds.add(std::string{kUdp, 4} + message);
    }
    // The object call in fragments of a few bytes.
    const std::string call = bytesOf(wire::kObjectCallRequest);
    seeds.add(std::string{kTcp, 0} + dumpwriter::fragmentHeader(10, false) + call.substr(0, 10) +
              dumpwriter::fragmentHeader(static_cast<std::uint32_t>(call.size() - 10), true) + call.substr(10));
}

void writeReplySeeds(SeedSet& seeds) {
    const std::string accepted = bytesOf(wire::kAcceptedReply);
    const std::string acceptedErrors = bytesOf(wire::kAcceptedErrorList);
    const std::string rejected = bytesOf(wire::kRejectedReply);
    const std::string rejectedErrors = bytesOf(wire::kRejectedErrorList);
    const std::string info = bytesOf(wire::kInfoReply);
    seeds.add(std::string{kTcp, 0} + record(accepted) + record(acceptedErrors));
    seeds.add(std::string{kTcp, 0} + record(rejected) + record(rejectedErrors));
    seeds.add(std::string{kTcp, 0} + record(info));
    // A datagram: the offset of its error list, the reply, the list.
    seeds.add(std::string{kUdp, 0} + dumpwriter::word(static_cast<std::uint32_t>(accepted.size())) + accepted +
              acceptedErrors);
    seeds.add(std::string{kUdp, 0} + dumpwriter::word(static_cast<std::uint32_t>(rejected.size())) + rejected +
              rejectedErrors);
}

// ---- files of the installation ----

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file written by one of base/'s writers into a scratch file, read back as bytes.
template <class Write>
std::string writtenBytes(const fs::path& scratch, Write write) {
    write(String(scratch.c_str()));
    std::string bytes = fileBytes(scratch);
    fs::remove(scratch);
    return bytes;
}

// The column kinds of fuzz/custom_file.cpp: String and int.
constexpr char kCustomString = 0;
constexpr char kCustomInt = 5;
constexpr char kCustomDouble = 10;

void writeCustomSeeds(SeedSet& seeds, const fs::path& home, const fs::path& scratch) {
    const std::string catalogueLayout = {1, kCustomInt, kCustomString, 0};
    seeds.add(catalogueLayout + fileBytes(home / "etc/message/message.10"));
    const std::string written = writtenBytes(scratch, [](const String& path) {
        CustomOutputFile out(path);
        out << String("a b|c") << 5 << -2.5 << endRecord;
        out << String("#not a comment\\") << -7 << 1e300 << endRecord;
        out << String("") << 0 << 0.0 << endRecord;
    });
    seeds.add(std::string{2, kCustomString, kCustomInt, kCustomDouble, 1} + written);
}

void writeCatalogueSeeds(SeedSet& seeds, const fs::path& home) {
    // Entries 0, 6 and 35 looked up, then the file.
    const std::string lookups = {0, 0, 0, 6, 0, 35, 3, static_cast<char>(0xe7)};
    for (const char* module : {"message.10", "message.117", "message.195"}) {
        seeds.add(lookups + fileBytes(home / "etc/message" / module));
    }
}

void writeConfigurationSeeds(SeedSet& seeds, const fs::path& home, const fs::path& scratch) {
    seeds.add(fileBytes(home / "etc/zqenv.zqenv"));
    seeds.add(writtenBytes(scratch, [](const String& path) {
        ZQFileEnvironment table{PathName(path)};
        table.setVar("ZQ_home", "/opt/home", ZQVar::RO, false);
        table.setVar("ZQ_dbms", "sqlany ", ZQVar::PW, false);
        table.setVar("ZQ_orb_linger", "", ZQVar::RW, false);
        table.writeFile(PathName(path));
    }));
    seeds.add("ZQ_A=1;RO\nZQ_A=2\n%comment\nZQ_B = with blanks ;PW\nnot a setting\nZQ_C=x;y;PO\n");
}

// ---- command lines and statements ----

std::string words(std::initializer_list<const char*> list) {
    std::string joined;
    for (const char* word : list) joined += std::string(word) + '\0';
    return joined;
}

void writeToolSeeds(SeedSet& seeds) {
    constexpr char kVector = 0;
    constexpr char kText = 1;
    seeds.add(kVector + words({"-s", "server", "-h", "Host", "-d", "/data", "-P", "secret", "repo", "target"}));
    seeds.add(kVector + words({"-vn", "0x1F", "-names", "a", "b", "--", "repo", "target", "017", "x", "y"}));
    seeds.add(kVector + words({"-p", "crypted", "-limit", "-5", "-dir", "", "-file", "d/n.e", "repo", "t"}));
    seeds.add(kVector + words({"-exthelp"}));
    seeds.add(kVector + words({"?"}));
    seeds.add(std::string(1, kText) + "-s srv -P \"pass word\" repo target 12 more");
}

void writeStatementSeeds(SeedSet& seeds) {
    for (const char* statement : {
             "SELECT a, b FROM 'DBA'.t1 WHERE a = 2 AND b <> 'x' ORDER BY 1",
             "SELECT * FROM t1 WHERE c > 1.5 OR b = 'O''Brien'",
             "SELECT count(*) FROM t2 WHERE y = -1 GROUP BY x LIMIT 3",
             "INSERT INTO 'DBA'.t2 (x, y, z) VALUES ('k3', 42, NULL)",
             "INSERT INTO t1 VALUES (5, 'five', 5.5)",
             "UPDATE t1 SET b = 'changed', c = 2.0e3 WHERE a = 1",
             "DELETE FROM t2 WHERE x = 'k1'",
             "SELECT a FROM t1 WHERE a = fuzzvar",
             "COMMIT WORK",
             "ROLLBACK WORK RELEASE",
             "GRANT CONNECT TO someone IDENTIFIED BY secret",
             "SET TEMPORARY OPTION PUBLIC.Blocking = 'Off'",
             "CREATE VARIABLE fuzzvar INTEGER",
             "SET fuzzvar = 3",
             "DROP VARIABLE fuzzvar",
             "CREATE TABLE t3 (a INTEGER DEFAULT 4)",
         }) {
        seeds.add(statement);
    }
}

// ---- the stored formats of the repository directory ----

// The separator of the targets that read several files from one input.
const std::string kPartMarker = "\n=====\n";

// The map and the version files of a history the version store wrote with versions, keyed
// "V" + their index letter ("Va", "Vb", ...), in the layout of fuzz/version_store.cpp and
// fuzz/old_file_store.cpp (from the map on).
std::string storedHistory(const fs::path& scratch, const std::vector<std::string>& versions,
                          const std::vector<std::string>& keys) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const String base(scratch.c_str());
    createHistory(base, "h");
    const fs::path source = scratch / "source";
    for (std::size_t i = 0; i < versions.size(); ++i) {
        std::ofstream(source, std::ios::binary | std::ios::trunc) << versions[i];
        storeVersion(base, "h", String(keys[i].c_str()), PathName(source.c_str()));
    }
    std::string parts = fileBytes(scratch / "h" / "map");
    for (std::size_t i = 0; fs::exists(scratch / "h" / std::to_string(i)); ++i) {
        parts += kPartMarker + fileBytes(scratch / "h" / std::to_string(i));
    }
    fs::remove_all(scratch);
    return parts;
}

void writeVersionStoreSeeds(SeedSet& seeds, const fs::path& scratch) {
    const std::string two = storedHistory(scratch, {"first version\n", std::string(3000, 'x')}, {"Va", "Vb"});
    // Retrieve only, store, remove, store under a key of its own and remove.
    for (char choice : {0, 1, 2, 7}) seeds.add(std::string(1, choice) + "Va" + kPartMarker + two);
    seeds.add(std::string(1, 3) + "Vb" + kPartMarker + two);
    seeds.add(std::string(1, 1) + "Vnew" + kPartMarker + two);
    seeds.add(std::string(1, 2) + "Va" + kPartMarker + storedHistory(scratch, {""}, {"Va"}));
    seeds.add(std::string(1, 1) + "Va" + kPartMarker + storedHistory(scratch, {}, {}));
}

// A property block of the property-file writer, with item references.
std::string propertyBlock(bool references) {
    PSPropInfo set;
    PIProperty* doc = set.newProperty(String("doc"), String("two\nlines"));
    set.newProperty(String("attrib_access"), String("public"));
    PIProperty* kind = set.newProperty(String("class_interface"), String("External"));
    set.newProperty(String("attrib_manipulator"), String(""));
    if (references) {
        new PSPropItemRef(doc, "Class", 1, 0, 3);
        new PSPropItemRef(kind, "Note", 2, -1, -1);
    }
    std::ostringstream out;
    set.write(out);
    set.clear();
    return out.str();
}

void writeItemsSeeds(SeedSet& seeds) {
    for (int count : {0, 1, 3}) {
        std::ostringstream out;
        DeclarationsFile::writeHeader(out, static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            DeclarationRecord record;
            record.workItem = fuzzsupport::fixedId("WorkItem", 10 + i);
            record.item = i == 1 ? OBID() : fuzzsupport::fixedId("Item", 20 + i);
            record.scope = 1 + i;
            record.reuseCount = i;
            record.createTime = 760000000;
            record.updateTime = 760000100 + i;
            DeclarationsFile::writeRecord(out, record);
            if (record.hasPropertyBlock()) out << propertyBlock(i == 0);
        }
        seeds.add(out.str());
    }
}

void writePropertySeeds(SeedSet& seeds) {
    seeds.add("@(#)PROPS 1.1\n" + propertyBlock(true));
    seeds.add("@(#)PROPS 1.1\n" + propertyBlock(false));
    seeds.add("@(#)PROPS 1.1\n0\n");
}

// A matrix file as FSMatrix writes it: rows A -> B -> C (B holding cells x -> y), A with two properties and a label whose second reference is qualified by its first.
std::string matrixFile(const fs::path& scratch) {
    FSMatrix matrix;
    FIRow* a = new FIRow(&matrix, String("heading"), nullptr);
    a->height = 12.5f;
    FIRow* b = new FIRow(&matrix, String("line"), a);
    b->height = 20.0f;
    FIRow* c = new FIRow(&matrix, String(""), b);
    FICell* x = new FICell(&matrix, String("box"), b, nullptr);
    x->width = 0.125f;
    FICell* y = new FICell(&matrix, String("box"), b, x);
    y->width = 1234567.0f;
    a->createProperty(String("doc"), String("two\nlines"));
    a->createProperty(String("kind"), String("table"));
    FILabel* label = new FILabel(a, String("name"));
    label->setValue(String("Widget.attr"));
    FICompItemRef* first = new FICompItemRef(label, String("Class"), 0, 6, 1);
    FICompItemRef* second = new FICompItemRef(label, String("Attribute"), 7, -1, first);
    new FILabel(b, String("note"));
    // Identifiers of their own: without a matrix the records have none.
    const std::pair<FIObject*, const char*> named[] = {{a, "Row"},   {b, "Row"},         {c, "Row"},
                                                       {x, "Cell"},  {y, "Cell"},        {label, "CompLabel"},
                                                       {first, "CompItemRef"}, {second, "CompItemRef"}};
    std::uint32_t sequence = 0;
    for (const auto& record : named) record.first->id = fuzzsupport::fixedId(record.second, ++sequence);
    second->qualifierId = first->id;
    for (int i = 0; i < a->properties.count(); ++i) a->properties.at(i)->id = fuzzsupport::fixedId("PropertyValue", 20 + i);
    const std::string path = scratch.string();
    matrix.save(PathName(path.c_str()));
    std::string bytes = fileBytes(scratch);
    fs::remove(scratch);
    matrix.clear();
    return bytes;
}

void writeMatrixSeeds(SeedSet& seeds, const fs::path& scratch) {
    const std::string lines = matrixFile(scratch);
    seeds.add(lines);
    std::string crlf;
    for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    seeds.add(crlf);
    seeds.add("@(#)MATRIX 1.0\n0\n");
    // A negative row count, and a file that ends within its second row.
    seeds.add("@(#)MATRIX 1.0\n-1" + lines.substr(lines.find('\n', 15)));
    seeds.add(lines.substr(0, lines.size() / 2));
}

// A graph file as FSGraph writes it: nodes A and B, A carrying a connected node that carries
// another, a connector from A to B with segments s1 -> s2 (s2 carrying a connected node), a
// connector from s1 to a component not in the file, A with two properties and a label whose
// second reference is qualified by its first.
std::string graphFile(const fs::path& scratch) {
    FSGraph graph;
    FINode* a = new FINode(&graph, String("Class"));
    a->x = 10;
    a->y = 20.5f;
    a->sizex = 100;
    a->sizey = 50;
    FINode* b = new FINode(&graph, String(""));
    b->sizex = 1234567.0f;
    FIConnectedNode* outer = new FIConnectedNode(&graph, String("note"), a);
    outer->x = 0.125f;
    FIConnectedNode* inner = new FIConnectedNode(&graph, String("note"), outer);
    FIConnector* k = new FIConnector(&graph, String("assoc"), a, b);
    k->width = 2;
    FISegment* s1 = new FISegment(&graph, String("assoc"), k, nullptr);
    s1->startx = -3.5f;
    FISegment* s2 = new FISegment(&graph, String("assoc"), k, s1);
    FIConnectedNode* onSegment = new FIConnectedNode(&graph, String("role"), s2);
    FIConnector* l = new FIConnector(&graph, String("dep"), s1, nullptr);
    a->createProperty(String("doc"), String("two\nlines"));
    a->createProperty(String("kind"), String("class"));
    FILabel* label = new FILabel(a, String("name"));
    label->setValue(String("Widget.attr"));
    FICompItemRef* first = new FICompItemRef(label, String("Class"), 0, 6, 1);
    FICompItemRef* second = new FICompItemRef(label, String("Attribute"), 7, -1, first);
    new FILabel(b, String("note"));
    // Identifiers of their own: without a graph the records have none.
    const std::pair<FIObject*, const char*> named[] = {
        {a, "Node"},          {b, "Node"},      {outer, "ConnectedNode"}, {inner, "ConnectedNode"},
        {k, "Connector"},     {s1, "Segment"},  {s2, "Segment"},          {onSegment, "ConnectedNode"},
        {l, "Connector"},     {label, "CompLabel"}, {first, "CompItemRef"}, {second, "CompItemRef"}};
    std::uint32_t sequence = 0;
    for (const auto& record : named) record.first->id = fuzzsupport::fixedId(record.second, ++sequence);
    k->fromId = a->id;
    k->toId = b->id;
    l->fromId = s1->id;
    l->toId = fuzzsupport::fixedId("Node", 99);
    second->qualifierId = first->id;
    for (int i = 0; i < a->properties.count(); ++i) a->properties.at(i)->id = fuzzsupport::fixedId("PropertyValue", 20 + i);
    const std::string path = scratch.string();
    graph.save(PathName(path.c_str()));
    std::string bytes = fileBytes(scratch);
    fs::remove(scratch);
    graph.clear();
    return bytes;
}

void writeGraphSeeds(SeedSet& seeds, const fs::path& scratch) {
    const std::string lines = graphFile(scratch);
    seeds.add(lines);
    std::string crlf;
    for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    seeds.add(crlf);
    seeds.add("@(#)GRAPH 1.0\n0\n0\n");
    // A negative node count, and a file that ends within its records.
    seeds.add("@(#)GRAPH 1.0\n-1" + lines.substr(lines.find('\n', 14)));
    seeds.add(lines.substr(0, lines.size() / 2));
}

// The log lines of records, after the header.
std::string logOf(const char* header, std::initializer_list<FSActionRecord> records, const fs::path& scratch) {
    std::FILE* file = std::fopen(scratch.c_str(), "w");
    std::fprintf(file, "%s\n", header);
    for (const FSActionRecord& record : records) record.write(file);
    std::fclose(file);
    std::string bytes = fileBytes(scratch);
    fs::remove(scratch);
    return bytes;
}

// The log directory's mark of fuzz/action_log.cpp.
String inLog(const char* path) { return String((std::string("@DIR@/") + path).c_str()); }

void writeActionLogSeeds(SeedSet& seeds, const fs::path& scratch) {
    using R = FSActionRecord;
    seeds.add(logOf("------",
                    {R(R::kCreateFile, inLog("new")), R(R::kCopyFile, inLog("a"), inLog("b")),
                     R(R::kCreateDirectory, inLog("n")), R(R::kCreateWithTemp, inLog("t")),
                     R(R::kCreateHistory, inLog("d"), "g", R::flagText(1)),
                     R(R::kStoreVersion, inLog("d"), inLog("a"), "h", "m", R::flagText(1)),
                     R(R::kRetrieveVersion, inLog("d"), inLog("out"), "h", "k", R::flagText(1)),
                     R(R::kRemoveFile, inLog("a")), R(R::kRenameDirectory, inLog("n"), inLog("m"))},
                    scratch));
    seeds.add(logOf("COMMIT", {R(R::kPerformed, inLog("a")), R(R::kRemoveDirectory, inLog("d"))}, scratch));
    // Relative paths, taken from the log's directory.
    seeds.add(logOf("------", {R(R::kCopyFile, "a", "d/copy"), R(R::kRemoveFile, "d/w")}, scratch));
    // A path that leaves the log's directory.
    seeds.add(logOf("------", {R(R::kRemoveFile, inLog("../outside/secret"))}, scratch));
    const std::string cut = logOf("------", {R(R::kCreateFile, inLog("x")), R(R::kRemoveFile, inLog("a"))}, scratch);
    seeds.add(cut.substr(0, cut.size() - 4));
}

void writeNameSeeds(SeedSet& seeds) {
    seeds.add(OBID().asString().chars());
    seeds.add(fuzzsupport::fixedId("Item", 1).asString().chars());
    OBID high(0xFFFFFFFFu, 0x80000001u);
    high.sequence = 0x12345678u;
    high.className = "SystemVersion";
    seeds.add(high.asString().chars());
}

void writePhasesSeeds(SeedSet& seeds, const fs::path& scratch) {
    seeds.add(writtenBytes(scratch, [](const String& path) {
        CustomOutputFile out(path);
        for (const char* phase : {"analysis", "design/top", "a b|c", "#not a comment", "back\\slash"}) {
            out << String(phase) << endRecord;
        }
    }));
    seeds.add("# phases\nanalysis\n\ndesign/detail   # trailing\nimplementation\n");
}

// The name of the version in the history of fuzz/old_file_store.cpp.
const char kOldVersion[] = "k0l1m2n3o4p5q6r7s8t9";

void writeOldStoreSeeds(SeedSet& seeds, const fs::path& scratch) {
    using historywriter::EditHistory;
    const std::string key = std::string("v") + kOldVersion;
    const EditHistory converted = EditHistory().edit("").edit("one\ntwo\n", key);
    seeds.add(std::string(1, 0) + converted.historyBytes() + kPartMarker + converted.sourceBytes());
    // Another named edit: the history is kept.
    const EditHistory more = EditHistory().edit("").edit("old\n", "vother").edit("one\n", key);
    seeds.add(std::string(1, 0) + more.historyBytes() + kPartMarker + more.sourceBytes());
    const std::string stored = storedHistory(scratch, {"one\ntwo\n", "other"}, {"V" + std::string(kOldVersion), "Vx"});
    seeds.add(std::string(1, 1) + stored);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_write_seeds DIRECTORY HOME\n");
        return 2;
    }
    const fs::path root(argv[1]);
    const fs::path home(argv[2]);
    const fs::path scratch = root / "scratch";
    SeedSet dump(root, "dump_file");
    writeDumpSeeds(dump);
    SeedSet history(root, "edit_history");
    writeHistorySeeds(history);
    SeedSet request(root, "request_message");
    writeRequestSeeds(request);
    SeedSet reply(root, "reply_message");
    writeReplySeeds(reply);
    SeedSet custom(root, "custom_file");
    writeCustomSeeds(custom, home, scratch);
    SeedSet catalogue(root, "message_catalogue");
    writeCatalogueSeeds(catalogue, home);
    SeedSet configuration(root, "configuration_file");
    writeConfigurationSeeds(configuration, home, scratch);
    SeedSet tools(root, "tool_options");
    writeToolSeeds(tools);
    SeedSet statements(root, "statement_text");
    writeStatementSeeds(statements);
    const fs::path stores = root / "stores";
    SeedSet versionStore(root, "version_store");
    writeVersionStoreSeeds(versionStore, stores);
    SeedSet items(root, "items_file");
    writeItemsSeeds(items);
    SeedSet properties(root, "properties_file");
    writePropertySeeds(properties);
    SeedSet actionLog(root, "action_log");
    writeActionLogSeeds(actionLog, scratch);
    SeedSet names(root, "fs_name");
    writeNameSeeds(names);
    SeedSet phases(root, "phases_file");
    writePhasesSeeds(phases, scratch);
    SeedSet oldStore(root, "old_file_store");
    writeOldStoreSeeds(oldStore, stores);
    SeedSet matrix(root, "matrix_file");
    writeMatrixSeeds(matrix, scratch);
    SeedSet graph(root, "graph_file");
    writeGraphSeeds(graph, scratch);
    const bool failed = dump.failed() || history.failed() || request.failed() || reply.failed() || custom.failed() ||
                        catalogue.failed() || configuration.failed() || tools.failed() || statements.failed() ||
                        versionStore.failed() || items.failed() || properties.failed() || actionLog.failed() ||
                        names.failed() || phases.failed() || oldStore.failed() || matrix.failed() ||
                        graph.failed();
    if (failed) std::fprintf(stderr, "fuzz_write_seeds: a seed could not be written under %s\n", argv[1]);
    return failed ? 1 : 0;
}
