// Argument vectors: splitting one command-line text into words.
//
// splitArgs reads words separated by white space; a backslash takes the next character
// literally, and a run between two equal quote characters (" or ') keeps its white space,
// the quotes themselves being dropped. parseArgs first doubles every backslash, so that
// backslashes (as in path names written on Windows) reach the words unchanged. quoteArg
// writes one word so that splitArgs reads it back as that one word.
#pragma once

#include "base/String.h"

// The words of one split, owned: at most kMaxWords, followed by a null pointer.
class ArgVector {
public:
    static constexpr int kMaxWords = 1000;
    // Longest word collected at once; a longer run continues as the next word.
    static constexpr int kMaxWordLength = 4096;

    ArgVector();
    ~ArgVector();
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    int count() const { return count_; }
    // The words, ended by a null pointer (an argv-style vector).
    char* const* argv() const { return words_; }
    // Word i (0 <= i < count()).
    const char* operator[](int i) const { return words_[i]; }

    // Deletes the words; the vector is empty.
    void clear();

private:
    friend int splitArgs(const char* text, ArgVector& vector);
    void append(const String& word);

    char* words_[kMaxWords + 1];
    int count_ = 0;
};

// Replaces the words of vector by those of text and answers their number.
int splitArgs(const char* text, ArgVector& vector);
// splitArgs of text with every backslash doubled.
int parseArgs(const String& text, ArgVector& vector);
// word as it stands when splitArgs reads it back unchanged; otherwise (an empty word, or one
// holding white space, a quote or a backslash) between double quotes, with a backslash before
// each double quote and backslash in it.
String quoteArg(const String& word);
