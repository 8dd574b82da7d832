// Fuzz target: the dump files of a 6.1 repository's tables, read as the table restore reads
// them (convert/CommonTableDumper.h over database/DumpStream.h).
//
// Input: one byte for the number of columns (1 to kMaxColumns), one byte per column for its
// type (every column kind of database/DatabaseObject.h), then the dump file's bytes.
//
// Checks: a file with the header tag reads row by row until the restore's close says whether
// it ended normally; a file that did not is answered by an error on the stack. Every row read
// is written back with the row writer and read again from that copy with the same layout: it
// must give the same values (a decoded row holds what its record said, nothing else).
#include "fuzz/support/FuzzSupport.h"

#include "base/PathName.h"
#include "base/String.h"
#include "convert/CommonTableDumper.h"
#include "database/DatabaseObject.h"
#include "database/DumpStream.h"
#include "orb/ProcessImplemId.h"

#include <cstring>
#include <ios>
#include <vector>

namespace {

constexpr unsigned kMaxColumns = 12;
// The rows compared with their copy; later rows are still read.
constexpr std::size_t kComparedRows = 64;
// The dump reader's storage grows with the bytes that arrived (database/DumpStream.h): a field
// buffer at most twice the field's bytes, the texts and binaries of one row.
constexpr std::size_t kLengthFactor = 4;
constexpr implemId_t kRunImplemId = 0x00070001;

using ColumnAdder = void (DatabaseObject::*)(const char*);

const ColumnAdder kColumnKinds[] = {
    &DatabaseObject::addOBIDColumn,       &DatabaseObject::addStringColumn,
    &DatabaseObject::addLongTextColumn,   &DatabaseObject::addBinaryColumn,
    &DatabaseObject::addLongBinaryColumn, &DatabaseObject::addShortColumn,
    &DatabaseObject::addIntColumn,        &DatabaseObject::addLongColumn,
    &DatabaseObject::addFloatColumn,      &DatabaseObject::addDateColumn,
    &DatabaseObject::addDirectoryColumn,  &DatabaseObject::addPathColumn,
    &DatabaseObject::addVersionColumn,
};
constexpr unsigned kKindCount = sizeof kColumnKinds / sizeof kColumnKinds[0];

const char* const kColumnNames[kMaxColumns] = {"c0", "c1", "c2", "c3", "c4",  "c5",
                                               "c6", "c7", "c8", "c9", "c10", "c11"};

void describe(DatabaseObject& row, const std::vector<unsigned>& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) (row.*kColumnKinds[kinds[i]])(kColumnNames[i]);
}

bool sameValue(const DBOField& a, const DBOField& b) {
    if (a.type() != b.type()) return false;
    return a.obid() == b.obid() && a.text() == b.text() && a.binary() == b.binary() && a.number() == b.number();
}

bool sameRow(const DatabaseObject& a, const DatabaseObject& b) {
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i) {
        if (!sameValue(a.field(i), b.field(i))) return false;
    }
    return true;
}

bool hasHeaderTag(const PathName& path) {
    DumpStream stream;
    stream.open(path, std::ios_base::in);
    String tag;
    stream.readString(tag);
    return !stream.fail() && tag.length() == std::strlen(DumpStream::kHeaderTag) &&
           std::memcmp(tag.chars(), DumpStream::kHeaderTag, tag.length()) == 0;
}

// Reads the rows of path as the restore does; answers whether the file ended normally and
// keeps the first rows.
bool restoreRows(const PathName& path, const std::vector<unsigned>& kinds, std::vector<DatabaseObject>& rows,
                 const fuzzsupport::Run& run) {
    DumpStream stream;
    if (openDumpFile(stream, path) != 0) {
        run.expectError("a dump file that does not open");
        return false;
    }
    DatabaseObject row;
    describe(row, kinds);
    while (readDumpRow(stream, row) == 0) {
        if (rows.size() < kComparedRows) rows.push_back(row);
    }
    if (closeDumpFile(stream, path) != 0) {
        run.expectError("a dump file that did not end normally");
        return false;
    }
    return true;
}

// Writes rows with the row writer as a dump file of their own.
void writeCopy(const PathName& path, const std::vector<DatabaseObject>& rows) {
    DumpStream out;
    out.open(path, std::ios_base::out | std::ios_base::trunc);
    out.writeString(DumpStream::kHeaderTag);
    out.endRecord();
    for (const DatabaseObject& row : rows) {
        fuzzsupport::check(row.write(out) == 0, "a row read from a dump file does not write back");
    }
    out.close();
    fuzzsupport::check(!out.fail(), "the copy of the rows does not close");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    fuzzsupport::Input input(data, size);
    std::vector<unsigned> kinds(1 + input.byte() % kMaxColumns);
    for (unsigned& kind : kinds) kind = input.byte() % kKindCount;
    const String directory = fuzzsupport::scratch().path().c_str();
    fuzzsupport::scratch().write("table.tbl", input.rest());
    const PathName path(directory, "table", kDumpExtension);
    // A file of another tag ends the process (the restore cannot go on): nothing to read.
    if (!hasHeaderTag(path)) return 0;

    theImplemId = kRunImplemId;
    std::vector<DatabaseObject> rows;
    if (!restoreRows(path, kinds, rows, run)) return 0;
    const PathName copyPath(directory, "copy", kDumpExtension);
    writeCopy(copyPath, rows);
    std::vector<DatabaseObject> again;
    fuzzsupport::check(restoreRows(copyPath, kinds, again, run), "the copy of the rows does not read");
    fuzzsupport::check(again.size() == rows.size(), "the copy holds another number of rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fuzzsupport::check(sameRow(rows[i], again[i]), "a row read back from its copy differs");
    }
    return 0;
}
