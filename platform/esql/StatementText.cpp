// A small tokenizer for statement texts, the reading of inserts, and the rewriting for SQLite
// with the lifting of literal values. The engine's own statements are recognised in
// EngineStatementReader.cpp.
#include "platform/esql/StatementText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace esql {

const char kVariableParameterPrefix[] = "@esql_variable_";
const char kLiteralParameterPrefix[] = "@esql_literal_";

namespace {

constexpr char kSingleQuote = '\'';
constexpr char kDoubleQuote = '"';

// Character classes of the tokenizer, by byte: ASCII as the C locale classifies it, bytes
// above 127 in no class whatever the process's locale.
enum CharClass : uint8_t { kSpace = 1, kNameStart = 2, kDigitClass = 4, kPoint = 8 };

struct CharClasses {
    uint8_t of[256];
};

constexpr CharClasses makeCharClasses() {
    CharClasses classes{};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes.of[static_cast<unsigned char>(c)] |= kSpace;
    for (int c = 'a'; c <= 'z'; ++c) classes.of[c] |= kNameStart;
    for (int c = 'A'; c <= 'Z'; ++c) classes.of[c] |= kNameStart;
    for (int c = '0'; c <= '9'; ++c) classes.of[c] |= kDigitClass;
    classes.of[static_cast<unsigned char>('_')] |= kNameStart;
    classes.of[static_cast<unsigned char>('.')] |= kPoint;
    return classes;
}

constexpr CharClasses kCharClasses = makeCharClasses();

uint8_t classOf(char c) { return kCharClasses.of[static_cast<unsigned char>(c)]; }

// Upper case of an ASCII letter; every other byte as it is.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool isSpace(char c) { return (classOf(c) & kSpace) != 0; }
bool isNameStart(char c) { return (classOf(c) & kNameStart) != 0; }
bool isNameChar(char c) { return (classOf(c) & (kNameStart | kDigitClass)) != 0; }
bool isDigit(char c) { return (classOf(c) & kDigitClass) != 0; }
bool isNumberChar(char c) { return (classOf(c) & (kNameStart | kDigitClass | kPoint)) != 0; }
bool isExponent(char c) { return c == 'e' || c == 'E'; }
bool isSign(char c) { return c == '+' || c == '-'; }

// Skips blanks and comments ("--" to the end of the line, "/* ... */").
size_t skipSpace(const char* text, size_t size, size_t at) {
    while (at < size) {
        if (isSpace(text[at])) {
            ++at;
        } else if (text[at] == '-' && at + 1 < size && text[at + 1] == '-') {
            const void* end = std::memchr(text + at, '\n', size - at);
            at = end ? size_t(static_cast<const char*>(end) - text) + 1 : size;
        } else if (text[at] == '/' && at + 1 < size && text[at + 1] == '*') {
            const char* end = std::strstr(text + at + 2, "*/");
            at = end ? size_t(end - text) + 2 : size;
        } else {
            break;
        }
    }
    return at;
}

// The end of a quoted string or name from `at` (on the opening quote); a doubled quote
// stands for one. `closed` tells whether the closing quote was found.
size_t skipQuoted(const char* text, size_t size, size_t at, bool& closed) {
    char quote = text[at];
    for (++at; at < size; ++at) {
        // The next quote, found at once.
        const void* next = std::memchr(text + at, quote, size - at);
        if (next == nullptr) {
            at = size;
            break;
        }
        at = size_t(static_cast<const char*>(next) - text);
        if (at + 1 < size && text[at + 1] == quote) {
            ++at;
        } else {
            closed = true;
            return at + 1;
        }
    }
    closed = false;
    return at;
}

template <typename Accept>
size_t skipWhile(const char* text, size_t size, size_t at, Accept accept) {
    while (at < size && accept(text[at])) ++at;
    return at;
}

// A number: digits and points, an exponent with its sign, and whatever name characters are
// glued to it (SQLite refuses such a token; it stays one token so that it is never lifted).
size_t skipNumber(const char* text, size_t size, size_t at) {
    size_t end = at;
    while (end < size && (isDigit(text[end]) || text[end] == '.')) ++end;
    if (end < size && isExponent(text[end])) {
        size_t digits = end + 1;
        if (digits < size && isSign(text[digits])) ++digits;
        if (digits < size && isDigit(text[digits])) end = skipWhile(text, size, digits, isDigit);
    }
    return skipWhile(text, size, end, isNumberChar);
}

// Whether the span is a decimal number with a point or an exponent, in SQLite's form.
bool isRealNumber(const char* text, size_t length) {
    size_t at = 0;
    size_t digits = 0;
    while (at < length && isDigit(text[at])) ++at, ++digits;
    bool real = false;
    if (at < length && text[at] == '.') {
        real = true;
        for (++at; at < length && isDigit(text[at]); ++at) ++digits;
    }
    if (digits == 0) return false;
    if (at < length && isExponent(text[at])) {
        real = true;
        ++at;
        if (at < length && isSign(text[at])) ++at;
        size_t exponentDigits = 0;
        while (at < length && isDigit(text[at])) ++at, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return real && at == length;
}

// The value of a run of digits; false when it is no such run or does not fit 64 bits.
bool readInteger(const char* text, size_t length, int64_t& value) {
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
    constexpr uint64_t kBase = 10;
    uint64_t result = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!isDigit(text[i])) return false;
        uint64_t digit = uint64_t(text[i] - '0');
        if (result > (kMax - digit) / kBase) return false;
        result = result * kBase + digit;
    }
    value = int64_t(result);
    return length > 0;
}

