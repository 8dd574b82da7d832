// SSAQuery: statement texts with long values, and the run of a statement through the
// embedded-SQL client: immediate execution, preparation with descriptor areas, the cursor of
// a SELECT, and long values sent and received in pieces.
#include "database/SSAQuery.h"

#include "base/ExceptionHandler.h"
#include "database/BlobInfo.h"
#include "database/Database.h"
#include "database/SSADbHandler.h"
#include "database/SSARowInsert.h"
#include "message/Messages110.h"
#include "platform/esql/esql.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The output length of a short text: 254 characters and the terminator.
constexpr std::int32_t kShortTextLength = 255;
// The data area of a column slot: a short text with its terminator, or a count and the
// bytes of a short binary. As the output length of a binary it takes all 255 bytes.
constexpr int kSlotDataSize = SQL_COUNT_SIZE + SSAQuery::kMaxShortBinary;
// The length of a piece entry: the count and one piece.
constexpr std::int32_t kPieceLength = SQL_COUNT_SIZE + SSAQuery::kPieceSize;

// The statements that fill the connection variable SSAQuery::kBinaryVariable.
constexpr const char* kCreateVariable = "CREATE VARIABLE tmpbin LONG BINARY";
constexpr const char* kEmptyVariable = "SET tmpbin = ''";
constexpr const char* kAppendPiece = "SET tmpbin = tmpbin || :binbuffer";

// A counted piece of a long value; a text piece gets its terminator after its characters.
struct CountedPiece {
    std::uint16_t count = 0;
    char bytes[SSAQuery::kPieceSize + 1] = {};
};
static_assert(offsetof(CountedPiece, bytes) == SQL_COUNT_SIZE, "the bytes follow the count");

// The copy of a bound binary host value, in the counted form.
struct SSABinary {
    std::uint16_t count = 0;
    unsigned char bytes[SSAQuery::kMaxShortBinary] = {};
};
static_assert(offsetof(SSABinary, bytes) == SQL_COUNT_SIZE, "the bytes follow the count");

// One output column of a run: its value type (DBType) and where the engine stores it.
struct Slot {
    std::int32_t type = dbNone;
    unsigned char data[kSlotDataSize] = {};
    std::int32_t number = 0;  // numbers, dates, the low 16 bits of a short, a float's bits
};

// The process-wide piece buffers with their one-entry areas.
struct PieceTransfer {
    CountedPiece text;             // a received piece of a long text
    CountedPiece binary;           // a received piece of a long binary
    SQLDA* textArea = nullptr;     // varchar with indicator, over `text`
    SQLDA* binaryArea = nullptr;   // binary with indicator, over `binary`
    SQLDA* sendArea = nullptr;     // binary without indicator, over the sender's buffer
};

// The statement of every run, and the piece statement of a long binary, which must not
// replace the run's statement.
SqlStatementNumber statementNumber = 0;
SqlStatementNumber pieceStatementNumber = 0;

void setEntry(SQLVAR& entry, std::int32_t type, std::int32_t length, void* data) {
    entry.sqltype = type;
    entry.sqllen = length;
    entry.sqldata = data;
}

// The client reads input values and never writes them.
void bindText(SQLVAR& entry, const String& text) {
    setEntry(entry, DT_STRING, static_cast<std::int32_t>(text.length()) + 1,
             const_cast<char*>(text.chars()));
}

SQLDA* pieceArea(std::int32_t type, void* data) {
    SQLDA* area = alloc_sqlda(1);
    if (area == nullptr) return nullptr;
    area->sqld = 1;
    setEntry(area->sqlvar[0], type, kPieceLength, data);
    return area;
}

// The piece buffers, made on first use and kept until exit; null when memory is short.
PieceTransfer* pieceTransfer() {
    static PieceTransfer* transfer = nullptr;
    if (transfer != nullptr) return transfer;
    auto made = std::make_unique<PieceTransfer>();
    made->textArea = pieceArea(DT_VARCHAR + DT_NULLS_ALLOWED, &made->text);
    made->binaryArea = pieceArea(DT_BINARY + DT_NULLS_ALLOWED, &made->binary);
    made->sendArea = pieceArea(DT_BINARY, nullptr);
    if (made->textArea == nullptr || made->binaryArea == nullptr || made->sendArea == nullptr) {
        free_sqlda(made->textArea);
        free_sqlda(made->binaryArea);
        free_sqlda(made->sendArea);
        return nullptr;
    }
    transfer = made.release();
    return transfer;
}

