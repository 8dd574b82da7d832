// A small tokenizer for statement texts and the recognisers of the engine's own statements.
#include "platform/esql/StatementText.h"

#include <cctype>
#include <vector>

namespace esql {

const char kVariableParameterPrefix[] = "@esql_variable_";

namespace {

enum class TokenKind { Word, QuotedName, String, Number, Parameter, Symbol };

struct Token {
    TokenKind kind;
    size_t start;
    size_t length;
    std::string value;  // a word in upper case, a quoted name or string without its quotes
};

constexpr char kSingleQuote = '\'';
constexpr char kDoubleQuote = '"';
constexpr char kPublicUser[] = "PUBLIC";

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Skips blanks and comments ("--" to the end of the line, "/* ... */").
size_t skipSpace(const std::string& text, size_t at) {
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        } else if (text.compare(at, 2, "--") == 0) {
            size_t end = text.find('\n', at);
            at = end == std::string::npos ? text.size() : end + 1;
        } else if (text.compare(at, 2, "/*") == 0) {
            size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return at;
}

// A quoted string or name from `at` (on the opening quote); a doubled quote stands for one.
size_t readQuoted(const std::string& text, size_t at, std::string& value) {
    char quote = text[at];
    for (++at; at < text.size(); ++at) {
        if (text[at] != quote) {
            value += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == quote) {
            value += quote;
            ++at;
        } else {
            return at + 1;
        }
    }
    return at;
}

size_t readWhile(const std::string& text, size_t at, bool (*accept)(char)) {
    while (at < text.size() && accept(text[at])) ++at;
    return at;
}

bool isNumberChar(char c) { return isNameChar(c) || c == '.'; }

Token readToken(const std::string& text, size_t at) {
    Token token{TokenKind::Symbol, at, 1, std::string()};
    char c = text[at];
    size_t end = at + 1;
    if (c == kSingleQuote || c == kDoubleQuote) {
        token.kind = c == kSingleQuote ? TokenKind::String : TokenKind::QuotedName;
        end = readQuoted(text, at, token.value);
    } else if (isNameStart(c)) {
        token.kind = TokenKind::Word;
        end = readWhile(text, at, isNameChar);
        token.value = upper(text.substr(at, end - at));
    } else if (isDigit(c)) {
        token.kind = TokenKind::Number;
        end = readWhile(text, at, isNumberChar);
        token.value = text.substr(at, end - at);
    } else if ((c == ':' || c == '@') && at + 1 < text.size() && isNameStart(text[at + 1])) {
        token.kind = TokenKind::Parameter;
        end = readWhile(text, at + 1, isNameChar);
        token.value = text.substr(at, end - at);
    } else {
        token.value = std::string(1, c);
    }
    token.length = end - at;
    return token;
}

std::vector<Token> tokenize(const std::string& text) {
    std::vector<Token> tokens;
    for (size_t at = skipSpace(text, 0); at < text.size(); at = skipSpace(text, at)) {
        tokens.push_back(readToken(text, at));
        at += tokens.back().length;
    }
    return tokens;
}

// Reads the tokens of one statement front to back.
class Reader {
public:
    Reader(const std::string& text, const std::vector<Token>& tokens)
        : text_(text), tokens_(tokens) {}

    bool atEnd() const {
        return at_ >= tokens_.size() || (at_ + 1 == tokens_.size() && isSymbol(";"));
    }
    // Takes the keyword when it is next.
    bool keyword(const char* word) {
        if (at_ >= tokens_.size() || tokens_[at_].kind != TokenKind::Word ||
            tokens_[at_].value != word)
            return false;
        ++at_;
        return true;
    }
    bool symbol(const char* symbolText) {
        if (!isSymbol(symbolText)) return false;
        ++at_;
        return true;
    }
    // A name: a plain word (its text as written) or a double-quoted name.
    bool name(std::string& result) {
        if (at_ >= tokens_.size()) return false;
        const Token& token = tokens_[at_];
        if (token.kind == TokenKind::Word) {
            result = text_.substr(token.start, token.length);
        } else if (token.kind == TokenKind::QuotedName) {
            result = token.value;
        } else {
            return false;
        }
        ++at_;
        return true;
    }
    // A value: a name, a quoted string or a number.
    bool value(std::string& result) {
        if (at_ < tokens_.size() && (tokens_[at_].kind == TokenKind::String ||
                                     tokens_[at_].kind == TokenKind::Number)) {
            result = tokens_[at_++].value;
            return true;
        }
        return name(result);
    }
    // The text after the current token position, without a closing ';'.
    std::string rest() const {
        if (at_ >= tokens_.size()) return std::string();
        size_t end = tokens_.back().start + tokens_.back().length;
        if (isLastSemicolon()) end = tokens_.back().start;
        return text_.substr(tokens_[at_].start, end - tokens_[at_].start);
    }

private:
    bool isSymbol(const char* symbolText) const {
        return at_ < tokens_.size() && tokens_[at_].kind == TokenKind::Symbol &&
               tokens_[at_].value == symbolText;
    }
    bool isLastSemicolon() const {
        return tokens_.back().kind == TokenKind::Symbol && tokens_.back().value == ";";
    }

