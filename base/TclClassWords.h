// TclClassWords: the word vectors of the Tcl class binding.
//
// The binding calls object methods, constructors and script procedures with words it builds
// itself (the object's name in front, a procedure name in place of a method name, an empty
// word for an object not yet made). TclWords holds such a vector: every word is a Tcl object
// whose reference the vector counts, so the words stay valid across the call and are
// released afterwards.
#pragma once

#include "base/String.h"

#include <vector>

struct Tcl_Obj;

class TclWords {
public:
    TclWords() = default;
    // The first count words of words.
    TclWords(int count, Tcl_Obj* const words[]);
    TclWords(const TclWords&) = delete;
    TclWords& operator=(const TclWords&) = delete;
    ~TclWords();

    void append(Tcl_Obj* word);
    void append(const char* text);
    void append(const String& text) { append(text.chars()); }
    // The first count words of words, in order.
    void append(int count, Tcl_Obj* const words[]);
    // Replaces word index (0 <= index < count()).
    void set(int index, Tcl_Obj* word);
    void set(int index, const char* text);

    int count() const { return static_cast<int>(words_.size()); }
    Tcl_Obj* const* words() const { return words_.data(); }

private:
    std::vector<Tcl_Obj*> words_;
};

// The text of a word.
const char* wordText(Tcl_Obj* word);
