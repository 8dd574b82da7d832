// Query: the statement texts of SELECT, INSERT, UPDATE, DELETE and literal statements, their
// values, and the run of one statement through the engine binding.
#include "database/Query.h"

#include "base/CharClass.h"
#include "base/Date.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "base/ZQEnvironment.h"
#include "database/BlobInfo.h"
#include "database/Database.h"
#include "database/DirectoryText.h"
#include "database/LongValue.h"
#include "database/NilObidText.h"
#include "database/ResultRow.h"
#include "database/TraceSql.h"
#include "database/ValueText.h"
#include "message/Messages110.h"
#include "orb/OBID.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace {

// The configuration variable naming the owner of every table.
constexpr const char* kOwnerVariable = "ZQ_dbowner";
// In condition and order texts a backslash makes the next point or quote plain text.
// qualifyAliases copies that character without changing its state and drops the backslash.
constexpr char kEscape = '\\';
constexpr char kQualifierPoint = '.';

template <class T>
void appendTo(ORB_Sequence<T>& sequence, const T& value) {
    *sequence.at(sequence.length, 1) = value;
}

// The empty binary, shared without making one each time (kept for the life of the process).
const Binary& noBytes() {
    // The object is made with new and not deleted, so queries that are recycled or destroyed while
    // the process exits can still refer to it.
    static const Binary* empty = new Binary();
    return *empty;
}

// The next slot of a sequence; a recycled query's slot still holds its earlier value, whose
// storage the new value may reuse.
template <class T>
T& nextSlot(ORB_Sequence<T>& sequence) {
    return *sequence.at(sequence.length, 1);
}

// The same through the addresses of the sequence's slots by index, kept in `slots`: a slot
// never moves, so only one not reached before is searched for.
template <class T>
T& nextSlot(ORB_Sequence<T>& sequence, std::vector<T*>& slots) {
    // After recycle the length is 0 while `slots` keeps its addresses. With three slots reached
    // before, the next three calls take them from `slots` and count the length up by hand; the
    // fourth goes through at(), which extends the sequence itself.
    const auto index = static_cast<std::size_t>(sequence.length);
    if (index < slots.size()) {
        ++sequence.length;
        return *slots[index];
    }
    while (slots.size() < index) slots.push_back(sequence.at(static_cast<std::int32_t>(slots.size()), 0));
    T* slot = sequence.at(sequence.length, 1);
    slots.push_back(slot);
    return *slot;
}

// Sets text to String(chars) unless it holds that text already.
void setName(String& text, const char* chars) {
    const char* wanted = chars != nullptr ? chars : "";
    const std::size_t length = std::strlen(wanted);
    // Leaving an equal text untouched also keeps its buffer. insertClause compares buffers, not
    // characters, to see that the table is still the one of the statement before.
    if (text.length() == length && std::memcmp(text.chars(), wanted, length) == 0) return;
    text = wanted;
}

// Empties a text that is built again, keeping its storage when no other String shares it.
void emptyForReuse(String& text) {
    // A count of 1 means that no other String sees these characters. Truncating a shared buffer
    // would empty the text in the hands of a caller that still holds the result of buildText.
    if (text.buffer()->refcount == 1) {
        text.truncate(0);
    } else {
        text = String();
    }
}

// Gives the quoted text form of an identifier, ready to stand in a statement. A nil identifier
// becomes the quoted nil text, not an SQL NULL.
String identifierLiteral(const OBID& id) {
    return Query::quoteString(id.isNil() ? String(kNilObidText) : id.asString());
}

// The longest INSERT value list written into a buffer on the stack.
constexpr std::size_t kShortList = 1024;

// Appends a clause's list, built in a std::string, to the statement text at once: one append
// instead of one per piece.
void appendList(String& text, const std::string& list) {
    text.append(list.data(), static_cast<unsigned>(list.size()));
}

void appendPiece(std::string& list, const String& piece) {
    list.append(piece.chars(), piece.length());
}