String decimalText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%1d", number);
    return String(text);
}

// [v_<qualifier>.]column
String qualifiedColumn(const BlobInfo& holder, const String& column) {
    String text;
    if (!holder.qualifier().isEmpty()) {
        text += Query::kAliasPrefix;
        text += holder.qualifier();
        text += ".";
    }
    text += column;
    return text;
}

std::uint16_t countOf(const void* counted) {
    std::uint16_t count = 0;
    std::memcpy(&count, counted, sizeof count);
    return count;
}

// Descriptor areas kept between runs: statements of one shape ask for areas of the same size
// row after row, and an area handed back is given out again, cleared to the state in which
// alloc_sqlda makes it, instead of being freed and allocated anew. At most kKept are kept;
// they are freed at exit.
class AreaPool {
public:
    static constexpr int kKept = 4;

    AreaPool() = default;
    AreaPool(const AreaPool&) = delete;
    AreaPool& operator=(const AreaPool&) = delete;
    ~AreaPool() {
        for (SQLDA*& area : kept_) {
            free_sqlda(area);
            area = nullptr;
        }
    }

    // An area of `count` entries as alloc_sqlda gives it; null when memory is short.
    SQLDA* take(unsigned count) {
        for (SQLDA*& area : kept_) {
            if (area == nullptr || area->sqln != static_cast<std::int32_t>(count)) continue;
            SQLDA* taken = area;
            area = nullptr;
            clear(*taken);
            return taken;
        }
        return alloc_sqlda(count);
    }

    // Keeps area (null is accepted) for a later take, or frees it when the pool is full.
    void give(SQLDA* area) {
        if (area == nullptr) return;
        for (SQLDA*& slot : kept_) {
            if (slot != nullptr) continue;
            slot = area;
            return;
        }
        free_sqlda(area);
    }

private:
    static void clear(SQLDA& area) {
        area.sqld = 0;
        for (std::int32_t i = 0; i < area.sqln; ++i) {
            SQLVAR& entry = area.sqlvar[i];
            entry.sqltype = 0;
            entry.sqllen = 0;
            entry.sqldata = nullptr;
            *entry.sqlind = 0;
            std::memset(entry.sqlname, 0, sizeof entry.sqlname);
        }
    }

    SQLDA* kept_[kKept] = {};
};

AreaPool& areaPool() {
    static AreaPool pool;
    return pool;
}

// The descriptor areas, column slots and binary copies of one run.
class SSABinding {
public:
    SSABinding() = default;
    SSABinding(const SSABinding&) = delete;
    SSABinding& operator=(const SSABinding&) = delete;
    ~SSABinding() {
        areaPool().give(input_);
        areaPool().give(output_);
    }

    // Allocates an input area of inputs entries and an output area of outputs entries (none
    // for 0); false when memory is short.
    bool allocate(int inputs, int outputs) {
        if (inputs > 0 && (input_ = areaPool().take(static_cast<unsigned>(inputs))) == nullptr)
            return false;
        if (outputs > 0 && (output_ = areaPool().take(static_cast<unsigned>(outputs))) == nullptr)
            return false;
        slots_.resize(static_cast<std::size_t>(outputs));
        return true;
    }

    SQLDA* input() const { return input_; }
    SQLDA* output() const { return output_; }
    Slot& slot(int i) { return slots_.at(static_cast<std::size_t>(i)); }
    const Slot& slot(int i) const { return slots_.at(static_cast<std::size_t>(i)); }
    int slotCount() const { return static_cast<int>(slots_.size()); }

    // A copy of value of at most kMaxShortBinary bytes, kept until the run ends.
    SSABinary* copyOf(const Binary& value) {
        binaries_.push_back(std::make_unique<SSABinary>());
        SSABinary* copy = binaries_.back().get();
        std::uint32_t size = value.length();
        if (size > static_cast<std::uint32_t>(SSAQuery::kMaxShortBinary)) {
            ExceptionHandler::instance().add(ERROR, kMessageBinaryCut);
            size = SSAQuery::kMaxShortBinary;
        }
        copy->count = static_cast<std::uint16_t>(size);
        if (size > 0) std::memcpy(copy->bytes, value.data(), size);
        return copy;
    }

