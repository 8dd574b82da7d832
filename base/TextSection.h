// TextSection: an output text that counts lines and columns and indents every line it starts.
//
// Template expansion (base/ExpandText.h) writes into a section. Each line that receives a
// character first gets the section's current indentation: a prefix followed by count copies
// of the section's indentation string (four blanks unless changed). The indentation is
// written lazily, when the first character of the line arrives, so a line that stays empty
// carries no blanks. pushIndent starts a new indentation that begins later lines at a given
// column and keeps the previous one on a stack; popIndent returns to it.
//
// Columns count from 1. An ordinary character advances the column by 1; a tab advances it
// from c to c + w - (c mod w) + 1 for the tab width w (8 unless changed): with w = 8 from
// 1 to 9, 7 to 9, 8 to 17 and 9 to 17.
//
// The text lives in a CharBuffer: up to 496 characters inline, beyond that on the heap, whose
// capacity about doubles on each growth.
#pragma once

#include "base/String.h"

#include <vector>

// A growable character buffer, always zero-terminated behind its last character.
class CharBuffer {
public:
    // Characters held before the buffer leaves its inline storage.
    static constexpr int kInlineCapacity = 496;

    CharBuffer();
    CharBuffer(const CharBuffer&) = delete;
    CharBuffer& operator=(const CharBuffer&) = delete;
    ~CharBuffer();

    void append(char c);
    void append(const char* text, int count);

    // The characters, zero-terminated; valid until the next append.
    const char* data() const { return start_; }
    int length() const { return static_cast<int>(fill_ - start_); }
    // The number of characters the storage in use holds without growing.
    int capacity() const { return static_cast<int>(end_ - start_); }
    bool isInline() const { return start_ == inline_; }

private:
    // Makes room for more characters: capacities grow 496, 1008, 2032, ... (the next power
    // of two that fits, less 16).
    void reserve(int more);

    char inline_[kInlineCapacity + 1];  // one more for the terminator
    char* start_;
    char* fill_;
    char* end_;  // start_ + capacity; the terminator's slot lies at end_ at the latest
};

// One indentation: a prefix followed by count copies of the section's indentation string
// (none when count <= 0).
struct Indentation {
    String prefix;
    int count = 0;
};

bool operator==(const Indentation& a, const Indentation& b);

class TextSection {
public:
    static constexpr int kDefaultTabWidth = 8;

    // Empty text on line 1, indentation pending (the first line is indented too), the
    // indentation string "    ", tab width 8, an indentation with empty prefix and count 0.
    TextSection();
    TextSection(const TextSection&) = delete;
    TextSection& operator=(const TextSection&) = delete;
    virtual ~TextSection();

    // ---- writing ----
    // One character; '\n' ends the line.
    void appendChar(char c);
    // count characters of text; each '\n' among them ends a line.
    void appendText(const char* text, int count);
    // A zero-terminated text (null: nothing).
    void append(const char* text);
    void append(const String& text) { appendText(text.chars(), static_cast<int>(text.length())); }
    // The contents of other, as append.
    void appendSection(const TextSection& other);
    // Ends the line: '\n', the next line number, indentation pending.
    void newline();

    // ---- reading ----
    // The text so far, zero-terminated; valid until the next change.
    const char* contents() const { return buffer_.data(); }
    int length() const { return buffer_.length(); }
    // The column the next character goes to (the end of the indentation while it is
    // pending).
    int currentColumn() const;
    int lineNr() const { return lineNr_; }

    // ---- indentation ----
    // The count of the current indentation.
    int indentLevel() const { return current_.count; }
    void setIndentLevel(int count) { current_.count = count; }
    void increaseIndent(int n = 1) { current_.count += n; }
    void decreaseIndent(int n = 1) { current_.count -= n; }
    const String& indentString() const { return indentString_; }
    void setIndentString(const String& text) { indentString_ = text; }
    int tabWidth() const { return tabWidth_; }
    // 0, or -1 (nothing changed) for a width below 1.
    int setTabWidth(int width);

    // Saves the current indentation and starts one whose lines begin at column: whole copies
    // of the indentation string as far as they fit, then the string's characters, a tab only
    // when its whole advance fits, blanks for the rest (blanks only, for an empty string).
    // 0, or -1 (nothing changed) when column lies left of the end of the current prefix.
    int pushIndent(int column);
    // pushIndent at currentColumn().
    int pushIndent() { return pushIndent(currentColumn()); }
    // Returns to the indentation saved by the last pushIndent: 0, or -1 when none is saved.
    int popIndent();
    // The number of saved indentations.
    int pushedIndents() const { return static_cast<int>(stack_.size()); }

    // Raw access to the current indentation and the stack.
    const Indentation& currentIndentation() const { return current_; }
    void setCurrentIndentation(const Indentation& indentation) { current_ = indentation; }
    void pushIndentation(const Indentation& indentation) { stack_.push_back(indentation); }
    // Removes the newest saved indentation equal to indentation: 0, or -1 when none is.
    int removeIndentation(const Indentation& indentation);

private:
    // The column after writing c at column.
    int advance(int column, char c) const;
    // The column after writing text from column.
    int columnAfter(int column, const String& text) const;
    // The text of the current indentation.
    String indentationText() const;
    void writeIndentation();
    void put(char c);

    CharBuffer buffer_;
    int column_ = 0;  // 0: the line's indentation is not yet written
    int lineNr_ = 1;
    String indentString_;
    int tabWidth_ = kDefaultTabWidth;
    Indentation current_;
    std::vector<Indentation> stack_;  // oldest first
};