// The String of a column name. The rows of one table name the same columns row after row, so
// the names made last are kept (by each thread for itself) and shared instead of copied again.
String columnName(const char* column) {
    // The table belongs to one thread, so it needs no lock, and its fixed size bounds what is
    // kept. Two names that fall into the same entry replace each other, which costs a new String
    // but gives no wrong name.
    constexpr std::size_t kKeptNames = 64;
    thread_local std::array<String, kKeptNames> kept;
    // The hash is taken from the address of the name, not from its characters, so a string literal
    // used again finds the same entry quickly. The comparison below is still needed: different
    // names may share an entry, and one address may hold other characters later.
    String& name = kept[std::hash<const char*>()(column) % kKeptNames];
    if (std::strcmp(name.chars(), column ? column : "") != 0) name = String(column);
    return name;
}

// Sets the name of a column slot. A recycled slot that names the column already keeps its
// String (the rows of one table name the same columns).
void setColumnName(String& name, const char* column) {
    if (std::strcmp(name.chars(), column != nullptr ? column : "") != 0) name = columnName(column);
}

bool isChangeKind(int kind) {
    return kind == queryInsert || kind == queryUpdate || kind == queryDelete;
}

// The cast keeps a char with a negative value from reaching the character test as a negative
// number.
bool isIdentifierChar(char c) {
    return CharClass::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The prefix is the quoted owner followed by a point, to be put directly before a table name. When
// the variable is not set the prefix is empty and table names stand without an owner.
String makeOwnerPrefix() {
    ZQVar* owner = ZQUBEnvironment::instance()->getVar(kOwnerVariable);
    if (owner == nullptr) return String();
    return Query::quoteString(owner->value()) + kQualifierPoint;
}

// The owner prefix once made, and the lock under which the first use makes it.
std::atomic<const String*> ownerPrefixValue{nullptr};

std::mutex& ownerPrefixLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

}  // namespace

Query::Query(int kind) : kind_(kind) {}

Query::~Query() {
    delete rows_;
    delete longInput_;
    delete longOutput_;
}

// ---- class operations ----

const String& Query::ownerPrefix() {
    // Kept for the life of the process (also while other statics are destroyed).
    const String* prefix = ownerPrefixValue.load(std::memory_order_acquire);
    // The usual path takes no lock. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished String behind it.
    if (prefix != nullptr) return *prefix;
    const std::lock_guard<std::mutex> made(ownerPrefixLock());
    // Another thread may have made the prefix while this one waited for the lock, so the pointer
    // is read again. Relaxed order is enough here because the lock already orders the two threads.
    prefix = ownerPrefixValue.load(std::memory_order_relaxed);
    if (prefix == nullptr) {
        prefix = new String(makeOwnerPrefix());
        ownerPrefixValue.store(prefix, std::memory_order_release);
    }
    return *prefix;
}

// Deletes the kept prefix, so the next ownerPrefix call reads the configuration variable again.
// References that ownerPrefix gave out earlier end with this call and must not be in use, by any
// thread, when it is made.
void Query::forgetOwnerPrefix() {
    const std::lock_guard<std::mutex> made(ownerPrefixLock());
    delete ownerPrefixValue.exchange(nullptr);
}

// Puts a quote at both ends and doubles every quote inside. With q standing for the quote
// character, the text aqb becomes qaqqbq, and an empty text becomes qq.
String Query::quoteString(const String& text) {
    // Built in a buffer that each thread keeps across calls, so that a quoted text costs the
    // one allocation of its String.
    thread_local std::string quoted;
    quoted.assign(1, kLiteralQuote);
    const char* chars = text.chars();
    for (unsigned i = 0; i < text.length(); ++i) {
        quoted += chars[i];
        if (chars[i] == kLiteralQuote) quoted += kLiteralQuote;
    }
    quoted += kLiteralQuote;
    return String(quoted.data(), static_cast<unsigned>(quoted.size()));
}

