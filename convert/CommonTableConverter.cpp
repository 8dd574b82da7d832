// Converting a table whose layout changed, row by row from its 6.1 dump file into the
// tables its rows belong to. See convert/CommonTableConverter.h.
#include "convert/CommonTableConverter.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/PathName.h"
#include "convert/CommonTableDumper.h"
#include "convert/TableEnd.h"
#include "convert/TableObjects.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "database/DumpStream.h"
#include "database/TableName.h"
#include "message/Messages195.h"

CommonTableConverter::CommonTableConverter(const char* baseName, int tableId, Database* database)
    : baseName_(baseName), tableId_(tableId), dumpName_(::tableName(baseName, tableId)),
      database_(database) {}

CommonTableConverter::~CommonTableConverter() = default;

String CommonTableConverter::tableName() const {
    return ::tableName(baseName_.chars(), tableId_);
}

int CommonTableConverter::convert(const String& dumpDir) {
    // What the readers deferred is abandoned and what they kept goes when the table ends, on
    // every way out.
    struct EndOfTable {
        ~EndOfTable() {
            TableEnd::abandon();
            TableObjects::release();
        }
    } endOfTable;
    Messenger::report(Message::info(kMessageTableConverted) << dumpName_);
    const PathName path(dumpDir, dumpName_, kDumpExtension);
    DumpStream stream;
    if (openDumpFile(stream, path) != 0) return -1;
    DatabaseObject oldRow;
    describeOld(oldRow);
    DatabaseObject newRow;
    describeNew(newRow);
    DbTransaction transaction(*database_);
    if (transaction.status() != 0) return -1;
    RowCommitter committer(transaction, dumpName_);
    for (long rowNumber = 1; readDumpRow(stream, oldRow) == 0; ++rowNumber) {
        if (checkRowIdentifier(oldRow, path, rowNumber) != 0) return -1;
        if (convertRow(oldRow, newRow, committer) != 0) return -1;
    }
    committer.endProgress();
    if (closeDumpFile(stream, path) != 0) return -1;
    if (TableEnd::finish() != 0) {
        ExceptionHandler::instance().add(ERROR, kMessageRowConversionFailed) << dumpName_;
        return -1;
    }
    ExceptionHandler::instance().print();
    return transaction.commit(0);
}

int CommonTableConverter::convertRow(const DatabaseObject& oldRow, DatabaseObject& newRow,
                                     RowCommitter& committer) {
    const int converted = convert(oldRow, newRow);
    if (converted == kSkipRow) return 0;
    if (converted == kConversionFailed) {
        ExceptionHandler::instance().add(ERROR, kMessageRowConversionFailed) << dumpName_;
        return -1;
    }
    // The destination's name is made again only when a row names another table id: most
    // rows of a table go to the same one.
    const int rowTableId = static_cast<int>(newRow.getOBID(CommonTableDumper::kIdColumn).extra);
    if (rowTableId != tableId_ || destination_.isEmpty()) {
        tableId_ = rowTableId;
        destination_ = tableName();
    }
    if (insertDumpRow(*database_, newRow, destination_) != 0) return -1;
    return committer.rowInserted();
}