// A number token of at most 18 digits and nothing else (which no 64 bits overflow) read in one
// pass, as skipNumber and readInteger read it; false for any other token, which they then read.
bool readShortInteger(const char* text, size_t size, size_t at, Literal& literal) {
    constexpr size_t kSafeDigits = 18;
    constexpr uint64_t kBase = 10;
    const size_t limit = std::min(size, at + kSafeDigits);
    uint64_t value = 0;
    size_t end = at;
    for (; end < limit && isDigit(text[end]); ++end) value = value * kBase + uint64_t(text[end] - '0');
    if (end == at || (end < size && isNumberChar(text[end]))) return false;
    literal.length = end - at;
    literal.integer = int64_t(value);
    return true;
}

// The keywords the rewriting looks for, one bit each.
enum Keyword : uint32_t {
    kWhere = 1u << 0, kValues = 1u << 1, kSet = 1u << 2, kFrom = 1u << 3, kReturning = 1u << 4,
    kOrder = 1u << 5, kLimit = 1u << 6, kAnd = 1u << 7, kOr = 1u << 8, kGroup = 1u << 9,
    kHaving = 1u << 10, kWindow = 1u << 11, kUnion = 1u << 12, kIntersect = 1u << 13,
    kExcept = 1u << 14, kSelect = 1u << 15, kWith = 1u << 16, kInsert = 1u << 17,
    kUpdate = 1u << 18, kDelete = 1u << 19,
};

struct KeywordText {
    const char* word;
    size_t length;
    uint32_t bit;
};
const KeywordText kKeywords[] = {
    {"WHERE", 5, kWhere},   {"VALUES", 6, kValues},  {"SET", 3, kSet},
    {"FROM", 4, kFrom},     {"RETURNING", 9, kReturning}, {"ORDER", 5, kOrder},
    {"LIMIT", 5, kLimit},   {"AND", 3, kAnd},        {"OR", 2, kOr},
    {"GROUP", 5, kGroup},   {"HAVING", 6, kHaving},  {"WINDOW", 6, kWindow},
    {"UNION", 5, kUnion},   {"INTERSECT", 9, kIntersect}, {"EXCEPT", 6, kExcept},
    {"SELECT", 6, kSelect}, {"WITH", 4, kWith},      {"INSERT", 6, kInsert},
    {"UPDATE", 6, kUpdate}, {"DELETE", 6, kDelete},
};
// The shortest and longest of them.
constexpr size_t kShortestKeyword = 2;
constexpr size_t kLongestKeyword = 9;