// Splits at the last point: "a.b.c" gives the qualifier "a.b" and the name "c". Without a point
// both arguments stay as they are, so a qualifier the caller passed separately remains in force.
void Query::splitQualifiedName(String& name, String& qualifier) {
    int point = name.rindex(kQualifierPoint);
    if (point < 0) return;
    String whole = name;
    qualifier = String(whole.chars(), static_cast<unsigned>(point));
    name = String(whole.chars() + point + 1);
}

// Puts kAliasPrefix before each alias that qualifies a column, to match the aliases written by
// selectClause and fromClause. With P as the prefix, "a.id = b.id" becomes "Pa.id = Pb.id".
// Scanning backwards meets the point first, so the scan already knows that the word before it is a
// qualifier when it reaches that word's start.
String Query::qualifyAliases(const String& text) {
    enum class Scan { normal, quoted, qualifier, escape };
    const std::string prefix(kAliasPrefix);
    const std::string prefixReversed(prefix.rbegin(), prefix.rend());
    // The scan runs from the last character to the first, so the result is built reversed.
    std::string reversed;
    Scan state = Scan::normal;
    for (int i = static_cast<int>(text.length()) - 1; i >= 0; --i) {
        char c = text[static_cast<unsigned>(i)];
        switch (state) {
        case Scan::normal:
            // The escape is tested before the point and the quote, so an escaped one changes no
            // state: "a\.b" gives "a.b" without a prefix. The test of i keeps the look at the
            // character before from leaving the text.
            if (i > 0 && text[static_cast<unsigned>(i - 1)] == kEscape) {
                state = Scan::escape;
            } else if (c == kQualifierPoint) {
                state = Scan::qualifier;
            } else if (c == kLiteralQuote) {
                state = Scan::quoted;
            }
            reversed += c;
            break;
        // Points and backslashes inside a literal are copied unchanged. A doubled quote needs no
        // case of its own: the first of the pair leaves this state and the second enters it again.
        case Scan::quoted:
            if (c == kLiteralQuote) state = Scan::normal;
            reversed += c;
            break;
        case Scan::qualifier:
            // The qualifier ends before this character, which is not examined again.
            if (!isIdentifierChar(c)) {
                reversed += prefixReversed;
                state = Scan::normal;
            }
            reversed += c;
            break;
        case Scan::escape:
            // c is the escaping backslash: dropped.
            state = Scan::normal;
            break;
        }
    }
    // A qualifier at the very start of the text has no character before it to end it, so its
    // prefix is added after the loop.
    if (state == Scan::qualifier) reversed += prefixReversed;
    std::reverse(reversed.begin(), reversed.end());
    return String(reversed.c_str(), static_cast<unsigned>(reversed.size()));
}

// ---- text builders ----

const char* Query::marker() const {
    return kMarker;
}

// An ordered SELECT is written as DISTINCT too, so equal rows come back once even for kind
// querySelect. A long output column is kept in longOutput_ and not in columns_, so it does not
// appear in this list.
int Query::selectClause(String& text) {
    text += "SELECT ";
    if (kind_ == querySelectDistinct || !orderText_.isEmpty()) text += "DISTINCT ";
    for (int i = 0; i < columns_.length; ++i) {
        const DBPair& column = *columns_.at(i, 0);
        if (i > 0) text += ",";
        if (!column.second.isEmpty()) {
            text += kAliasPrefix;
            text += column.second;
            text += kQualifierPoint;
        }
        text += column.first;
    }
    return 0;
}

// The hook runs once for each table, after its alias and before the next comma, so text it appends
// belongs to that table. With no table nothing is written, not even FROM.
int Query::fromClause(String& text, Database& database) {
    if (tables_.length == 0) return 0;
    text += " FROM ";
    for (int i = 0; i < tables_.length; ++i) {
        const DBPair& table = *tables_.at(i, 0);
        if (i > 0) text += ",";
        text += ownerPrefix();
        text += table.first;
        if (!table.second.isEmpty()) {
            text += " ";
            text += kAliasPrefix;
            text += table.second;
        }
        fromTableHook(text, database);
    }
    return 0;
}