    String longText;    // the long text received with the current row
    Binary longBinary;  // the long binary received with the current row

private:
    SQLDA* input_ = nullptr;
    SQLDA* output_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<SSABinary>> binaries_;
};

// ---- binding ----

void bindInput(SSAQuery& query, SSABinding& binding) {
    SQLVAR* entries = binding.input()->sqlvar;
    int at = 0;
    query.hostValues().forEach([&](const DBValue& value) {
        SQLVAR& entry = entries[at++];
        if (value.kind == DBValue::text) {
            bindText(entry, value.textValue);
            return true;
        }
        SSABinary* copy = binding.copyOf(value.binaryValue);
        setEntry(entry, DT_BINARY, copy->count, copy);
        return true;
    });
    DBLiteralInfo* longText = query.longInput() ? query.longInput()->asLiteralInfo() : nullptr;
    if (longText != nullptr) bindText(entries[at++], longText->value());
    ORB_Sequence<String>& whereValues = query.whereValues();
    for (int i = 0; i < whereValues.length; ++i) bindText(entries[at++], *whereValues.at(i, 0));
}

void bindSlot(SQLVAR& entry, Slot& slot) {
    switch (slot.type) {
    case dbObid:
    case dbDirectory:
    case dbPath:
    case dbVersion:
    case dbString:
    case dbLongString:
        setEntry(entry, DT_STRING, kShortTextLength, slot.data);
        break;
    case dbBinary:
    case dbLongBinary:
        setEntry(entry, DT_BINARY, kSlotDataSize, slot.data);
        break;
    case dbDate:
    case dbInt:
    case dbLong:
        setEntry(entry, DT_INT, sizeof(std::int32_t), &slot.number);
        break;
    case dbShort:
        setEntry(entry, DT_SMALLINT, sizeof(std::int16_t), &slot.number);
        break;
    case dbFloat:
        setEntry(entry, DT_FLOAT, sizeof(float), &slot.number);
        break;
    default:
        break;  // left as the description set it
    }
}

void bindOutput(SSAQuery& query, SSABinding& binding) {
    SQLVAR* entries = binding.output()->sqlvar;
    VariableList& variables = query.variables();
    int at = 0;
    for (; at < variables.count(); ++at) {
        binding.slot(at).type = variables[at]->type();
        bindSlot(entries[at], binding.slot(at));
    }
    BlobInfo* holder = query.longOutput();
    if (holder == nullptr) return;
    if (holder->asLiteralInfo() != nullptr) {
        binding.slot(at).type = dbShort;  // the state column
        bindSlot(entries[at], binding.slot(at));
        ++at;
        binding.slot(at).type = dbLongString;
    } else {
        binding.slot(at).type = dbLongBinary;
    }
    bindSlot(entries[at], binding.slot(at));
    holder->setResultPosition(at + 1);
}

// ---- receiving ----

ResultField fieldOf(const Slot& slot, const SSABinding& binding) {
    ResultField field;
    switch (slot.type) {
    case dbObid:
    case dbDirectory:
    case dbPath:
    case dbVersion:
    case dbString:
        field.text = String(reinterpret_cast<const char*>(slot.data));
        break;
    case dbLongString:
        field.text = binding.longText;
        break;
    case dbBinary: {
        std::uint16_t count = std::min<std::uint16_t>(countOf(slot.data), SSAQuery::kMaxShortBinary);
        field.binary = Binary(slot.data + SQL_COUNT_SIZE, count);
        break;
    }
    case dbLongBinary:
        field.binary = binding.longBinary;
        break;
    case dbShort: {
        std::int16_t shortNumber = 0;
        std::memcpy(&shortNumber, &slot.number, sizeof shortNumber);
        field.number = shortNumber;
        break;
    }
    case dbDate:
    case dbInt:
    case dbLong:
    case dbFloat:
        field.number = slot.number;
        break;
    default:
        break;
    }
    return field;
}

