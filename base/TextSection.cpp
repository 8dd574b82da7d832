// TextSection: line and column counting, lazy indentation and the indentation stack, over a
// character buffer that starts inline and grows on the heap.
#include "base/TextSection.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The default indentation string.
constexpr char kDefaultIndentString[] = "    ";
// The heap capacities are powers of two less this many characters.
constexpr int kGrowthSlack = 16;
// Column 0 is kept free because column_ uses it to mark a line whose indentation is still to be
// written.
constexpr int kFirstColumn = 1;

}  // namespace

// ---- CharBuffer -------------------------------------------------------------------------

CharBuffer::CharBuffer() : start_(inline_), fill_(inline_), end_(inline_ + kInlineCapacity) {
    *fill_ = '\0';
}

// Only heap storage belongs to free; the inline array goes with the object. Copying is deleted in
// the header, so no two buffers share one heap block.
CharBuffer::~CharBuffer() {
    if (!isInline()) std::free(start_);
}

void CharBuffer::append(char c) {
    reserve(1);
    *fill_++ = c;
    *fill_ = '\0';
}

// A count of zero or less changes nothing, so reserve and memcpy see only positive counts.
void CharBuffer::append(const char* text, int count) {
    if (count <= 0) return;
    reserve(count);
    std::memcpy(fill_, text, static_cast<std::size_t>(count));
    fill_ += count;
    *fill_ = '\0';
}

// Growth starts from the full capacity, so one doubling at least takes place: at 496 with one more
// character, target goes from 512 to 1024 and the new capacity is 1008. Both append methods
// rewrite the terminator afterwards, which is why it need not be copied here.
void CharBuffer::reserve(int more) {
    if (fill_ + more <= end_) return;
    const int size = capacity();
    // The length must be taken before the storage moves, since fill_ still points into the old
    // block and is rebuilt from this number.
    const int used = length();
    long target = size + kGrowthSlack;
    while (target - kGrowthSlack < static_cast<long>(size) + more) target *= 2;
    const auto newCapacity = static_cast<std::size_t>(target - kGrowthSlack);
    char* storage = nullptr;
    if (isInline()) {
        storage = static_cast<char*>(checkedMalloc(newCapacity + 1));
        std::memcpy(storage, inline_, static_cast<std::size_t>(kInlineCapacity));
    } else {
        storage = static_cast<char*>(checkedRealloc(start_, newCapacity + 1));
    }
    start_ = storage;
    fill_ = storage + used;
    end_ = storage + newCapacity;
}

// ---- Indentation ------------------------------------------------------------------------

bool operator==(const Indentation& a, const Indentation& b) {
    // The counts are compared as numbers, so 0 and -1 differ here although both write no copies.
    return a.count == b.count && a.prefix == b.prefix;
}

// ---- TextSection ------------------------------------------------------------------------

TextSection::TextSection() : indentString_(kDefaultIndentString) {}

TextSection::~TextSection() = default;

int TextSection::advance(int column, char c) const {
    if (c != '\t') return column + 1;
    // The tab rule of the template language: from c to c + w - (c mod w) + 1. The stops are
    // 1 + w, 1 + 2w, ..., but a tab at a column that is a multiple of w skips the stop
    // right after it (with w = 8: 1 -> 9, 7 -> 9, 8 -> 17, 9 -> 17).
    return column + tabWidth_ - column % tabWidth_ + 1;
}

// Goes character by character because the width of a tab depends on the column it starts at.
int TextSection::columnAfter(int column, const String& text) const {
    for (unsigned i = 0; i < text.length(); ++i) column = advance(column, text[i]);
    return column;
}

String TextSection::indentationText() const {
    String text = current_.prefix;
    for (int i = 0; i < current_.count; ++i) text += indentString_;
    return text;
}

// Appends straight to the buffer: put would find column_ still 0 and call this method again
// without end.
void TextSection::writeIndentation() {
    const String text = indentationText();
    buffer_.append(text.chars(), static_cast<int>(text.length()));
    column_ = columnAfter(kFirstColumn, text);
}

void TextSection::put(char c) {
    if (column_ == 0) writeIndentation();
    buffer_.append(c);
    column_ = advance(column_, c);
}

// A line feed bypasses put, so it never triggers the pending indentation and an empty line stays
// empty.
void TextSection::appendChar(char c) {
    if (c == '\n') {
        newline();
    } else {
        put(c);
    }
}

void TextSection::appendText(const char* text, int count) {
    for (int i = 0; i < count; ++i) appendChar(text[i]);
}

void TextSection::append(const char* text) {
    if (text != nullptr) appendText(text, static_cast<int>(std::strlen(text)));
}

// The other text runs through appendChar again, so its lines get this section's indentation in
// front of the blanks they already carry.
void TextSection::appendSection(const TextSection& other) {
    appendText(other.contents(), other.length());
}

void TextSection::newline() {
    buffer_.append('\n');
    ++lineNr_;
    column_ = 0;
}

// While the indentation is pending its end is computed but nothing is written, so asking for the
// column leaves the text unchanged.
int TextSection::currentColumn() const {
    if (column_ != 0) return column_;
    return columnAfter(kFirstColumn, indentationText());
}

int TextSection::setTabWidth(int width) {
    if (width < 1) return -1;
    tabWidth_ = width;
    return 0;
}

// With four blanks as the string and column 7, one copy reaches 5, a second would reach 9, so two
// single blanks complete a prefix of six. The count restarts at 0.
int TextSection::pushIndent(int column) {
    if (column < columnAfter(kFirstColumn, current_.prefix)) return -1;
    stack_.push_back(current_);
    current_ = Indentation();

    int reached = kFirstColumn;
    String prefix;
    // An empty string would never move reached, and the loop would not end.
    if (!indentString_.isEmpty()) {
        while (columnAfter(reached, indentString_) <= column) {
            prefix += indentString_;
            reached = columnAfter(reached, indentString_);
        }
    }
    for (unsigned i = 0; i < indentString_.length() && reached < column; ++i) {
        const char c = indentString_[i];
        const int next = advance(reached, c);
        if (c == '\t' && next > column) break;
        prefix += c;
        reached = next;
    }
    for (; reached < column; ++reached) prefix += ' ';
    current_.prefix = prefix;
    return 0;
}

int TextSection::popIndent() {
    if (stack_.empty()) return -1;
    current_ = stack_.back();
    stack_.pop_back();
    return 0;
}

int TextSection::removeIndentation(const Indentation& indentation) {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (*it == indentation) {
            // base() of a reverse iterator points one element further on, so the next one is
            // needed to name the element found.
            stack_.erase(std::next(it).base());
            return 0;
        }
    }
    return -1;
}
