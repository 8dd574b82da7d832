// The shape of the last statement text whose literals were lifted: its characters outside
// the lifted literals, the kinds of those literals, and the lifted text. A row-by-row restore
// sends one INSERT per row that differs only in its values; a text that matches the shape
// byte for byte outside its literal spans, with a literal of the same kind read at each span
// as the tokenizer reads it, has the same tokens outside the literals, the same statement kind
// and the same lifted text, so it needs no tokenizing and no rewriting of its own.
#pragma once

#include "platform/esql/StatementText.h"

#include <cstddef>
#include <string>
#include <vector>

namespace esql {

class StatementShape {
public:
    // Remembers `text` (zero-terminated), its lifted `literals` (in text order), its lifted
    // form and its kind.
    void remember(const char* text, const std::vector<Literal>& literals, const std::string& lifted,
                  StatementKind kind);
    // Forgets the shape: after a change of what the rewriting depends on (the connection
    // variables, whether literals are lifted).
    void forget();

    // Whether `text` has the remembered shape; then `literals` holds its own literals.
    bool match(const char* text, std::vector<Literal>& literals) const;
    // The same for a text of `size` characters.
    bool match(const char* text, size_t size, std::vector<Literal>& literals) const;

    const std::string& lifted() const { return lifted_; }
    StatementKind kind() const { return kind_; }

private:
    // A part of the remembered text between two literals, then the literal's kind.
    struct Piece {
        size_t start;
        size_t length;
        Literal::Kind literal;
    };

    bool known_ = false;
    std::string text_;
    std::vector<Piece> pieces_;  // one for each literal
    size_t tailStart_ = 0;       // the text after the last literal
    std::string lifted_;
    StatementKind kind_ = StatementKind::Sql;
};

}  // namespace esql
