// base/String.h: the text value of the whole system.
//
// A String is one pointer to a shared, reference-counted StringBuffer; copying a String
// copies the pointer and counts one more holder, and the characters are copied only when a
// holder changes a buffer that others share (copy on write). Every buffer's text is always
// zero-terminated. Empty strings made from an empty text share one process-wide buffer.
// Beside String stand Range, SubString (a checked view of a range of a String, used for
// comparison and in-place replacement), the concatenation operators, stream input and
// output, line reading from a C file, a few text utilities and the checked allocators of
// character storage.
//
// Faults are fatal: an element index beyond the text reports FATAL 11002, a SubString range
// beyond the text FATAL 11003, and exhausted memory FATAL 10000 and ERROR 11001; each goes
// through base/FatalHook.h, which reports it and ends the process.
//
// Strings are used from one thread: reference counts are not guarded.
#ifndef STRATMIG_BASE_STRING_H
#define STRATMIG_BASE_STRING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

class String;
class SubString;

// A range of character positions: start and length, both signed 32-bit.
// The default range is start 0, length -1.
struct Range {
  std::int32_t start = 0;
  std::int32_t length = -1;

  Range() = default;
  Range(std::int32_t rangeStart, std::int32_t rangeLength) : start(rangeStart), length(rangeLength) {}
};

// Writes the range as start, ':' and length, both in decimal (for example "3:2").
std::ostream& operator<<(std::ostream& out, const Range& range);

// The shared character storage of one or more Strings. `chars` holds at least length + 1
// bytes and chars[length] is always 0. A buffer is freed when its last String releases it.
class StringBuffer {
 public:
  std::uint32_t refcount = 0;  // number of Strings pointing here
  std::uint32_t length = 0;    // number of characters before the terminating 0
  char* chars = nullptr;       // owned storage (malloc family), zero-terminated

  // A buffer of `count` characters copied from `source` (stopping at a zero in the source
  // and filling the rest with zeros); refcount 0.
  StringBuffer(const char* source, std::uint32_t count);
  // A buffer of `count` copies of `c`; refcount 0.
  StringBuffer(char c, std::uint32_t count);
  // A private copy of the other's characters; refcount 0.
  StringBuffer(const StringBuffer& other);
  // Replaces the characters with a private copy of the other's; keeps this refcount.
  StringBuffer& operator=(const StringBuffer& other);
  ~StringBuffer();

  // Appends `count` characters of `source` (stopping at a zero in the source and filling
  // the rest with zeros). The source may lie inside this buffer's own characters.
  void append(const char* source, std::uint32_t count);
  // As append, for a source known to hold no zero among its `count` characters.
  void appendText(const char* source, std::uint32_t count);
  // Replaces the characters by `count` characters of `source` as the constructor copies
  // them. The source must not lie inside this buffer's own characters.
  void assign(const char* source, std::uint32_t count);
  // As assign, for a source known to hold no zero among its `count` characters.
  void assignText(const char* source, std::uint32_t count);
  // Replaces the range.length characters at range.start by `count` characters of `source`.
  // The source may lie anywhere inside this buffer's own characters, also overlapping the
  // replaced range. The range must lie within the text (SubString checks it).
  void replace(const Range& range, const char* source, std::uint32_t count);
  // Lower-cases (upper-cases) every character in place by the fixed character classes of
  // base/CharClass.h; bytes above 127 are left unchanged.
  void toLower();
  void toUpper();
  // The hash of the text up to its first zero: h = 12798, then h = h * 33 + c for every
  // character c taken as a signed 8-bit value; wraps at 32 bits.
  std::uint32_t hash() const;

 private:
  friend union SharedEmptyBuffer;
  // The process-wide shared empty buffer: refcount starts at 1 and is never released.
  constexpr StringBuffer(char* staticEmptyText, std::uint32_t ownCount)
      : refcount(ownCount), length(0), chars(staticEmptyText), room_(1) {}
  // Makes room for a text of newLength characters and its terminating 0.
  void resize(std::uint32_t newLength);

  std::size_t room_;  // the bytes `chars` may hold
};

class String {
 public:
  // Position meaning "the end of the text" for rindex.
  static constexpr unsigned kEnd = 0xFFFFFFFFu;

  // Writable access to one character, returned by the non-const operator[]. Reading is
  // allowed at positions 0..length (position length reads the terminating 0); writing is
  // allowed at 0..length-1 and makes the buffer private first. Any other index is FATAL 11002.
  class CharRef {
   public:
    operator char() const;
    CharRef& operator=(char c);
    CharRef& operator=(const CharRef& other) { return *this = static_cast<char>(other); }

   private:
    friend class String;
    CharRef(String& string, unsigned index) : string_(&string), index_(index) {}
    CharRef(const CharRef&) = default;
    String* string_;
    unsigned index_;
  };