// Reads the rest of a cut long value in pieces from column (counted from 1) while indicator
// says more follows, appending to the binding's long text or binary. 0, or the failing
// check's code (-1 after ERROR 110022 when the piece buffers cannot be made).
int receiveRest(unsigned column, std::int32_t indicator, bool isText, SSABinding& binding) {
    if (indicator <= 0) return 0;
    PieceTransfer* transfer = pieceTransfer();
    if (transfer == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoArea);
        return -1;
    }
    SQLDA* area = isText ? transfer->textArea : transfer->binaryArea;
    CountedPiece& piece = isText ? transfer->text : transfer->binary;
    while (indicator > 0) {
        std::uint32_t offset = isText ? binding.longText.length() : binding.longBinary.length();
        dbpp_get_data(&SSADbHandler::sqlca(), SSAQuery::kCursorName, column, offset, area);
        int code = Database::check();
        if (code != 0) return code;
        std::uint16_t count = std::min<std::uint16_t>(piece.count, SSAQuery::kPieceSize);
        if (count == 0) break;  // nothing more arrives, whatever the indicator says
        if (isText) {
            piece.bytes[count] = '\0';
            binding.longText += String(piece.bytes, count);
        } else {
            binding.longBinary.append(piece.bytes, count);
        }
        indicator = *area->sqlvar[0].sqlind;
    }
    return 0;
}

// Receives the long result value of the row just fetched: the part in its slot, then the
// rest in pieces. 0 or the failing code.
int receiveLongValue(SSAQuery& query, SSABinding& binding) {
    BlobInfo* holder = query.longOutput();
    if (holder == nullptr) return 0;
    const int index = holder->resultPosition() - 1;
    const Slot& slot = binding.slot(index);
    const std::int32_t indicator = *binding.output()->sqlvar[index].sqlind;
    const bool isText = holder->asLiteralInfo() != nullptr;
    if (isText) {
        binding.longText = String(reinterpret_cast<const char*>(slot.data));
    } else {
        std::uint16_t count = std::min<std::uint16_t>(countOf(slot.data), SSAQuery::kMaxShortBinary);
        binding.longBinary = Binary(slot.data + SQL_COUNT_SIZE, count);
    }
    return receiveRest(static_cast<unsigned>(index + 1), indicator, isText, binding);
}

// Gives a long result value its fetched value: a long text its state and (state 3) long text
// or short text; a long binary its bytes.
void deliverLongValue(BlobInfo* holder, int state, const String& text, const Binary& bytes) {
    if (holder == nullptr) return;
    if (DBLiteralInfo* literal = holder->asLiteralInfo()) {
        literal->setState(state);
        if (state == longTextLong) {
            literal->setLongText(text);
        } else {
            literal->setText(text.chars());
        }
        literal->deliver();
    } else if (DBBinaryInfo* binary = holder->asBinaryInfo()) {
        binary->deliver(bytes);
    }
}

void deliverRow(SSAQuery& query, const SSABinding& binding) {
    VariableList& variables = query.variables();
    for (int i = 0; i < variables.count(); ++i) variables[i]->deliver(fieldOf(binding.slot(i), binding));
    BlobInfo* holder = query.longOutput();
    if (holder == nullptr) return;
    int state = 0;
    if (holder->asLiteralInfo() != nullptr) {
        state = fieldOf(binding.slot(holder->resultPosition() - 2), binding).number;
    }
    deliverLongValue(holder, state, binding.longText, binding.longBinary);
}

void storeRow(const SSABinding& binding, ResultRow& row) {
    for (int i = 0; i < binding.slotCount() && i < row.fieldCount(); ++i) {
        row.field(i) = fieldOf(binding.slot(i), binding);
    }
}

void dropStatement() {
    dbpp_dropstmt(&SSADbHandler::sqlca(), &statementNumber);
}

void closeAndDrop() {
    dbpp_close(&SSADbHandler::sqlca(), SSAQuery::kCursorName);
    dropStatement();
}

// Describes the input or output of the prepared statement into area, which then counts
// `entries` values (a statement whose markers or columns differ fails when it runs). 0 or
// the failing check's code.
int describeInto(SQLDA* area, int what, int entries) {
    if (area == nullptr) return 0;
    dbpp_describe(&SSADbHandler::sqlca(), statementNumber, area, what);
    int code = Database::check();
    if (code != 0) return code;
    area->sqld = entries;
    return 0;
}

