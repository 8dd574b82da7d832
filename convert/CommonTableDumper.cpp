// Restoring an unchanged table from its dump file, and the dump-file steps that the table
// converter shares. See convert/CommonTableDumper.h.
#include "convert/CommonTableDumper.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/PathName.h"
#include "convert/SafePoint.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "database/DumpStream.h"
#include "database/TableName.h"
#include "message/Messages195.h"
#include "orb/ProcessImplemId.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ios>

namespace {

// Pushes the ERROR number with the path, then the system error of savedErrno when there is
// one (a file of undecodable bytes fails with errno 0). Building the first message may read
// the catalogue, which can change errno; the caller saved it before.
void pushWithSystemError(int number, const PathName& path, int savedErrno) {
    errors().add(ERROR, number) << path;
    if (savedErrno == 0) return;
    errno = savedErrno;
    errors().add(Message::systemError());
}

// Whether tag is the header tag, byte for byte and of the same length.
bool isHeaderTag(const String& tag) {
    return tag.length() == std::strlen(DumpStream::kHeaderTag) &&
           std::memcmp(tag.chars(), DumpStream::kHeaderTag, tag.length()) == 0;
}

// A dump file of another format: nothing of the run can be trusted to go on.
[[noreturn]] void stopOnWrongTag(const String& tag) {
    errors().add(WARNING, kMessageTagExpected) << DumpStream::kHeaderTag;
    errors().add(FATAL, kMessageWrongTag) << tag;
    errors().print();
    std::cout.flush();
    std::cerr.flush();
    std::exit(kWrongTagExitStatus);
}

}  // namespace

// ---- dump-file steps ----

int openDumpFile(DumpStream& stream, const PathName& path) {
    errno = 0;
    stream.open(path, std::ios_base::in);
    if (stream.fail()) {
        pushWithSystemError(kMessageDumpOpenFailed, path, errno);
        return -1;
    }
    stream.setImplemIdReplacement(theImplemId);
    String tag;
    errno = 0;
    stream.readString(tag);
    if (stream.fail()) {
        pushWithSystemError(kMessageDumpReadFailed, path, errno);
        return -1;
    }
    if (!isHeaderTag(tag)) stopOnWrongTag(tag);
    // A failed skip marks the stream failed; the first row read then reports it.
    stream.skipRecord();
    return 0;
}

// Between two rows a run may stop: the rows read so far are inserted, the next is not.
int readDumpRow(DumpStream& stream, DatabaseObject& row) {
    safePoint();
    errno = 0;
    return row.readExactly(stream);
}

int checkRowIdentifier(const DatabaseObject& row, const PathName& path, long rowNumber) {
    const DBOField& id = row.findField(CommonTableDumper::kIdColumn);
    if (&id == &DatabaseObject::placeholder() || !id.obid().isNil()) return 0;
    errors().add(ERROR, kMessageNoIdentifier) << path << rowNumber << CommonTableDumper::kIdColumn;
    return -1;
}

int closeDumpFile(DumpStream& stream, const PathName& path) {
    if (!stream.eof()) {
        pushWithSystemError(kMessageDumpReadFailed, path, errno);
        return -1;
    }
    stream.clear();
    errno = 0;
    stream.close();
    if (stream.fail()) {
        pushWithSystemError(kMessageDumpCloseFailed, path, errno);
        return -1;
    }
    return 0;
}

int insertDumpRow(Database& database, const DatabaseObject& row, const String& table) {
    if (database.insertRowInto(row, table) != 0) {
        errors().add(ERROR, kMessageInsertFailed) << table;
        return -1;
    }
    return 0;
}

int RowCommitter::rowInserted() {
    progress_.rowDone();
    if (++sinceCommit_ < kRowsPerCommit) return 0;
    sinceCommit_ = 0;
    return transaction_.commit(1);
}

// ---- CommonTableDumper ----

CommonTableDumper::CommonTableDumper(const char* baseName, int tableId, Database* database)
    : tableName_(::tableName(baseName, tableId)), database_(database) {}

CommonTableDumper::~CommonTableDumper() = default;

int CommonTableDumper::restore(const String& dumpDir) {
    Messenger::report(Message::info(kMessageTableRestored) << tableName_);
    const PathName path(dumpDir, tableName_, kDumpExtension);
    DumpStream stream;
    if (openDumpFile(stream, path) != 0) return -1;
    DatabaseObject row;
    describe(row);
    DbTransaction transaction(*database_);
    if (transaction.status() != 0) return -1;
    RowCommitter committer(transaction, tableName_);
    for (long rowNumber = 1; readDumpRow(stream, row) == 0; ++rowNumber) {
        if (checkRowIdentifier(row, path, rowNumber) != 0) return -1;
        if (insertDumpRow(*database_, row, tableName_) != 0) return -1;
        if (committer.rowInserted() != 0) return -1;
    }
    if (closeDumpFile(stream, path) != 0) return -1;
    return transaction.commit(0);
}