// The words that end an assigned or compared value.
constexpr uint32_t kAfterAssignment = kWhere | kFrom | kReturning | kOrder | kLimit;
constexpr uint32_t kAfterComparison = kAnd | kOr | kOrder | kGroup | kLimit | kHaving | kWindow |
                                      kUnion | kIntersect | kExcept | kReturning;
// The words after which a WHERE clause ends at its own level.
constexpr uint32_t kAfterWhere =
    kOrder | kGroup | kLimit | kHaving | kWindow | kUnion | kIntersect | kExcept | kReturning;
// The words after which an UPDATE's SET list ends.
constexpr uint32_t kAfterSet = kFrom | kReturning | kOrder | kLimit;
// The words that open a query inside parentheses.
constexpr uint32_t kQueryStart = kSelect | kValues | kWith;
constexpr uint32_t kRowStatements = kSelect | kInsert | kUpdate | kDelete;

// The keyword bit of a word, 0 for any other word.
uint32_t keywordOf(const char* word, size_t length) {
    if (length < kShortestKeyword || length > kLongestKeyword) return 0;
    char upper[kLongestKeyword];
    for (size_t i = 0; i < length; ++i) upper[i] = upperAscii(word[i]);
    for (const KeywordText& keyword : kKeywords) {
        if (keyword.length == length && std::memcmp(keyword.word, upper, length) == 0) return keyword.bit;
    }
    return 0;
}

}  // namespace

std::string Literal::text(const char* statement) const {
    std::string value;
    value.reserve(length - 2);
    for (size_t at = start + 1; at + 1 < start + length; ++at) {
        value += statement[at];
        if (statement[at] == kSingleQuote) ++at;
    }
    return value;
}

// ---- tokens ---------------------------------------------------------------------------------

void StatementText::read(const char* text) {
    text_ = text;
    size_ = std::strlen(text);
    tokens_.clear();
    for (size_t at = skipSpace(text, size_, 0); at < size_; at = skipSpace(text, size_, at)) {
        Token token{TokenKind::Symbol, at, 1, true, 0};
        char c = text[at];
        size_t end = at + 1;
        if (c == kSingleQuote || c == kDoubleQuote) {
            token.kind = c == kSingleQuote ? TokenKind::String : TokenKind::QuotedName;
            end = skipQuoted(text, size_, at, token.closed);
        } else if (isNameStart(c)) {
            token.kind = TokenKind::Word;
            end = skipWhile(text, size_, at, isNameChar);
            token.keyword = keywordOf(text + at, end - at);
        } else if (isDigit(c)) {
            token.kind = TokenKind::Number;
            end = skipNumber(text, size_, at);
        } else if ((c == ':' || c == '@') && at + 1 < size_ && isNameStart(text[at + 1])) {
            token.kind = TokenKind::Parameter;
            end = skipWhile(text, size_, at + 1, isNameChar);
        }
        token.length = end - at;
        tokens_.push_back(token);
        at = end;
    }
}

bool StatementText::isSymbol(size_t index, char symbol) const {
    return index < tokens_.size() && tokens_[index].kind == TokenKind::Symbol &&
           text_[tokens_[index].start] == symbol;
}

// Whether the token is the word, in any case.
bool StatementText::isWord(size_t index, const char* upperWord) const {
    if (index >= tokens_.size() || tokens_[index].kind != TokenKind::Word) return false;
    const Token& token = tokens_[index];
    if (std::strlen(upperWord) != token.length) return false;
    for (size_t i = 0; i < token.length; ++i) {
        if (upperAscii(text_[token.start + i]) != upperWord[i]) return false;
    }
    return true;
}

bool StatementText::isKeyword(size_t index, uint32_t keywords) const {
    return index < tokens_.size() && (tokens_[index].keyword & keywords) != 0;
}

bool StatementText::isRowStatement() const {
    return isKeyword(0, kRowStatements);
}

bool StatementText::hasNumberedParameter() const {
    for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
        if (isSymbol(i, '?') && tokens_[i + 1].kind == TokenKind::Number &&
            tokens_[i + 1].start == tokens_[i].start + 1) {
            return true;
        }
    }
    return false;
}

