// Keyword sequences: finding, parsing, normalising and expanding them, the recorded edit of
// a file, and the values of an edit. See convert/Keywords.h.
#include "convert/Keywords.h"

#include "convert/FscRun.h"
#include "convert/RecordFile.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A sequence is looked for only while more than this many characters of the line remain.
constexpr int kSequenceMinimumRest = 10;
// Characters that must remain while the closing " #]" is looked for.
constexpr int kCloseMinimumRest = 4;
// Length of "[# " and " #]".
constexpr int kMarkLength = 3;
// Longest keyword.
constexpr int kKeywordLengthLimit = 6;
// Fields of a ctime text: weekday, month, day, time, year.
constexpr std::size_t kCtimeFields = 5;
// Digits of the year in a date value.
constexpr std::size_t kYearDigits = 2;

// Indexed by KeywordKind, so the order must follow that enumeration.
const char* const kKeywordNames[] = {"edit", "date", "user", "module"};

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The keyword of line[start, end), or -1.
int keywordOf(const char* line, int start, int end) {
    // The length is checked before copying because lower has room for six letters and the
    // terminator. An empty keyword, as in a body that starts with a digit, is refused here too.
    int n = end - start;
    if (n == 0 || n > kKeywordLengthLimit) return -1;
    char lower[kKeywordLengthLimit + 1];
    for (int i = 0; i < n; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[start + i])));
    lower[n] = '\0';
    for (int k = kKeywordEdit; k <= kKeywordModule; ++k) {
        if (std::strcmp(lower, kKeywordNames[k]) == 0) return k;
    }
    return -1;
}

// Parses the body [start, end) onto items; false when it is not valid.
bool parseBody(const char* line, int start, int end, KeywordItems* items) {
    // Each pass takes one item. In "[# edit 12, date 3-Mar-94 #]" the body is [3, 25): the first
    // pass stores edit with keywordEnd 7 and valueEnd 10, the second starts at 12 and stores date
    // with 16 and 25. The items of earlier sequences in the line stay in the array, so the limit
    // of four holds for the whole line.
    int position = start;
    for (;;) {
        int keywordStart = position;
        while (position < end && isLetter(line[position])) ++position;
        int keyword = keywordOf(line, keywordStart, position);
        if (keyword < 0 || items->count == kKeywordItemLimit) return false;
        const void* comma = std::memchr(line + position, ',', static_cast<std::size_t>(end - position));
        int valueEnd = comma ? static_cast<int>(static_cast<const char*>(comma) - line) : end;
        items->items[items->count++] = KeywordItem{keyword, position, valueEnd};
        if (!comma) return true;
        // The comma needs a blank and at least one more character before the body's end. The bound
        // is tested first, so the character after the comma is read only inside the body.
        if (valueEnd + 2 >= end || line[valueEnd + 1] != ' ') return false;
        position = valueEnd + 2;
    }
}