int Query::fromTableHook(String&, Database&) {
    return 0;
}

// The pieces are joined by blanks alone. No AND is put between them, so the texts given to where
// must bring their own operators and parentheses.
int Query::whereClause(String& text) {
    if (conditions_.length == 0) return 0;
    text += " WHERE";
    for (int i = 0; i < conditions_.length; ++i) {
        text += " ";
        text += *conditions_.at(i, 0);
    }
    return 0;
}

int Query::orderByClause(String& text) {
    if (orderText_.isEmpty()) return 0;
    text += " ORDER BY ";
    text += orderText_;
    return 0;
}

int Query::insertClause(String& text) {
    if (tables_.length == 0) return 0;
    const String& owner = ownerPrefix();
    // An INSERT goes into the first table only. Its cached slot address is used when there is one,
    // which saves the search in the sequence.
    const String& table = tableSlots_.empty() ? tables_.at(0, 0)->first : tableSlots_[0]->first;
    if (hasZero(owner) || hasZero(table)) {
        text += "INSERT INTO ";
        text += owner;
        text += table;
        text += " (";
        return 0;
    }
    // The rows of one table go into it one after the other: the head is built once for them.
    if (owner.buffer() != headOwner_.buffer() || table.buffer() != headTable_.buffer() || insertHead_.empty()) {
        insertHead_.assign("INSERT INTO ");
        appendPiece(insertHead_, owner);
        appendPiece(insertHead_, table);
        insertHead_ += " (";
        // Holding these two Strings keeps their buffers alive and shared. That is why equal buffer
        // addresses prove equal names: the address cannot pass to another text while it is held
        // here.
        headOwner_ = owner;
        headTable_ = table;
    }
    appendList(text, insertHead_);
    return 0;
}

int Query::insertColumns(String& text) {
    // The rows of one table name the same columns, whose name Strings (made by columnName)
    // are the very ones of the statement before: then the list built for that one is sent
    // again.
    bool same = columns_.length == static_cast<int>(listedNames_.size());
    // The counts are compared first, so that the walk below never indexes past the end of
    // listedNames_. forEach stops at the first column whose name has another buffer and then
    // answers false.
    if (same) {
        std::size_t at = 0;
        same = columns_.forEach([this, &at](const DBPair& column) {
            return column.first.buffer() == listedNames_[at++].buffer();
        });
    }
    if (!same) {
        listedNames_.clear();
        columnList_.clear();
        columns_.forEach([this](const DBPair& column) {
            if (!listedNames_.empty()) columnList_ += ',';
            listedNames_.push_back(column.first);
            appendPiece(columnList_, column.first);
            return true;
        });
    }
    appendList(text, columnList_);
    return 0;
}

int Query::valuesClause(String& text) {
    text += ") VALUES (";
    return 0;
}

int Query::insertValues(String& text) {
    if (columns_.length == 0) return 0;
    // The list is written piece by piece into a buffer on the stack while it fits there,
    // else into storage sized once.
    char shortList[kShortList];
    char* out = shortList;
    bool first = true;
    const bool fits = columns_.forEach([&out, &first, &shortList](const DBPair& column) {
        const unsigned length = column.second.length();
        // One byte for a comma is counted with every value, also the first, which has none. A
        // first value of 1023 bytes still fits the 1024 byte buffer; one of 1024 bytes does not.
        if (static_cast<std::size_t>(out - shortList) + length + 1 > sizeof shortList) return false;
        if (!first) *out++ = ',';
        first = false;
        std::memcpy(out, column.second.chars(), length);
        out += length;
        return true;
    });
    // When a value did not fit, the part already in the stack buffer is abandoned and the whole
    // list is written again from the first column. Nothing has been appended to text at that
    // point.
    if (fits) {
        text.append(shortList, static_cast<unsigned>(out - shortList));
        return 0;
    }
    // Each value is counted with one comma, one more than the list needs, so the reserved storage
    // is enough and the appends below do not have to grow it.
    std::size_t size = 0;
    columns_.forEach([&size](const DBPair& column) {
        size += column.second.length() + 1;
        return true;
    });
    std::string list;
    list.reserve(size);
    first = true;
    columns_.forEach([&list, &first](const DBPair& column) {
        if (!first) list += ',';
        first = false;
        appendPiece(list, column.second);
        return true;
    });
    appendList(text, list);
    return 0;
}