  // The empty string (shares the empty buffer).
  String();
  String(const String& other);
  // The text up to the first zero; an empty text shares the empty buffer. Wherever a
  // String operation takes a character array, a null pointer reads as the empty text.
  String(const char* text);
  // A new buffer holding the characters of the SubString's range.
  String(const SubString& sub);
  // A new buffer of exactly `count` characters: the first `count` of `text`, zeros after
  // an earlier zero of `text`. Count 0 gives a private empty buffer.
  String(const char* text, unsigned count);
  // A new buffer of `count` copies of `c` (count 0 gives a private empty buffer).
  String(char c, unsigned count);
  ~String();

  // Shares the other's buffer; assigning a string to itself does nothing.
  String& operator=(const String& other);
  // Builds the new text first, so a string may be assigned a range or the characters of
  // itself. An empty text gives the shared empty buffer.
  String& operator=(const SubString& sub);
  String& operator=(const char* text);
  // The one-character text c; the zero character gives the empty string.
  String& operator=(char c);

  unsigned length() const { return buffer_->length; }
  bool isEmpty() const { return buffer_->length == 0; }
  // The characters, always zero-terminated; valid until the string is changed or destroyed.
  const char* chars() const { return buffer_->chars; }
  // The buffer this string shares (for identity checks); never null.
  const StringBuffer* buffer() const { return buffer_; }

  std::uint32_t hash() const { return buffer_->hash(); }
  // Position of the first `c` at or after `start`; -1 when there is none, when c is the
  // zero character or when start > length.
  int index(char c, unsigned start = 0) const;
  // Position of the last `c` at or before `start` (lowered to length when greater); -1 when
  // there is none.
  int rindex(char c, unsigned start = kEnd) const;

  // Reading: index 0..length; index length reads the terminating 0. Beyond: FATAL 11002.
  char operator[](unsigned index) const;
  CharRef operator[](unsigned index);

  // Appending (makes the buffer private first). The appended text may be this string's own.
  String& operator+=(const String& other);
  String& operator+=(const char* text);
  String& operator+=(char c);
  // Appends what String(text, count) holds: `count` characters, zeros after an earlier zero
  // of `text`. Nothing for count 0.
  String& append(const char* text, unsigned count);
  // Gives the string the text of String(text, count), written into the storage it has when
  // no other String shares it (so that a text set again and again is not allocated anew).
  String& assign(const char* text, unsigned count);
  // As assign, for `count` characters known to hold no zero (numbers and identifier texts
  // written by the program): the text is copied without looking for one.
  String& assignText(const char* text, unsigned count);

  // Cuts the text to `count` characters when shorter than the length (the buffer becomes
  // private, also for count 0); otherwise nothing.
  void truncate(unsigned count);
  // Case conversion in place by the fixed character classes (base/CharClass.h).
  void toLower();
  void toUpper();

  // Reads one line of `file`: the string is emptied, then the line is read in pieces of
  // at most 511 characters. The line end (LF, or CR LF) is not kept. Returns 0 when a whole
  // line was read, -1 at end of file or on a read error; a last line without a line end is
  // in the string while the result is -1.
  int readLine(std::FILE* file);

 private:
  friend class SubString;
  explicit String(StringBuffer* adopted);
  // Gives this string a buffer of its own (copying a shared one) and returns it.
  StringBuffer* makeUnique();
  // Takes `fresh` (refcount 0 or the empty buffer) and releases the old buffer afterwards.
  void adopt(StringBuffer* fresh);
  char charAt(unsigned index) const;
  void setCharAt(unsigned index, char c);

  StringBuffer* buffer_;
};

// The process-wide empty string, for code that must return an empty string by reference.
const String& emptyString();

// Equality and byte-order comparison of the texts up to their first zero. Two strings
// sharing one buffer are equal without looking at the characters.
bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* b);
bool operator==(const char* a, const String& b);
bool operator!=(const String& a, const String& b);
bool operator!=(const String& a, const char* b);
bool operator!=(const char* a, const String& b);
bool operator<(const String& a, const String& b);
bool operator<(const String& a, const char* b);
bool operator<(const char* a, const String& b);
bool operator>(const String& a, const String& b);
bool operator>(const String& a, const char* b);
bool operator>(const char* a, const String& b);
bool operator<=(const String& a, const String& b);
bool operator<=(const String& a, const char* b);
bool operator<=(const char* a, const String& b);
bool operator>=(const String& a, const String& b);
bool operator>=(const String& a, const char* b);
bool operator>=(const char* a, const String& b);

// A view of the range of a String. Construction checks the range: a negative start or
// length, a start beyond the string's length, or start + length - 1 greater than the
// length, is FATAL 11003 with the range as its argument. A range may therefore include the
// position of the terminating 0 (it compares as a 0 byte; a replacement replaces only the
// text part of the range).
// The view does not own the string; it is valid while the string exists and its length
// is unchanged. A view made from a const String is read-only.
class SubString {
 public:
  SubString(String& string, const Range& range);
  SubString(const String& string, const Range& range);
  SubString(const SubString& other) = default;