// Reads a prepared and bound SELECT through the cursor: the first row into the query's
// variables, or every row into rows. 0 or the failing code (100: no row for the variables).
int readRows(SSAQuery& query, SSABinding& binding, ResultRowList* rows) {
    SQLCA& area = SSADbHandler::sqlca();
    dbpp_open(&area, SSAQuery::kCursorName, statementNumber, binding.input());
    int code = Database::check();
    if (code != 0) {
        dropStatement();
        return code;
    }
    if (rows == nullptr) {
        dbpp_fetch(&area, SSAQuery::kCursorName, binding.output());
        code = Database::check();
        if (code == 0) code = receiveLongValue(query, binding);
        if (code == 0) deliverRow(query, binding);
    } else {
        for (;;) {
            dbpp_fetch(&area, SSAQuery::kCursorName, binding.output());
            code = Database::check();
            if (code != 0) break;
            code = receiveLongValue(query, binding);
            if (code != 0) break;
            storeRow(binding, *rows->newRow());
        }
    }
    closeAndDrop();
    return code;
}

}  // namespace

SSAQuery::SSAQuery(int kind) : Query(kind) {}

int SSAQuery::inputCount() {
    int count = hostValues().length + whereValues().length;
    if (longInput() != nullptr && longInput()->asLiteralInfo() != nullptr) ++count;
    return count;
}

int SSAQuery::outputCount() {
    int count = variables().count();
    BlobInfo* holder = longOutput();
    if (holder != nullptr) count += holder->asLiteralInfo() != nullptr ? 2 : 1;
    return count;
}

ResultRowList* SSAQuery::newResultRowList() {
    return new SSAResultRowList(*this);
}

// ---- text builders ----

int SSAQuery::selectClause(String& text) {
    if (Query::selectClause(text) != 0) return -1;
    BlobInfo* holder = longOutput();
    if (holder == nullptr) return 0;
    if (columns().length > 0) text += ",";
    const String& column = holder->columnName();
    if (holder->asLiteralInfo() != nullptr) {
        text += qualifiedColumn(*holder, stateColumnName(column));
        text += ",";
        text += qualifiedColumn(*holder, textColumnName(column));
    } else {
        text += qualifiedColumn(*holder, column);
    }
    return 0;
}

int SSAQuery::insertColumns(String& text) {
    if (Query::insertColumns(text) != 0) return -1;
    BlobInfo* holder = longInput();
    if (holder == nullptr) return 0;
    if (columns().length > 0) text += ",";
    const String& column = holder->columnName();
    if (holder->asLiteralInfo() != nullptr) {
        text += stateColumnName(column);
        text += ",";
        text += textColumnName(column);
    } else {
        text += column;
    }
    return 0;
}

int SSAQuery::insertValues(String& text) {
    if (Query::insertValues(text) != 0) return -1;
    BlobInfo* holder = longInput();
    if (holder == nullptr) return 0;
    if (columns().length > 0) text += ",";
    if (DBLiteralInfo* literal = holder->asLiteralInfo()) {
        text += decimalText(literal->state());
        text += ",";
        text += marker();
    } else {
        text += kBinaryVariable;
    }
    return 0;
}

int SSAQuery::setClause(String& text) {
    if (Query::setClause(text) != 0) return -1;
    BlobInfo* holder = longInput();
    if (holder == nullptr) return 0;
    if (columns().length > 0) text += ",";
    const String& column = holder->columnName();
    if (DBLiteralInfo* literal = holder->asLiteralInfo()) {
        text += stateColumnName(column);
        text += "=";
        text += decimalText(literal->state());
        text += ",";
        text += textColumnName(column);
        text += "=";
        text += marker();
    } else {
        text += column;
        text += "=";
        text += kBinaryVariable;
    }
    return 0;
}

// ---- running ----

int SSAQuery::fail(int code) {
    setStatus(code);
    return -1;
}

