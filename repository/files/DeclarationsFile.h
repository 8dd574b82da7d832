// DeclarationsFile: the text format of an items file, the file in which an item keeper that is
// put away keeps its declarations (work items), and which the conversion rewrites. Both
// writers and both readers use these functions, so they keep one format:
//
//   "@(#)ITEMS 1.1"                  the header line
//   count                            the number of declarations, unsigned decimal
//   then per declaration six lines   the DeclarationRecord fields in their order
//   [property block]                 after every record whose scope is not phase reference:
//                                    written and read by the caller, between the records
//
// Every line ends in LF. A reader compares the first line whole (at most 80 characters, a CR
// before the LF dropped) and then reads whitespace-separated words, so the line structure
// after the header is not checked: an identifier is one word, a number one word that must
// parse whole and fit its field (an optional sign, decimal digits).
#pragma once

#include "base/PathName.h"
#include "orb/OBID.h"

#include <cstdint>
#include <iosfwd>

// One declaration as an items file holds it.
struct DeclarationRecord {
    OBID workItem;
    // The work item's item; the nil identifier when it has none.
    OBID item;
    // The item scope: 1 phase, 2 phase reference, 3 system, 4 file.
    int scope = 0;
    int reuseCount = 0;
    // Seconds since 1970.
    std::int32_t createTime = 0;
    std::int32_t updateTime = 0;

    // Whether a property block follows the record: for every scope but phase reference.
    bool hasPropertyBlock() const;
};

namespace DeclarationsFile {

// The header line's text.
extern const char* const kHeader;
// The most characters of the header line a reader takes.
constexpr int kHeaderLineLimit = 80;

// Writes the header line and the count line. Answers whether the stream is still good.
bool writeHeader(std::ostream& out, unsigned count);
// Writes the six lines of a record. Answers whether the stream is still good.
bool writeRecord(std::ostream& out, const DeclarationRecord& record);

// Reads the header line and the count. A first line that cannot be read (also one of more
// than kHeaderLineLimit characters) or a count that does not parse: ERROR 112212 (path); a
// first line that is not the header: WARNING 112214 (the header) and ERROR 112213 (the line
// as read). Answers 0, or -1 after the messages.
int readHeader(std::istream& in, const PathName& path, unsigned& count);
// Reads the six words of a record. Answers false (nothing pushed, the stream's failbit set)
// when a word is missing or does not parse; the record may then be partly filled.
bool readRecord(std::istream& in, DeclarationRecord& record);
// Skips white space; whether the stream holds no further word.
bool atEnd(std::istream& in);

}  // namespace DeclarationsFile
