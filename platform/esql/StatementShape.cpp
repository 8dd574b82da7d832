// Matching a statement text against the shape of the last lifted one.
#include "platform/esql/StatementShape.h"

#include <cstring>

namespace esql {

void StatementShape::remember(const char* text, const std::vector<Literal>& literals,
                              const std::string& lifted, StatementKind kind) {
    // For "VALUES (12, 'ab')" the pieces start at 0 with length 8 and at 10 with length 2, and the
    // tail is the ")" at 16. A sign before a number belongs to the piece, so -5 does not match 5.
    text_.assign(text);
    pieces_.clear();
    size_t copied = 0;
    for (const Literal& literal : literals) {
        pieces_.push_back({copied, literal.start - copied, literal.kind});
        copied = literal.start + literal.length;
    }
    tailStart_ = copied;
    lifted_ = lifted;
    kind_ = kind;
    known_ = true;
}

void StatementShape::forget() { known_ = false; }

bool StatementShape::match(const char* text, std::vector<Literal>& literals) const {
    return match(text, std::strlen(text), literals);
}

bool StatementShape::match(const char* text, size_t size, std::vector<Literal>& literals) const {
    if (!known_) return false;
    literals.resize(pieces_.size(), Literal{Literal::Kind::Text, 0, 0});
    size_t at = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& piece = pieces_[i];
        // Here `at` never exceeds size, so the subtraction cannot wrap, and testing the length
        // first keeps memcmp inside the text.
        if (size - at < piece.length || std::memcmp(text + at, text_.data() + piece.start, piece.length) != 0)
            return false;
        at += piece.length;
        Literal& literal = literals[i];
        literal = Literal{piece.literal, 0, 0};
        // A literal of another kind ends the match: 1.5 where 12 stood is no Integer. The entries
        // of `literals` are then partly overwritten and mean nothing to the caller.
        if (!StatementText::readLiteralAt(text, size, at, piece.literal, literal)) return false;
        at += literal.length;
    }
    const size_t tail = text_.size() - tailStart_;
    return size - at == tail && std::memcmp(text + at, text_.data() + tailStart_, tail) == 0;
}

}  // namespace esql