int SSAQuery::sendLongBinary() {
    DBBinaryInfo* binary = longInput() != nullptr ? longInput()->asBinaryInfo() : nullptr;
    if (binary == nullptr || (kind() != queryInsert && kind() != queryUpdate)) return 0;
    SQLCA& area = SSADbHandler::sqlca();
    // The variable may be left from an earlier statement of this connection: then the create
    // fails and the assignment empties it.
    dbpp_execute_imm(&area, kCreateVariable);
    dbpp_execute_imm(&area, kEmptyVariable);
    int code = Database::check();
    if (code != 0) return fail(code);
    if (binary->size() == 0) return 0;
    PieceTransfer* transfer = pieceTransfer();
    if (transfer == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoArea);
        return fail(-1);
    }
    dbpp_prepare_describe(&area, &pieceStatementNumber, kAppendPiece, nullptr);
    code = Database::check();
    if (code != 0) return fail(code);
    CountedPiece piece;
    SQLVAR& entry = transfer->sendArea->sqlvar[0];
    entry.sqldata = &piece;
    for (std::uint32_t offset = 0; offset < binary->size() && code == 0; offset += kPieceSize) {
        std::uint32_t count = std::min<std::uint32_t>(binary->size() - offset, kPieceSize);
        piece.count = static_cast<std::uint16_t>(count);
        std::memcpy(piece.bytes, binary->data() + offset, count);
        dbpp_execute_into(&area, pieceStatementNumber, transfer->sendArea, nullptr);
        code = Database::check();
    }
    entry.sqldata = nullptr;
    dbpp_dropstmt(&area, &pieceStatementNumber);
    return code == 0 ? 0 : fail(code);
}

int SSAQuery::run(const String& text, Database&, ResultRowList* rows) {
    // A literal statement may change what the kept row INSERT refers to, and a long value may
    // create the connection variable: that statement is prepared again for its next row.
    if (kind() == queryStatement || longInput() != nullptr) SSARowInsert::forget(true);
    if (sendLongBinary() != 0) return -1;
    if (inputCount() == 0 && outputCount() == 0) {
        dbpp_execute_imm(&SSADbHandler::sqlca(), text.chars());
        int code = Database::check();
        return code == 0 ? 0 : fail(code);
    }
    return runPrepared(text, rows);
}

int SSAQuery::runPrepared(const String& text, ResultRowList* rows) {
    SQLCA& area = SSADbHandler::sqlca();
    dbpp_prepare_describe(&area, &statementNumber, text.chars(), nullptr);
    int code = Database::check();
    if (code != 0) return fail(code);
    const int inputs = inputCount();
    const int outputs = outputCount();
    SSABinding binding;
    if (!binding.allocate(inputs, outputs)) {
        ExceptionHandler::instance().add(ERROR, kMessageNoArea);
        dropStatement();
        return fail(-1);
    }
    code = describeInto(binding.input(), SQL_DESCRIBE_INPUT, inputs);
    if (code == 0) code = describeInto(binding.output(), SQL_DESCRIBE_OUTPUT, outputs);
    if (code != 0) {
        dropStatement();
        return fail(code);
    }
    if (inputs > 0) bindInput(*this, binding);
    if (outputs > 0) bindOutput(*this, binding);
    if (isSelectKind(kind())) {
        code = readRows(*this, binding, rows);
        const bool allRowsRead = rows != nullptr && code == Database::kNoRow;
        if (code != 0 && !allRowsRead) return fail(code);
    } else {
        dbpp_execute_into(&area, statementNumber, binding.input(), nullptr);
        code = Database::check();
        if (code != 0) {
            dropStatement();
            return fail(code);
        }
    }
    // The check of the last client call also leaves the database's status word of a
    // successful run: after the end of the rows it would otherwise stay 100.
    code = Database::check();
    if (code != 0) return fail(code);
    // After every row has gone into the list the status is 100.
    if (rows != nullptr) setStatus(Database::kNoRow);
    return 0;
}

// ---- result rows ----

int SSAResultRowList::next() {
    if (ResultRowList::next() != 0) return -1;
    BlobInfo* holder = query().longOutput();
    if (holder == nullptr) return 0;
    const ResultRow& row = *currentRow();
    const int last = row.fieldCount() - 1;
    if (holder->asLiteralInfo() != nullptr) {
        deliverLongValue(holder, row.field(last - 1).number, row.field(last).text, Binary());
    } else {
        deliverLongValue(holder, 0, String(), row.field(last).binary);
    }
    return 0;
}