// ---- inserts --------------------------------------------------------------------------------

bool StatementText::mayInsert() const {
    for (size_t i = 0; i < tokens_.size(); ++i) {
        if (isKeyword(i, kInsert) || (isWord(i, "REPLACE") && isWord(i + 1, "INTO"))) return true;
    }
    return false;
}

// A name as written (a word) or quoted (a closed "..." with doubled quotes made single).
bool StatementText::readName(size_t index, std::string& name) const {
    if (index >= tokens_.size()) return false;
    const Token& token = tokens_[index];
    if (token.kind == TokenKind::Word) {
        name.assign(text_ + token.start, token.length);
        return true;
    }
    if (token.kind != TokenKind::QuotedName || !token.closed || token.length < 2) return false;
    name.clear();
    for (size_t at = token.start + 1; at + 1 < token.start + token.length; ++at) {
        name += text_[at];
        if (text_[at] == kDoubleQuote) ++at;
    }
    return true;
}

// One value of the VALUES row from `index`, which moves past it.
bool StatementText::readInsertValue(size_t& index, InsertValue& value) const {
    if (index >= tokens_.size()) return false;
    const Token& token = tokens_[index];
    value = InsertValue{InsertValue::Kind::Parameter, std::string(), 0};
    if (isSymbol(index, '?')) {
        // ?NNN: the number follows the mark at once.
        bool numbered = index + 1 < tokens_.size() && tokens_[index + 1].kind == TokenKind::Number &&
                        tokens_[index + 1].start == token.start + 1;
        size_t length = numbered ? 1 + tokens_[index + 1].length : 1;
        value.parameter.assign(text_ + token.start, length);
        index += numbered ? 2 : 1;
        return true;
    }
    if (token.kind == TokenKind::Parameter) {
        value.parameter.assign(text_ + token.start, token.length);
    } else if (isWord(index, "NULL")) {
        value.kind = InsertValue::Kind::Null;
    } else if (token.kind == TokenKind::String && token.closed && token.length >= 2) {
        value.kind = InsertValue::Kind::Text;
        Literal literal{Literal::Kind::Text, token.start, token.length};
        value.textBytes = literal.text(text_).size();
    } else if (token.kind == TokenKind::Number ||
               ((isSymbol(index, '-') || isSymbol(index, '+')) && index + 1 < tokens_.size() &&
                tokens_[index + 1].kind == TokenKind::Number)) {
        value.kind = InsertValue::Kind::Number;
        if (token.kind != TokenKind::Number) ++index;
    } else {
        return false;
    }
    ++index;
    return true;
}

bool StatementText::readInsertRow(InsertRow& row) const {
    row = InsertRow();
    size_t i = 0;
    if (!isKeyword(i++, kInsert)) return false;
    if (isKeyword(i, kOr)) i += 2;
    if (!isWord(i++, "INTO") || !readName(i++, row.table)) return false;
    if (isSymbol(i, '.')) {
        row.schema = std::move(row.table);
        if (!readName(i + 1, row.table)) return false;
        i += 2;
    }
    if (isSymbol(i, '(')) {
        do {
            std::string column;
            if (!readName(++i, column)) return false;
            row.columns.push_back(std::move(column));
        } while (isSymbol(++i, ','));
        if (!isSymbol(i++, ')')) return false;
    }
    if (!isKeyword(i++, kValues) || !isSymbol(i, '(')) return false;
    do {
        InsertValue value;
        if (!readInsertValue(++i, value)) return false;
        row.values.push_back(std::move(value));
    } while (isSymbol(i, ','));
    if (!isSymbol(i++, ')')) return false;
    if (isSymbol(i, ';')) ++i;
    return i == tokens_.size();
}

bool StatementText::mayUpdate() const {
    for (size_t i = 0; i < tokens_.size(); ++i) {
        if (isKeyword(i, kUpdate)) return true;
    }
    return false;
}