int Query::closeValues(String& text) {
    text += ")";
    return 0;
}

// Writes the pairs in the order in which they were added, such as " SET a=1,b=2". The list is kept
// per thread for its storage; assign discards what the call before left in it.
int Query::setClause(String& text) {
    thread_local std::string list;
    list.assign(" SET ");
    for (int i = 0; i < columns_.length; ++i) {
        const DBPair& column = *columns_.at(i, 0);
        if (i > 0) list += ',';
        appendPiece(list, column.first);
        list += '=';
        appendPiece(list, column.second);
    }
    appendList(text, list);
    return 0;
}

int Query::updateClause(String& text) {
    if (tables_.length == 0) return 0;
    text += "UPDATE ";
    text += ownerPrefix();
    text += tables_.at(0, 0)->first;
    return 0;
}

int Query::deleteClause(String& text) {
    if (tables_.length == 0) return 0;
    text += "DELETE FROM ";
    text += ownerPrefix();
    text += tables_.at(0, 0)->first;
    return 0;
}

int Query::statementText(String& text) {
    for (int i = 0; i < conditions_.length; ++i) {
        text += *conditions_.at(i, 0);
        text += " ";
    }
    return 0;
}

// Kind 0 stands for the query's own kind. The clause results are not looked at: a clause that
// fails must report to the ExceptionHandler, where execute notices it.
String Query::buildText(Database& database, int kind) {
    String& text = builtText_;
    emptyForReuse(text);
    switch (kind == 0 ? kind_ : kind) {
    case querySelect:
    case querySelectDistinct:
        selectClause(text);
        fromClause(text, database);
        whereClause(text);
        orderByClause(text);
        break;
    // The parentheses are spread over the clauses, so their order matters: the head ends with the
    // opening one, valuesClause closes it and opens the next, and closeValues ends the text, as in
    // "INSERT INTO t (a,b) VALUES (1,2)".
    case queryInsert:
        insertClause(text);
        insertColumns(text);
        valuesClause(text);
        insertValues(text);
        closeValues(text);
        break;
    case queryUpdate:
        updateClause(text);
        setClause(text);
        whereClause(text);
        break;
    case queryDelete:
        deleteClause(text);
        whereClause(text);
        break;
    case queryStatement:
        statementText(text);
        break;
    default:
        break;
    }
    return text;
}

// ---- building ----

template <class T>
void Query::addColumn(const char* column, T* target, const char* qualifier) {
    // A qualifier inside the column name wins over the argument: "a.id" with the qualifier "b" is
    // selected from a.
    String name(column);
    String tableQualifier(qualifier);
    splitQualifiedName(name, tableQualifier);
    // Column and target are added together, so the target at a given place in variables_ belongs
    // to the column at the same place in columns_.
    appendTo(columns_, DBPair{name, tableQualifier});
    variables_.add(target);
}

void Query::select(const char* column, OBID* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, DirectoryText* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, PathName* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, VersionNumber* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, String* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, Binary* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, Date* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, short* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, int* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, long* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}
void Query::select(const char* column, float* target, const char* qualifier) {
    addColumn(column, target, qualifier);
}

// A long column goes into the single long-value holder instead of columns_ and variables_.
// Selecting a second one, text or binary, replaces the first.
void Query::select(const char* column, LongText* target, const char* qualifier) {
    String name(column);
    String tableQualifier(qualifier);
    splitQualifiedName(name, tableQualifier);
    setLongOutput(new DBLiteralInfo(target, name, tableQualifier));
}