    const std::string& text_;
    const std::vector<Token>& tokens_;
    size_t at_ = 0;
};

bool readGrant(Reader& reader, EngineStatement& statement) {
    statement.kind = StatementKind::Grant;
    return reader.keyword("CONNECT") && reader.keyword("TO") && reader.name(statement.user) &&
           reader.keyword("IDENTIFIED") && reader.keyword("BY") &&
           reader.value(statement.password) && reader.atEnd();
}

// After SET [TEMPORARY] OPTION: [user.]option = [value].
bool readOption(Reader& reader, EngineStatement& statement) {
    statement.kind = StatementKind::SetOption;
    std::string first;
    if (!reader.name(first)) return false;
    statement.user = kPublicUser;
    statement.option = first;
    if (reader.symbol(".")) {
        statement.user = first;
        if (!reader.name(statement.option)) return false;
    }
    if (!reader.symbol("=")) return false;
    if (reader.atEnd()) return true;
    return reader.value(statement.value) && reader.atEnd();
}

bool readSet(Reader& reader, EngineStatement& statement) {
    if (reader.keyword("TEMPORARY")) {
        statement.temporary = true;
        return reader.keyword("OPTION") && readOption(reader, statement);
    }
    if (reader.keyword("OPTION")) return readOption(reader, statement);
    statement.kind = StatementKind::SetVariable;
    if (!reader.name(statement.variable) || !reader.symbol("=") || reader.atEnd()) return false;
    statement.expression = reader.rest();
    return true;
}

bool readRollback(Reader& reader, EngineStatement& statement) {
    reader.keyword("WORK");
    statement.kind = reader.keyword("RELEASE") ? StatementKind::RollbackRelease
                                               : StatementKind::Rollback;
    return reader.atEnd();
}

bool readCommit(Reader& reader, EngineStatement& statement) {
    statement.kind = StatementKind::Commit;
    reader.keyword("WORK");
    return reader.atEnd();
}

bool readCreate(Reader& reader, EngineStatement& statement) {
    if (!reader.keyword("VARIABLE")) {
        statement.kind = StatementKind::DataDefinition;
        return true;
    }
    statement.kind = StatementKind::CreateVariable;
    if (!reader.name(statement.variable) || reader.atEnd()) return false;
    statement.type = reader.rest();
    return true;
}

bool readDrop(Reader& reader, EngineStatement& statement) {
    if (!reader.keyword("VARIABLE")) {
        statement.kind = StatementKind::DataDefinition;
        return true;
    }
    statement.kind = StatementKind::DropVariable;
    return reader.name(statement.variable) && reader.atEnd();
}

// Whether the word token at `index` is a plain name (not part of a qualified name).
bool isPlainName(const std::vector<Token>& tokens, size_t index) {
    auto isPoint = [&](size_t i) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Symbol && tokens[i].value == ".";
    };
    return tokens[index].kind == TokenKind::Word && !isPoint(index + 1) &&
           (index == 0 || !isPoint(index - 1));
}

// Whether the tokens from `index` are an owner prefix: a string, then at once a point, then at
// once a name.
bool isOwnerPrefix(const std::vector<Token>& tokens, size_t index) {
    if (index + 2 >= tokens.size()) return false;
    const Token& owner = tokens[index];
    const Token& point = tokens[index + 1];
    const Token& name = tokens[index + 2];
    return owner.kind == TokenKind::String && point.kind == TokenKind::Symbol &&
           point.value == "." && point.start == owner.start + owner.length &&
           name.start == point.start + 1 &&
           (name.kind == TokenKind::Word || name.kind == TokenKind::QuotedName);
}

}  // namespace

bool classifyStatement(const std::string& text, EngineStatement& statement, std::string& item) {
    statement = EngineStatement();
    std::vector<Token> tokens = tokenize(text);
    Reader reader(text, tokens);
    bool wellFormed = true;
    if (reader.keyword("COMMIT")) {
        item = "COMMIT";
        wellFormed = readCommit(reader, statement);
    } else if (reader.keyword("ROLLBACK")) {
        item = "ROLLBACK";
        wellFormed = readRollback(reader, statement);
    } else if (reader.keyword("GRANT")) {
        item = "GRANT";
        wellFormed = readGrant(reader, statement);
    } else if (reader.keyword("SET")) {
        item = "SET";
        wellFormed = readSet(reader, statement);
    } else if (reader.keyword("CREATE")) {
        item = "CREATE";
        wellFormed = readCreate(reader, statement);
    } else if (reader.keyword("DROP")) {
        item = "DROP";
        wellFormed = readDrop(reader, statement);
    } else if (reader.keyword("ALTER")) {
        statement.kind = StatementKind::DataDefinition;
    } else if (reader.keyword("UPDATE") || reader.keyword("DELETE")) {
        statement.kind = StatementKind::RowChange;
    }
    return wellFormed;
}

std::string rewriteForSqlite(const std::string& text,
                             const std::function<bool(const std::string&)>& isVariable) {
    std::vector<Token> tokens = tokenize(text);
    std::string result;
    size_t copied = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (isOwnerPrefix(tokens, i)) {
            result.append(text, copied, token.start - copied);
            copied = tokens[i + 2].start;
            ++i;
        } else if (isPlainName(tokens, i) && isVariable(text.substr(token.start, token.length))) {
            result.append(text, copied, token.start - copied);
            result += kVariableParameterPrefix;
            result += foldName(text.substr(token.start, token.length));
            copied = token.start + token.length;
        }
    }
    result.append(text, copied, std::string::npos);
    return result;
}

std::string foldName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace esql