bool StatementText::readUpdateTarget(std::string& schema, std::string& table) const {
    schema.clear();
    size_t i = 0;
    if (!isKeyword(i++, kUpdate)) return false;
    if (isKeyword(i, kOr)) i += 2;
    if (!readName(i++, table)) return false;
    if (isSymbol(i, '.')) {
        schema = std::move(table);
        if (!readName(i + 1, table)) return false;
    }
    return true;
}

// ---- rewriting ------------------------------------------------------------------------------

// Whether the word token at `index` is a plain name (not part of a qualified name).
bool StatementText::isPlainName(size_t index) const {
    return tokens_[index].kind == TokenKind::Word && !isSymbol(index + 1, '.') &&
           (index == 0 || !isSymbol(index - 1, '.'));
}

// Whether the tokens from `index` are an owner prefix: a string, then at once a point, then at
// once a name.
bool StatementText::isOwnerPrefix(size_t index) const {
    if (index + 2 >= tokens_.size()) return false;
    const Token& owner = tokens_[index];
    const Token& point = tokens_[index + 1];
    const Token& name = tokens_[index + 2];
    return owner.kind == TokenKind::String && isSymbol(index + 1, '.') &&
           point.start == owner.start + owner.length && name.start == point.start + 1 &&
           (name.kind == TokenKind::Word || name.kind == TokenKind::QuotedName);
}

// The first token of the value whose literal is at `index`: its sign, when a number has one.
size_t StatementText::valueStart(size_t index) const {
    bool signed_ = tokens_[index].kind == TokenKind::Number && index > 0 &&
                   (isSymbol(index - 1, '-') || isSymbol(index - 1, '+'));
    return signed_ ? index - 1 : index;
}

// Whether the token at `index` (past the value) ends it: the end of the statement, a ',', a
// ')', or one of the words.
bool StatementText::endsValue(size_t index, uint32_t keywords) const {
    if (index >= tokens_.size() || isSymbol(index, ',') || isSymbol(index, ')')) return true;
    if (isSymbol(index, ';') && index + 1 == tokens_.size()) return true;
    return isKeyword(index, keywords);
}

// An item of a VALUES row: between '(' or ',' and ',' or ')'.
bool StatementText::isValueInRow(size_t index) const {
    size_t start = valueStart(index);
    if (start == 0 || !(isSymbol(start - 1, '(') || isSymbol(start - 1, ','))) return false;
    return isSymbol(index + 1, ',') || isSymbol(index + 1, ')');
}

// The value of a SET assignment: after '=', up to ',', WHERE or the end.
bool StatementText::isAssignedValue(size_t index) const {
    size_t start = valueStart(index);
    if (start == 0 || !isSymbol(start - 1, '=')) return false;
    return endsValue(index + 1, kAfterAssignment) && !isSymbol(index + 1, ')');
}

// The right side of a comparison (=, ==, <>, !=, <, <=, >, >=), up to AND, OR, ')' or the
// end of the condition.
bool StatementText::isComparedValue(size_t index) const {
    size_t start = valueStart(index);
    if (start == 0) return false;
    size_t op = start - 1;
    auto gluedTo = [&](char symbol) {
        return op > 0 && isSymbol(op - 1, symbol) &&
               tokens_[op - 1].start + tokens_[op - 1].length == tokens_[op].start;
    };
    bool comparison = isSymbol(op, '=') || (isSymbol(op, '<') && !gluedTo('<')) ||
                      (isSymbol(op, '>') && !gluedTo('>') && !gluedTo('-'));
    return comparison && endsValue(index + 1, kAfterComparison) && !isSymbol(index + 1, ',');
}