void Query::select(const char* column, LongBinary* target, const char* qualifier) {
    String name(column);
    String tableQualifier(qualifier);
    splitQualifiedName(name, tableQualifier);
    setLongOutput(new DBBinaryInfo(target, name, tableQualifier));
}

void Query::from(const char* table, const char* alias) {
    DBPair& pair = nextSlot(tables_, tableSlots_);
    setName(pair.first, table);
    setName(pair.second, alias);
}

// Records the table only, as update and deleteFrom do. The kind of statement comes from the
// constructor or restart, and buildText follows that kind, not the method called here.
void Query::insertInto(const char* table) {
    from(table, nullptr);
}

void Query::update(const char* table) {
    insertInto(table);
}

void Query::deleteFrom(const char* table) {
    insertInto(table);
}

// The value text enters the statement exactly as given, so it must already be a literal, a number
// or the marker. Plain text from a caller goes through addHostText or quoteString instead.
void Query::addColumnValue(const char* column, const String& valueText) {
    DBPair& pair = nextSlot(columns_, columnSlots_);
    setColumnName(pair.first, column);
    pair.second = valueText;
}

void Query::addColumnText(const char* column, const char* text, unsigned length) {
    DBPair& pair = nextSlot(columns_, columnSlots_);
    setColumnName(pair.first, column);
    // A column of the same value as in the statement before keeps its text.
    if (pair.second.length() == length && std::memcmp(pair.second.chars(), text, length) == 0) return;
    pair.second.assignText(text, length);
}

void Query::addColumnIdentifier(const char* column, const OBID& id) {
    const auto slot = static_cast<std::size_t>(columns_.length);
    // Each column position remembers the last identifier written there. Rows that repeat an
    // identifier in the same column, such as a common parent, then reuse the finished literal.
    if (slot >= keptIdentifiers_.size()) keptIdentifiers_.resize(slot + 1);
    KeptIdentifier& kept = keptIdentifiers_[slot];
    if (kept.literal.empty() || !sameIdentifier(kept.id, id)) {
        const std::size_t room = std::size_t{2} * id.className.length() + kIdTextLength + 4;
        char shortLiteral[kShortLiteral];
        std::string longLiteral;
        char* literal = shortLiteral;
        if (room > sizeof shortLiteral) {
            longLiteral.resize(room);
            literal = &longLiteral[0];
        }
        const std::size_t length = writeIdentifierLiteral(id, literal);
        // A length of 0 means that no literal was written into the buffer. The String path is then
        // used, and nothing is kept for this position.
        if (length == 0) {
            kept.literal.clear();
            addColumnValue(column, identifierLiteral(id));
            return;
        }
        kept.literal.assign(literal, length);
        kept.id = id;
    }
    addColumnText(column, kept.literal.data(), static_cast<unsigned>(kept.literal.size()));
}

const String& Query::markerText() {
    const char* current = marker();
    if (std::strcmp(markerText_.chars(), current != nullptr ? current : "") != 0) markerText_ = String(current);
    return markerText_;
}

// The marker in the text and the value in hostValues_ are added together, so the markers and the
// values stay in the same order.
void Query::addHostText(const char* column, const String& text) {
    addColumnValue(column, markerText());
    DBValue& value = nextSlot(hostValues_, hostSlots_);
    value.kind = DBValue::text;
    value.textValue = text;
    // All three members are set because a recycled slot may have held a binary value; without this
    // it would keep a share of those bytes.
    value.binaryValue = noBytes();
}

// Takes ownership of the holder. A second long value is not refused here but remembered in
// longInputReplaced_, and execute then rejects the statement; recycle clears the mark.
void Query::setLongInput(BlobInfo* holder) {
    if (longInput_ != nullptr) longInputReplaced_ = true;
    delete longInput_;
    longInput_ = holder;
}

void Query::setLongOutput(BlobInfo* holder) {
    delete longOutput_;
    longOutput_ = holder;
}