bool isDigits(const char* text, int n) {
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// The number of an "edit" value " digits", or 0.
long recordedEdit(const char* line, const KeywordItem& item) {
    // The value starts directly at the keyword's end, so its separating blank is part of it: " 12"
    // has length 3 and gives 12. Without the blank, or with anything but digits after it, the
    // answer is 0.
    const char* value = line + item.keywordEnd;
    int n = item.valueEnd - item.keywordEnd;
    if (n < 2 || value[0] != ' ' || !isDigits(value + 1, n - 1)) return 0;
    long number = 0;
    for (int i = 1; i < n; ++i) {
        number = number * 10 + (value[i] - '0');
        // Testing after every digit stops the loop long before a long run of digits could overflow
        // the number; a value above INT32_MAX counts as not recorded.
        if (number > INT32_MAX) return 0;
    }
    return number;
}

// A run of blanks yields no empty words, so the two blanks ctime writes before a one-digit day do
// not shift the fields.
std::vector<std::string> blankSeparatedWords(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

const String& KeywordValues::of(int keyword) const {
    switch (keyword) {
        case kKeywordEdit: return edit;
        case kKeywordDate: return date;
        case kKeywordUser: return user;
        default: return module;
    }
}

bool findKeywordSequence(const char* line, int length, int from, int* bodyStart, int* bodyEnd) {
    // The rest of the line must be long enough for both marks, so the three-character comparisons
    // stay inside it. The closing mark needs four characters, itself and one more, so it is not
    // recognised when it ends the line without a newline.
    for (int i = from; length - i > kSequenceMinimumRest; ++i) {
        if (std::strncmp(line + i, "[# ", kMarkLength) != 0) continue;
        for (int j = i + kMarkLength; length - j >= kCloseMinimumRest; ++j) {
            if (std::strncmp(line + j, " #]", kMarkLength) == 0) {
                *bodyStart = i + kMarkLength;
                *bodyEnd = j;
                return true;
            }
        }
        // No later opening needs trying: a closing mark behind it would also have been found from
        // this one.
        return false;
    }
    return false;
}

// One bad body rejects the whole line, even when earlier sequences were valid. The items may then
// be partly filled, so callers must go by the answer and not by items->count.
int parseKeywordSequence(const char* line, int length, KeywordItems* items) {
    items->count = 0;
    int from = 0;
    int start = 0, end = 0;
    while (findKeywordSequence(line, length, from, &start, &end)) {
        if (!parseBody(line, start, end, items)) return -1;
        from = end + kMarkLength;
    }
    return items->count;
}

bool rewriteKeywordLine(const char* line, int length, const KeywordValues* values, String& rewritten) {
    if (length < kKeywordLineMinimum || length > kKeywordLineLimit) return false;
    KeywordItems items;
    if (parseKeywordSequence(line, length, &items) <= 0) return false;
    std::string text;
    text.reserve(static_cast<std::size_t>(length) * 2);
    int copied = 0;
    for (int i = 0; i < items.count; ++i) {
        const KeywordItem& item = items.items[i];
        // Copies everything from the end of the previous value up to and including this keyword,
        // in its original spelling. Skipping to valueEnd then drops the old value: "[# edit 12,
        // date 3-Mar-94 #]" is put together from "[# edit", ", date" and " #]".
        text.append(line + copied, static_cast<std::size_t>(item.keywordEnd - copied));
        if (values) {
            const String& value = values->of(item.keyword);
            text += ' ';
            text.append(value.chars(), value.length());
        }
        copied = item.valueEnd;
    }
    text.append(line + copied, static_cast<std::size_t>(length - copied));
    rewritten = String(text.data(), static_cast<unsigned>(text.size()));
    return true;
}

long inputEditNumber(const char* path) {
    RecordFile file;
    if (file.open(path, 0) < 0) fscSysFatal(&file, "Cannot open input file \"%s\"", path);
    long found = 0;
    // The search goes on past an edit item without a usable number, since recordedEdit answers 0
    // for it. A keyword line count of 0 reads nothing and gives 0.
    for (int lineNumber = 1; found == 0 && lineNumber <= fsc().keywordLines; ++lineNumber) {
        int length = 0;
        const char* line = file.readLine(&length);
        if (!line) break;
        KeywordItems items;
        if (length > kKeywordLineLimit || parseKeywordSequence(line, length, &items) <= 0) continue;
        for (int i = 0; found == 0 && i < items.count; ++i) {
            if (items.items[i].keyword == kKeywordEdit) found = recordedEdit(line, items.items[i]);
        }
    }
    if (file.close() < 0) fscSysFatal(&file, "Error reading file \"%s\"", path);
    return found;
}

String keywordDate(const char* ctimeText) {
    std::vector<std::string> words = blankSeparatedWords(ctimeText ? ctimeText : "");
    // Anything but exactly five words is refused before the fields are picked by position: word 2
    // is the day, word 1 the month, and the last two characters of word 4 the year.
    if (words.size() != kCtimeFields || words[4].size() < kYearDigits) return String();
    std::string date = words[2] + "-" + words[1] + "-" + words[4].substr(words[4].size() - kYearDigits);
    return String(date.c_str());
}

KeywordValues keywordValuesOf(const String& identification, long edit, const String& module) {
    KeywordValues values;
    const char* text = identification.chars();
    while (*text == ' ') ++text;
    const char* userEnd = text;
    while (*userEnd && *userEnd != ' ' && *userEnd != '\n') ++userEnd;
    values.user = String(text, static_cast<unsigned>(userEnd - text));
    // What follows the user name is passed on whole; keywordDate skips the blanks before it. When
    // nothing follows, the date value is empty.
    values.date = keywordDate(userEnd);
    values.edit = fscFormat("%ld", edit);
    values.module = module;
    return values;
}