bool StatementText::readLiteralAt(const char* text, size_t size, size_t at, Literal::Kind kind,
                                  Literal& literal) {
    if (at >= size) return false;
    literal.kind = kind;
    literal.start = at;
    if (kind == Literal::Kind::Text) {
        if (text[at] != kSingleQuote) return false;
        // Mostly the next quote closes the string.
        const auto* next = static_cast<const char*>(std::memchr(text + at + 1, kSingleQuote, size - at - 1));
        if (next != nullptr && (next + 1 == text + size || next[1] != kSingleQuote)) {
            literal.length = size_t(next - text) + 1 - at;
            literal.plain = true;
            return true;
        }
        bool closed = false;
        literal.plain = false;
        literal.length = skipQuoted(text, size, at, closed) - at;
        return closed;
    }
    if (!isDigit(text[at])) return false;
    if (kind == Literal::Kind::Integer && readShortInteger(text, size, at, literal)) return true;
    literal.length = skipNumber(text, size, at) - at;
    if (kind == Literal::Kind::Integer) return readInteger(text + at, literal.length, literal.integer);
    // A number read exactly has a point or an exponent: a real, no integer.
    literal.exact = readExactReal(text + at, literal.length, literal.real);
    if (literal.exact) return true;
    int64_t ignored = 0;
    return !readInteger(text + at, literal.length, ignored) && isRealNumber(text + at, literal.length);
}

bool StatementText::readLiteral(size_t index, Literal& literal) const {
    const Token& token = tokens_[index];
    literal.start = token.start;
    literal.length = token.length;
    if (token.kind == TokenKind::String) {
        literal.kind = Literal::Kind::Text;
        return token.closed && token.length >= 2;
    }
    if (token.kind != TokenKind::Number) return false;
    const char* text = text_ + token.start;
    if (readInteger(text, token.length, literal.integer)) {
        literal.kind = Literal::Kind::Integer;
        return true;
    }
    literal.kind = Literal::Kind::Real;
    return isRealNumber(text, token.length);
}

namespace {

enum class Clause { Other, Values, Set, Where };

// The clause a token is in, per level of parentheses that opens a query of its own.
struct Scope {
    size_t depth;
    Clause clause;
};

// Scopes deeper than this are read as Other: their literals stay in the text.
constexpr size_t kMaxScopes = 16;

}  // namespace

void StatementText::rewrite(const VariableTest& isVariable, std::string& out,
                            std::vector<Literal>* literals) const {
    out.clear();
    out.reserve(size_ + (literals ? size_ / 2 : 0));
    // SQLite numbers a named parameter after the largest number before it, so a lifted
    // literal ahead of a "?NNN" would take that number and its value.
    const bool lifting = literals && isRowStatement() && !hasNumberedParameter();
    const bool inserting = isKeyword(0, kInsert);
    const bool updating = isKeyword(0, kUpdate);
    std::array<Scope, kMaxScopes> scopes{};
    size_t scopeCount = 1;
    size_t depth = 0;
    size_t copied = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const Token& token = tokens_[i];
        Scope& scope = scopes[scopeCount - 1];
        if (scope.clause == Clause::Values && depth == scope.depth && !isSymbol(i, '(') &&
            !isSymbol(i, ',')) {
            scope.clause = Clause::Other;
        }
        if (isSymbol(i, '(')) {
            ++depth;
            bool query = isKeyword(i + 1, kQueryStart);
            if (query && scopeCount < kMaxScopes) scopes[scopeCount++] = Scope{depth, Clause::Other};
            if (query && scopeCount == kMaxScopes) scopes[scopeCount - 1].clause = Clause::Other;
        } else if (isSymbol(i, ')')) {
            if (depth > 0) --depth;
            while (scopeCount > 1 && scopes[scopeCount - 1].depth > depth) --scopeCount;
        } else if (token.kind == TokenKind::Word && depth == scope.depth) {
            if (isKeyword(i, kWhere)) {
                scope.clause = Clause::Where;
            } else if (inserting && depth == 0 && isKeyword(i, kValues)) {
                scope.clause = Clause::Values;
            } else if (updating && depth == 0 && isKeyword(i, kSet)) {
                scope.clause = Clause::Set;
            } else if ((scope.clause == Clause::Where && isKeyword(i, kAfterWhere)) ||
                       (scope.clause == Clause::Set && isKeyword(i, kAfterSet))) {
                scope.clause = Clause::Other;
            }
        }
        if (isOwnerPrefix(i)) {
            out.append(text_ + copied, token.start - copied);
            copied = tokens_[i + 2].start;
            ++i;
            continue;
        }
        if (token.kind == TokenKind::Word && isPlainName(i) && isVariable(text_ + token.start, token.length)) {
            out.append(text_ + copied, token.start - copied);
            out += kVariableParameterPrefix;
            for (size_t k = 0; k < token.length; ++k)
                out += char(std::tolower(static_cast<unsigned char>(text_[token.start + k])));
            copied = token.start + token.length;
            continue;
        }
        bool literalToken = token.kind == TokenKind::String || token.kind == TokenKind::Number;
        if (!lifting || !literalToken || scopeCount == kMaxScopes) continue;
        const Scope& current = scopes[scopeCount - 1];
        bool value = (current.clause == Clause::Values && depth == current.depth + 1 && isValueInRow(i)) ||
                     (current.clause == Clause::Set && depth == current.depth && isAssignedValue(i)) ||
                     (current.clause == Clause::Where && depth >= current.depth && isComparedValue(i));
        Literal literal{Literal::Kind::Text, 0, 0};
        if (!value || !readLiteral(i, literal)) continue;
        literals->push_back(literal);
        out.append(text_ + copied, token.start - copied);
        out += kLiteralParameterPrefix;
        out += std::to_string(literals->size());
        copied = token.start + token.length;
    }
    out.append(text_ + copied, size_ - copied);
}