void Query::insertValue(const char* column, const OBID& value) {
    addColumnIdentifier(column, value);
}
void Query::insertValue(const char* column, const DirectoryText& value) {
    addHostText(column, value);
}
void Query::insertValue(const char* column, const PathName& value) {
    addHostText(column, String(value.fullName()));
}
void Query::insertValue(const char* column, const VersionNumber& value) {
    addColumnValue(column, quoteString(value.text()));
}
void Query::insertValue(const char* column, const String& value) {
    addHostText(column, value);
}
void Query::insertValue(const char* column, const LongText& value) {
    setLongInput(new DBLiteralInfo(value, String(column)));
}
void Query::insertValue(const char* column, const Binary& value) {
    addColumnValue(column, markerText());
    DBValue& hostValue = nextSlot(hostValues_, hostSlots_);
    hostValue.kind = DBValue::binary;
    hostValue.textValue = String();
    hostValue.binaryValue = value;
}
void Query::insertValue(const char* column, const LongBinary& value) {
    setLongInput(new DBBinaryInfo(value, String(column)));
}
void Query::insertValue(const char* column, const Date& value) {
    const NumberText text = decimalChars(value.seconds());
    addColumnText(column, text.chars, text.length);
}
void Query::insertValue(const char* column, const char* value) {
    addHostText(column, String(value));
}
void Query::insertValue(const char* column, short value) {
    const NumberText text = decimalChars(value);
    addColumnText(column, text.chars, text.length);
}
void Query::insertValue(const char* column, int value) {
    const NumberText text = decimalChars(value);
    addColumnText(column, text.chars, text.length);
}
void Query::insertValue(const char* column, long value) {
    const NumberText text = decimalChars(value);
    addColumnText(column, text.chars, text.length);
}
void Query::insertValue(const char* column, float value) {
    const NumberText text = floatChars(value);
    addColumnText(column, text.chars, text.length);
}

// The condition and its value become two pieces, and only the first goes through qualifyAliases. A
// value such as 1.5 or a quoted text with a point is therefore never mistaken for an alias and a
// column.
void Query::addCondition(const char* text, const String& valuePiece) {
    where(text);
    appendTo(conditions_, valuePiece);
}

// The value itself goes to whereValues_ and only the marker into the text, so the value needs no
// quoting. Both are added in the same order.
void Query::addWhereText(const char* text, const String& value) {
    addCondition(text, markerText());
    appendTo(whereValues_, value);
}

void Query::where(const char* text) {
    appendTo(conditions_, qualifyAliases(String(text)));
}
void Query::where(const char* text, const OBID& value) {
    addCondition(text, identifierLiteral(value));
}
void Query::where(const char* text, const DirectoryText& value) {
    addWhereText(text, value);
}
void Query::where(const char* text, const PathName& value) {
    addWhereText(text, String(value.fullName()));
}
void Query::where(const char* text, const VersionNumber& value) {
    addCondition(text, quoteString(value.text()));
}
void Query::where(const char* text, const String& value) {
    addWhereText(text, value);
}
void Query::where(const char* text, const Date& value) {
    addCondition(text, decimalText(value.seconds()));
}
void Query::where(const char* text, const char* value) {
    addWhereText(text, String(value));
}
void Query::where(const char* text, short value) {
    addCondition(text, decimalText(value));
}
void Query::where(const char* text, int value) {
    addCondition(text, decimalText(value));
}
void Query::where(const char* text, long value) {
    addCondition(text, decimalText(value));
}
void Query::where(const char* text, float value) {
    addCondition(text, floatText(value));
}

void Query::orderBy(const char* text) {
    orderText_ = qualifyAliases(String(text));
}

// Uses the same list as where but leaves the text as it is: no alias prefix is added and
// backslashes stay. statementText writes these pieces with a blank after each.
void Query::appendText(const char* text) {
    appendTo(conditions_, String(text));
}

void Query::appendText(int number) {
    appendTo(conditions_, decimalText(number));
}

// ---- reuse ----

