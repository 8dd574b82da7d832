// The reader of engine statements: a statement's tokens (StatementText.h) read front to back
// by keywords, symbols, names and values, as the recognisers of the engine's own statements
// (COMMIT WORK, ROLLBACK WORK [RELEASE], GRANT CONNECT, SET [TEMPORARY] OPTION, CREATE, SET and
// DROP VARIABLE) take them after their first word.
#pragma once

#include "platform/esql/StatementText.h"

#include <string>
#include <vector>

namespace esql {

// Reads the tokens of one statement front to back.
class StatementText::Reader {
public:
    explicit Reader(const StatementText& statement) : statement_(statement) {}

    bool atEnd() const {
        size_t count = tokens().size();
        return at_ >= count || (at_ + 1 == count && statement_.isSymbol(at_, ';'));
    }
    // Takes the keyword when it is next.
    bool keyword(const char* word) {
        if (!statement_.isWord(at_, word)) return false;
        ++at_;
        return true;
    }
    bool symbol(char symbolChar) {
        if (!statement_.isSymbol(at_, symbolChar)) return false;
        ++at_;
        return true;
    }
    // A name: a plain word (its text as written) or a double-quoted name.
    bool name(std::string& result) {
        if (at_ >= tokens().size()) return false;
        const Token& token = tokens()[at_];
        if (token.kind == TokenKind::Word) {
            result.assign(statement_.text_ + token.start, token.length);
        } else if (token.kind == TokenKind::QuotedName) {
            result = unquoted(token);
        } else {
            return false;
        }
        ++at_;
        return true;
    }
    // A value: a name, a quoted string or a number.
    bool value(std::string& result) {
        if (at_ < tokens().size() && tokens()[at_].kind == TokenKind::String) {
            result = unquoted(tokens()[at_++]);
            return true;
        }
        if (at_ < tokens().size() && tokens()[at_].kind == TokenKind::Number) {
            const Token& token = tokens()[at_++];
            result.assign(statement_.text_ + token.start, token.length);
            return true;
        }
        return name(result);
    }
    // The text after the current token position, without a closing ';'.
    std::string rest() const {
        if (at_ >= tokens().size()) return std::string();
        size_t last = tokens().size() - 1;
        size_t end = tokens()[last].start + tokens()[last].length;
        if (statement_.isSymbol(last, ';')) end = tokens()[last].start;
        size_t start = tokens()[at_].start;
        return std::string(statement_.text_ + start, end - start);
    }

private:
    const std::vector<Token>& tokens() const { return statement_.tokens_; }

    // A quoted token's characters without the quotes; a doubled quote stands for one.
    std::string unquoted(const Token& token) const {
        const char* text = statement_.text_;
        char quote = text[token.start];
        size_t end = token.start + token.length - (token.closed ? 1 : 0);
        std::string result;
        for (size_t at = token.start + 1; at < end; ++at) {
            result += text[at];
            if (text[at] == quote) ++at;
        }
        return result;
    }

    const StatementText& statement_;
    size_t at_ = 0;
};

}  // namespace esql
