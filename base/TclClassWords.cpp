// TclClassWords: reference-counted word vectors for the calls the class binding makes.
#include "base/TclClassWords.h"

#include <tcl.h>

TclWords::TclWords(int count, Tcl_Obj* const words[]) {
    append(count, words);
}

TclWords::~TclWords() {
    for (Tcl_Obj* word : words_) Tcl_DecrRefCount(word);
}

void TclWords::append(Tcl_Obj* word) {
    // A fresh Tcl object has no references, so this count makes the vector its holder until the
    // destructor releases it.
    Tcl_IncrRefCount(word);
    words_.push_back(word);
}

void TclWords::append(const char* text) {
    append(Tcl_NewStringObj(text, -1));
}

void TclWords::append(int count, Tcl_Obj* const words[]) {
    for (int index = 0; index < count; ++index) append(words[index]);
}

void TclWords::set(int index, Tcl_Obj* word) {
    // Counting the new word before releasing the old one keeps it alive when both are the same
    // object.
    Tcl_IncrRefCount(word);
    Tcl_DecrRefCount(words_.at(static_cast<std::size_t>(index)));
    words_[static_cast<std::size_t>(index)] = word;
}

void TclWords::set(int index, const char* text) {
    set(index, Tcl_NewStringObj(text, -1));
}

// The pointer belongs to the word and is valid only while that object lives unchanged.
const char* wordText(Tcl_Obj* word) {
    return Tcl_GetString(word);
}
