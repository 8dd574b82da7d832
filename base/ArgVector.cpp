// Argument vectors: the word splitter behind splitArgs and parseArgs.
#include "base/ArgVector.h"

#include "base/CharClass.h"

#include <cstring>

ArgVector::ArgVector() {
    // A new vector must already be a valid argv list, so the end marker is set here; the slots
    // behind it stay unset until append writes them.
    words_[0] = nullptr;
}

ArgVector::~ArgVector() {
    clear();
}

void ArgVector::clear() {
    for (int i = 0; i < count_; ++i) delete[] words_[i];
    count_ = 0;
    words_[0] = nullptr;
}

// Does not check for room: splitArgs calls it only while count() is below kMaxWords, so even the
// 1000th word leaves slot 1000 for the null pointer.
void ArgVector::append(const String& word) {
    char* copy = new char[word.length() + 1];
    std::memcpy(copy, word.chars(), word.length() + 1);
    words_[count_++] = copy;
    words_[count_] = nullptr;
}

namespace {

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Whether splitArgs reads c other than as a plain character of a word.
bool needsQuoting(char c) {
    return c == '\\' || isQuote(c) || CharClass::isspace(c);
}

// Collects one word starting at text[position] (not white space) and answers the position
// behind it.
std::size_t collectWord(const char* text, std::size_t position, String& word) {
    // Quotes switch a state rather than delimit the word, so a"b c"d gives the single word ab cd.
    char quote = '\0';
    int collected = 0;
    while (text[position] != '\0' && collected < ArgVector::kMaxWordLength) {
        char c = text[position];
        if (c == '\\') {
            ++position;
            // A backslash that ends the text has nothing to escape and is dropped.
            if (text[position] == '\0') break;
            word += text[position++];
            ++collected;
        } else if (quote == '\0' && isQuote(c)) {
            // While this quote is open the other kind is a plain character: "it's" gives it's.
            quote = c;
            ++position;
        } else if (quote != '\0' && c == quote) {
            quote = '\0';
            ++position;
        } else if (quote == '\0' && CharClass::isspace(c)) {
            break;
        } else {
            word += c;
            ++position;
            ++collected;
        }
    }
    return position;
}

}  // namespace

int splitArgs(const char* text, ArgVector& vector) {
    vector.clear();
    if (text == nullptr) return 0;
    std::size_t position = 0;
    while (vector.count() < ArgVector::kMaxWords) {
        while (text[position] != '\0' && CharClass::isspace(text[position])) ++position;
        if (text[position] == '\0') break;
        String word;
        // The text here is neither white space nor at its end, so position moves on and the loop
        // ends. A bare "" gives an empty word, which still counts.
        position = collectWord(text, position, word);
        vector.append(word);
    }
    return vector.count();
}

int parseArgs(const String& text, ArgVector& vector) {
    String doubled;
    for (unsigned i = 0; i < text.length(); ++i) {
        // C:\tmp is split as C:\\tmp and comes out as C:\tmp. A backslash therefore cannot escape
        // a quote or a blank here.
        if (text[i] == '\\') doubled += '\\';
        doubled += text[i];
    }
    return splitArgs(doubled.chars(), vector);
}

String quoteArg(const String& word) {
    // An empty word needs its quotes, because splitArgs would otherwise find nothing to read.
    bool plain = !word.isEmpty();
    for (unsigned i = 0; plain && i < word.length(); ++i) plain = !needsQuoting(word[i]);
    if (plain) return word;
    String quoted("\"");
    for (unsigned i = 0; i < word.length(); ++i) {
        // A single quote needs no backslash, being plain between double quotes.
        if (word[i] == '\\' || word[i] == '"') quoted += '\\';
        quoted += word[i];
    }
    quoted += '"';
    return quoted;
}