  const String& string() const { return *string_; }
  const Range& range() const { return range_; }
  unsigned length() const { return static_cast<unsigned>(range_.length); }
  // The first character of the range (not terminated at the range's end). The range is
  // checked again against the string's current length (FATAL 11003).
  const char* chars() const;

  // Byte comparison: the first range.length characters against `text` (stopping at a
  // difference or at a zero in text). Equal over that length: 0 when text has exactly
  // range.length characters, 1 when it is shorter, -1 when longer. Otherwise the difference
  // of the first differing bytes (as unsigned bytes).
  int compare(const char* text) const;
  int compare(const String& text) const;
  // The first min(length, other length) characters; when equal, the longer one is greater.
  int compare(const SubString& other) const;
  // As compare, but ordered by the collation of the C library's current locale.
  int collate(const char* text) const;
  int collate(const String& text) const;
  int collate(const SubString& other) const;

  // Replacement: the range of the underlying string is replaced by the source text (which
  // may lie inside the same string, also overlapping the range); the view then covers the
  // replacement. Only on a view made from a non-const String (else FATAL 11003).
  SubString& operator=(const String& source);
  SubString& operator=(const char* source);
  SubString& operator=(const SubString& source);

  // Writes the characters, "[", the whole string, "(", the range, ")]".
  void printDiagnostic(std::ostream& out) const;

 private:
  void replaceWith(const char* source, std::uint32_t count);
  const String* string_;
  String* writable_;  // null for a view of a const String
  Range range_;
};

bool operator==(const SubString& a, const char* b);
bool operator==(const SubString& a, const String& b);
bool operator==(const SubString& a, const SubString& b);
bool operator!=(const SubString& a, const char* b);
bool operator!=(const SubString& a, const String& b);
bool operator!=(const SubString& a, const SubString& b);
bool operator<(const SubString& a, const char* b);
bool operator<(const SubString& a, const String& b);
bool operator<(const SubString& a, const SubString& b);

// Concatenation: a new String holding both texts (up to the first zero of the joined text).
String operator+(const String& a, const String& b);
String operator+(const String& a, const SubString& b);
String operator+(const String& a, const char* b);
String operator+(const String& a, char b);
String operator+(const char* a, const String& b);
String operator+(char a, const String& b);
String operator+(const SubString& a, const SubString& b);
String operator+(const SubString& a, const String& b);
String operator+(const SubString& a, const char* b);
String operator+(const SubString& a, char b);
String operator+(const char* a, const SubString& b);
String operator+(char a, const SubString& b);

// Writes the characters up to the first zero (usual stream prefix and unit-buffer flush).
std::ostream& operator<<(std::ostream& out, const String& s);
std::ostream& operator<<(std::ostream& out, const SubString& sub);
// Reads the rest of the current line into `s`: one newline left by a previous line is
// skipped, then characters up to the next newline (which stays in the stream) or end of
// file; one CR before the newline is dropped. An empty line gives the empty string. At end
// of file (nothing to read) `s` is unchanged and the stream's failbit and eofbit are set.
std::istream& operator>>(std::istream& in, String& s);

// Text utilities; each returns a new String and leaves the argument unchanged.
// White space is that of base/CharClass.h (blank, TAB, LF, VT, FF, CR).

// `s` without white space, cut to at most `max` characters (-1: no limit). When nothing
// is removed or cut, the result shares s's buffer.
String removeWhiteSpace(const String& s, int max = -1);
// Counts the white space at the start of `s` and, unless s is all white space, at its end
// (all white space: leading = length, trailing = 0).
void countSurroundingSpaces(const String& s, int& leading, int& trailing);
// `s` without its leading (when `leading` is non-zero) and trailing (when `trailing` is
// non-zero) white space; shares s's buffer when nothing is removed.
String strip(const String& s, int leading = 1, int trailing = 1);
// `s` with every character that occurs in `set` replaced by `c`.
String replaceChars(const String& s, const String& set, char c);

// Called once when character storage cannot be obtained, after FATAL 10000 and ERROR 11001
// were reported; it stays installed. It may free memory (the allocation is then tried once
// more) or end the process. When the retry fails too, or no handler is installed, the
// reported messages are shown and the process aborts. Storage exhausted again while the
// messages are reported or the handler runs aborts the process at once.
using AllocationFailureHandler = void (*)();
// Installs `handler` (null: none) and returns the one installed before.
AllocationFailureHandler setAllocationFailureHandler(AllocationFailureHandler handler);

// Character storage from malloc/realloc that never returns null (see above).
void* checkedMalloc(std::size_t size);
void* checkedRealloc(void* block, std::size_t size);

#endif  // STRATMIG_BASE_STRING_H