void Query::recycle() {
    // The query owns its rows and long holders, so they are deleted here. Clearing fetched_ lets
    // the next fetch run the new statement.
    delete rows_;
    rows_ = nullptr;
    fetched_ = false;
    delete longInput_;
    longInput_ = nullptr;
    longInputReplaced_ = false;
    delete longOutput_;
    longOutput_ = nullptr;
    variables_.clearAndDestroy();
    // The values let go of the texts they shared, so that the texts' holders may reuse their
    // storage.
    for (int i = 0; i < hostValues_.length; ++i) {
        const auto index = static_cast<std::size_t>(i);
        DBValue& value = index < hostSlots_.size() ? *hostSlots_[index] : *hostValues_.at(i, 0);
        value.kind = DBValue::none;
        value.textValue = emptyString();
        value.binaryValue = noBytes();
    }
    // The loops need the old lengths, so the values are emptied before the lengths are set to 0.
    for (int i = 0; i < whereValues_.length; ++i) *whereValues_.at(i, 0) = String();
    for (int i = 0; i < conditions_.length; ++i) *conditions_.at(i, 0) = String();
    // Only the lengths go back to 0; table and column slots keep their texts. from, addColumnText
    // and insertColumns compare with these, which makes a further row of the same table cheap.
    tables_.length = 0;
    columns_.length = 0;
    conditions_.length = 0;
    hostValues_.length = 0;
    whereValues_.length = 0;
    orderText_ = String();
    status_ = 0;
}

// Changes the kind and clears the status, nothing else. Tables, columns and values stay, so a
// query for a new statement needs recycle as well.
void Query::restart(int kind) {
    kind_ = kind;
    status_ = 0;
}

// ---- running ----

int Query::failIncomplete(Database& database) {
    ExceptionHandler::instance().add(ERROR, kMessageStatementFailed) << buildText(database, 0);
    status_ = -1;
    return -1;
}

int Query::execute(Database& database, ResultRowList* rows) {
    // The three checks come before openTransaction, so an incomplete statement does not open a
    // transaction.
    if (isChangeKind(kind_) && tables_.length == 0) {
        ExceptionHandler::instance().add(ERROR, kMessageNoTable);
        return failIncomplete(database);
    }
    if (isSelectKind(kind_) && variables_.count() == 0 && longOutput_ == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoColumns);
        return failIncomplete(database);
    }
    if (longInputReplaced_) {
        ExceptionHandler::instance().add(ERROR, kMessageTwoLongValues);
        return failIncomplete(database);
    }
    if (database.openTransaction() != 0) {
        status_ = -1;
        return -1;
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    // buildText has no result that tells of failure, so a message added while it runs is the sign
    // of one. Comparing with the earlier count keeps older messages from stopping this statement.
    int before = errors.count();
    String text = buildText(database, 0);
    if (errors.count() > before) {
        status_ = -1;
        return -1;
    }
    TraceSql::instance().write(text);
    if (run(text, database, rows) == 0) return 0;
    // A failed run always leaves a status, so that callers never read success.
    if (status_ == 0) status_ = -1;
    // A positive status left by run gives -1 to the caller without a message; only negative ones
    // are reported with the statement text.
    if (status_ < 0) {
        TraceSql& trace = TraceSql::instance();
        if (trace.isOpen()) trace.writeFailure(kind_, status_);
        ExceptionHandler::instance().add(ERROR, kMessageStatementFailed) << text;
    }
    return -1;
}

int Query::fetch(Database& database) {
    if (!fetched_) {
        // Set before the run, so that a failed statement is not sent again by the next call. Later
        // calls only step through the rows until recycle clears the mark.
        fetched_ = true;
        rows_ = newResultRowList();
        if (rows_ == nullptr) return failIncomplete(database);
        if (execute(database, rows_) != 0) return -1;
    }
    if (rows_ == nullptr) return -1;
    // Any result of next other than 0 ends the reading with kNoRow in status_, by which a caller
    // can tell the end of the rows from a failed run.
    if (rows_->next() != 0) {
        status_ = Database::kNoRow;
        return -1;
    }
    return 0;
}
