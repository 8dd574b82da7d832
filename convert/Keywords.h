// Keyword sequences of module texts: "[# " body " #]" in one of the first lines of a text
// (the run's keyword line count), a body being up to 4 items in the whole line separated by
// ", "; an item is a keyword ("edit", "date", "user" or "module", matched in lower case,
// written back as it stands) and a value running to the next ',' or the body's end:
//     [# edit 12, date 3-Mar-94 #]
// Normalising removes every value ([# edit, date #]) so that keyword values never count as
// differences; expanding writes a blank and the edit's value after each keyword. A line
// with a keyword other than the four, more than 4 items, a ',' not followed by a blank and
// more text, or a keyword longer than 6 letters is left alone, and so is a line shorter
// than 10 or longer than 200 characters (newline included).
#pragma once

#include "base/String.h"

// Longest line that may carry keyword sequences, newline included, and the shortest.
constexpr int kKeywordLineLimit = 200;
constexpr int kKeywordLineMinimum = 10;
// Items in one line at most.
constexpr int kKeywordItemLimit = 4;

enum KeywordKind : int { kKeywordEdit = 0, kKeywordDate, kKeywordUser, kKeywordModule };

// The values an extracted edit's keywords take.
struct KeywordValues {
    String edit;    // the edit number in decimal
    String date;    // day-month-year, e.g. 1-Jan-94
    String user;
    String module;

    const String& of(int keyword) const;
};

// One item of a line: the keyword ends at keywordEnd, its value is [keywordEnd, valueEnd).
struct KeywordItem {
    int keyword;
    int keywordEnd;
    int valueEnd;
};

struct KeywordItems {
    int count = 0;
    KeywordItem items[kKeywordItemLimit];
};

// The next sequence of line (length characters) at or after from: true with the body's
// bounds [*bodyStart, *bodyEnd).
bool findKeywordSequence(const char* line, int length, int from, int* bodyStart, int* bodyEnd);
// Parses every sequence of the line into items; answers the item count, 0 when the line
// holds no sequence, -1 when a sequence is not valid (the line is then left alone).
int parseKeywordSequence(const char* line, int length, KeywordItems* items);
// The rewritten line: values null normalises, else expands. False (rewritten untouched)
// when the line is outside the length limits or holds no valid item.
bool rewriteKeywordLine(const char* line, int length, const KeywordValues* values, String& rewritten);

// The edit number recorded in the file at path: the value of the first "edit" item whose
// value is a blank and digits forming a number above 0, in the first fsc().keywordLines
// lines; 0 when there is none. The file is opened ("Cannot open input file") and closed
// ("Error reading file"), both failures ending the module with the system error.
long inputEditNumber(const char* path);

// The date value of a ctime text ("Thu Jan  1 00:00:00 1970"): "1-Jan-70"; the empty text
// when the text is not of that form.
String keywordDate(const char* ctimeText);
// The values of an edit from its identification line (the text after "R ": the user, blanks,
// a ctime text), its number and the module name.
KeywordValues keywordValuesOf(const String& identification, long edit, const String& module);