// ---- the plain functions --------------------------------------------------------------------

bool readExactReal(const char* text, size_t length, double& value) {
    constexpr uint64_t kExactLimit = uint64_t(1) << 53;
    constexpr int kExactPowerOfTen = 22;
    constexpr int kExponentLimit = 400;
    constexpr uint64_t kBase = 10;
    uint64_t digits = 0;
    size_t mantissaDigits = 0;
    int power = 0;
    size_t at = 0;
    auto takeDigit = [&](char c) {
        digits = digits * kBase + uint64_t(c - '0');
        ++mantissaDigits;
        return digits <= kExactLimit;
    };
    for (; at < length && isDigit(text[at]); ++at) {
        if (!takeDigit(text[at])) return false;
    }
    bool real = false;
    if (at < length && text[at] == '.') {
        real = true;
        for (++at; at < length && isDigit(text[at]); ++at, --power) {
            if (!takeDigit(text[at])) return false;
        }
    }
    if (at < length && isExponent(text[at])) {
        real = true;
        ++at;
        int sign = 1;
        if (at < length && isSign(text[at])) sign = text[at++] == '-' ? -1 : 1;
        int exponent = 0;
        const size_t exponentStart = at;
        for (; at < length && isDigit(text[at]); ++at) {
            exponent = exponent * int(kBase) + (text[at] - '0');
            if (exponent > kExponentLimit) return false;
        }
        if (at == exponentStart) return false;
        power += sign * exponent;
    }
    // What isRealNumber asks: digits, a point or an exponent, nothing after.
    if (at != length || mantissaDigits == 0 || !real) return false;
    if (digits == 0) {
        value = 0.0;
        return true;
    }
    for (; power < 0 && digits % kBase == 0; ++power) digits /= kBase;
    for (; power > 0; --power) {
        if (digits > kExactLimit / kBase) return false;
        digits *= kBase;
    }
    if (power < -kExactPowerOfTen) return false;
    uint64_t fives = 1;
    for (int i = power; i < 0; ++i) fives *= 5;
    if (digits % fives != 0) return false;
    // digits / fives is below 2^53 and 2^-power is a double: the quotient is exact.
    value = double(digits / fives) / double(uint64_t(1) << -power);
    return true;
}

bool classifyStatement(const std::string& text, EngineStatement& statement, std::string& item) {
    StatementText statementText;
    statementText.read(text.c_str());
    return statementText.classify(statement, item);
}

std::string rewriteForSqlite(const std::string& text,
                             const std::function<bool(const std::string&)>& isVariable) {
    StatementText statementText;
    statementText.read(text.c_str());
    std::string result;
    statementText.rewrite(
        [&](const char* name, size_t length) { return isVariable(std::string(name, length)); }, result,
        nullptr);
    return result;
}

std::string foldName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace esql
