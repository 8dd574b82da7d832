// base/CharClass.h: the fixed character-class table of the system.
//
// Every character test of the base library (case conversion, white-space removal,
// trimming, the host facts' character tests) uses this one table instead of <cctype>, so
// the results do not change with the process locale. The table has 257 entries of 16 bits:
// one for end of file (-1) and one for each byte value 0 to 255.
//
// Bytes 0 to 127 are classified as in the "C" locale. Bytes 128 to 255 belong to NO class:
// none of them is a letter, digit, white space, blank, punctuation, control or printable
// character, and case conversion leaves them unchanged. Texts on this platform are UTF-8
// or 8-bit code pages from older Windows data; classifying no byte above 127 keeps such
// texts intact (a lower-casing or trimming never splits or rewrites a multi-byte sequence).
// White space is exactly blank, TAB, LF, VT, FF and CR; blank is exactly blank and TAB.
//
// The tests take a byte value 0..255 or -1 (end of file). A negative char (a byte above 127
// on a signed-char platform) is read as its byte value; any other value belongs to no class.
#ifndef STRATMIG_BASE_CHARCLASS_H
#define STRATMIG_BASE_CHARCLASS_H

#include <cstdint>

namespace CharClass {

// Class bits of a table entry.
enum : std::uint16_t {
  kUpper = 0x1,
  kLower = 0x2,
  kDigit = 0x4,
  kSpace = 0x8,
  kPunct = 0x10,
  kControl = 0x20,
  kBlank = 0x40,
  kHexDigit = 0x80,
  kAlpha = 0x100,
};

// The class bits of `c` (0 for end of file and for values outside the table).
std::uint16_t classesOf(int c);

inline bool isalpha(int c) { return (classesOf(c) & kAlpha) != 0; }
inline bool isalnum(int c) { return (classesOf(c) & (kAlpha | kDigit)) != 0; }
inline bool iscntrl(int c) { return (classesOf(c) & kControl) != 0; }
inline bool isdigit(int c) { return (classesOf(c) & kDigit) != 0; }
inline bool isgraph(int c) { return (classesOf(c) & (kUpper | kLower | kDigit | kPunct)) != 0; }
inline bool islower(int c) { return (classesOf(c) & kLower) != 0; }
// Graphic or blank; TAB is blank, so it counts as printable.
inline bool isprint(int c) { return (classesOf(c) & (kUpper | kLower | kDigit | kPunct | kBlank)) != 0; }
inline bool ispunct(int c) { return (classesOf(c) & kPunct) != 0; }
inline bool isspace(int c) { return (classesOf(c) & kSpace) != 0; }
inline bool isupper(int c) { return (classesOf(c) & kUpper) != 0; }
inline bool isxdigit(int c) { return (classesOf(c) & kHexDigit) != 0; }
// True for values 0 to 127.
inline bool isascii(int c) { return c >= 0 && c < 128; }

// The lower-case (upper-case) letter for an upper-case (lower-case) one; any other value is
// returned unchanged (a negative char as itself).
int toLower(int c);
int toUpper(int c);

}  // namespace CharClass

#endif  // STRATMIG_BASE_CHARCLASS_H
