// base/String.cpp: shared string buffers, String, SubString, concatenation, stream input
// and output, line reading, the text utilities and the checked allocators.
#include "base/String.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "base/CharClass.h"
#include "base/FatalHook.h"
#include "message/Messages10.h"
#include "message/Messages11.h"

namespace {

// Also the hash of the empty text, since hash starts from this value and adds nothing for it.
constexpr std::uint32_t kHashSeed = 12798;
constexpr std::uint32_t kHashFactor = 33;

constexpr std::size_t kLinePiece = 511;    // readLine reads lines in pieces of this many characters
constexpr std::size_t kStreamPiece = 512;  // operator>> collects characters in pieces of this size

constexpr std::size_t kNumberText = 32;  // room for a decimal number or a "start:length" range

// Null means that exhausted storage ends the process without a second attempt.
AllocationFailureHandler theAllocationFailureHandler = nullptr;

// Lets the callers treat a null pointer as the empty text, so that strlen, strcmp and the copies
// below never see null.
const char* textOrEmpty(const char* text) { return text ? text : ""; }

// Both ends count as inside, so a pointer to the terminating zero is recognised as the buffer's
// own. The addresses are compared as integers because ordering unrelated pointers has no defined
// result.
bool pointsInto(const char* p, const char* begin, const char* end) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return address >= reinterpret_cast<std::uintptr_t>(begin) &&
         address <= reinterpret_cast<std::uintptr_t>(end);
}

// Copies `count` characters of `source` to `target`, stopping at a zero in the source and
// filling the rest of the count with zeros.
void copyPadded(char* target, const char* source, std::size_t count) {
  // The source is read no further than its first zero, so it may be shorter than count: "ab" with
  // count 4 gives a, b, 0, 0.
  const std::size_t present = strnlen(source, count);
  std::memmove(target, source, present);
  if (present < count) std::memset(target + present, 0, count - present);
}

// Reports the index with the text it was meant for, then ends the process; callers need no path
// for a return.
[[noreturn]] void indexFault(unsigned index, const char* text) {
  char number[kNumberText];
  std::snprintf(number, sizeof number, "%u", index);
  reportFault(kFaultFatal, kMessageIndexRange, {number, text});
  abortAfterFault();
}

[[noreturn]] void rangeFault(const Range& range) {
  char text[kNumberText];
  std::snprintf(text, sizeof text, "%d:%d", static_cast<int>(range.start), static_cast<int>(range.length));
  reportFault(kFaultFatal, kMessageSubStringRange, {text});
  abortAfterFault();
}

// A range may take in the terminating zero but nothing behind it. For a text of length 3, 0:4 and
// 3:1 fit, while 3:2 and 4:0 do not. The sums are made in 64 bits, so that a large start plus a
// large length cannot overflow.
bool rangeFits(const Range& range, std::uint32_t textLength) {
  const std::int64_t start = range.start;
  const std::int64_t length = range.length;
  const std::int64_t limit = textLength;
  return start >= 0 && length >= 0 && start <= limit && start + length - 1 <= limit;
}

void* allocate(void* block, std::size_t size) {
  return block ? std::realloc(block, size) : std::malloc(size);
}

// Set while an exhaustion is reported and handled: storage exhausted again meanwhile (by
// the reporter or the handler) ends the process instead of reporting it recursively.
bool theExhaustionInProgress = false;

// malloc (block null) or realloc that reports exhaustion and never returns null.
void* checkedAllocate(void* block, std::size_t size) {
  if (void* storage = allocate(block, size)) return storage;
  // Reached when storage runs out while an earlier exhaustion is still being handled; reporting
  // again could recurse without end.
  if (theExhaustionInProgress) abortAfterFault();
  theExhaustionInProgress = true;
  reportFault(kFaultFatal, kMessageOutOfMemory, {});
  reportFault(kFaultError, kMessageAllocationFailed, {});
  if (!theAllocationFailureHandler) abortAfterFault();
  // The handler's job is to make storage available; it gets one chance, as the request is repeated
  // once. A failed realloc leaves the old block intact, so the same block can be passed again.
  theAllocationFailureHandler();
  void* storage = allocate(block, size);
  if (!storage) abortAfterFault();
  // Cleared after the successful retry, so that a later exhaustion is reported and handled afresh.
  theExhaustionInProgress = false;
  return storage;
}

// One character more than the length, for the terminating zero that each buffer carries.
char* allocateChars(std::size_t length) { return static_cast<char*>(checkedMalloc(length + 1)); }

// Signed difference of two bytes taken as unsigned values.
int byteDifference(char a, char b) {
  return static_cast<int>(static_cast<unsigned char>(a)) - static_cast<int>(static_cast<unsigned char>(b));
}

int lengthOrder(std::size_t a, std::size_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

// Compares `count` characters at `a` with the text `b` by the rule of SubString::compare.
int compareWithText(const char* a, std::size_t count, const char* b) {
  for (std::size_t i = 0; i < count; ++i) {
    // The difference is tested before the end of b. Range "abc" against "ab" differs at the third
    // character, where b holds 0, and so comes out greater; b is never read past its zero.
    if (a[i] != b[i]) return byteDifference(a[i], b[i]);
    if (b[i] == '\0') return 1;  // b ended inside the range (the range holds a 0 there)
  }
  // The whole range matched. If b goes on, the range is the shorter text and comes first: "ab"
  // against "abc" gives -1.
  return b[count] == '\0' ? 0 : -1;
}

int collatePrefixes(const char* a, std::size_t aCount, const char* b, std::size_t bCount) {
  // strcoll needs zero-terminated texts, and a range inside a longer text has no zero at its end,
  // hence the copies.
  const std::string left(a, aCount);
  const std::string right(b, bCount);
  return std::strcoll(left.c_str(), right.c_str());
}

// Collating order of `aCount` characters at `a` and the text `b`: the collation of the
// compared characters, then the length rule.
int collateWithText(const char* a, std::size_t aCount, const char* b) {
  // Looking one character past aCount is enough to tell that b is longer. For "ab" against
  // "abcdef" bLength is 3: the prefixes "ab" collate equal, and 2 against 3 gives -1.
  const std::size_t bLength = strnlen(b, aCount + 1);
  const int order = collatePrefixes(a, aCount, b, std::min(aCount, bLength));
  return order != 0 ? order : lengthOrder(aCount, bLength);
}

int compareStrings(const String& a, const char* b) { return std::strcmp(a.chars(), textOrEmpty(b)); }

int compareStrings(const String& a, const String& b) {
  // Strings that share a buffer are equal without a look at the characters. Otherwise strcmp
  // decides, so characters behind an embedded zero do not take part.
  if (a.buffer() == b.buffer()) return 0;
  return std::strcmp(a.chars(), b.chars());
}

// The joined text of two character runs, up to the first zero of the joined text.
String join(const char* a, std::size_t aCount, const char* b, std::size_t bCount) {
  const std::size_t aLength = strnlen(a, aCount);
  // If a holds a zero inside its count, the joined text ends there and b contributes nothing.
  // "abc" taken as range 0:4, which includes its terminating zero, plus "x" therefore gives "abc".
  const std::size_t bLength = aLength < aCount ? 0 : strnlen(b, bCount);
  std::string joined;
  joined.reserve(aLength + bLength);
  joined.append(a, aLength).append(b, bLength);
  return String(joined.c_str());
}

}  // namespace

// The process-wide empty buffer, constant-initialised before any code runs and never
// destroyed. Its own count of 1 is never released.
union SharedEmptyBuffer {
  StringBuffer buffer;
  constexpr SharedEmptyBuffer(char* text) : buffer(text, 1) {}
  // A union does not destroy its members by itself, and this body leaves it at that: the text is a
  // static array and must never reach the free in ~StringBuffer.
  ~SharedEmptyBuffer() {}
};

namespace {
char theEmptyText[1] = {'\0'};
SharedEmptyBuffer theSharedEmpty(theEmptyText);

StringBuffer* sharedEmpty() { return &theSharedEmpty.buffer; }

// The shared empty buffer is never deleted, also should its count ever come to 0.
void releaseBuffer(StringBuffer* buffer) {
  // Each String holding a buffer accounts for one count, and the last one to let go deletes it.
  if (--buffer->refcount == 0 && buffer != sharedEmpty()) delete buffer;
}
}  // namespace

// ---- Range ----------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const Range& range) {
  return out << range.start << ':' << range.length;
}

// ---- StringBuffer ---------------------------------------------------------------------

StringBuffer::StringBuffer(const char* source, std::uint32_t count)
    : length(count), chars(allocateChars(count)), room_(malloc_usable_size(chars)) {
  // Padding with zeros makes the buffer exactly count characters long even when the source ends
  // early. room_ is the size malloc really granted, which may exceed the request and is used by
  // later growth.
  copyPadded(chars, source, count);
  chars[count] = '\0';
}

StringBuffer::StringBuffer(char c, std::uint32_t count)
    : length(count), chars(allocateChars(count)), room_(malloc_usable_size(chars)) {
  std::memset(chars, c, count);
  chars[count] = '\0';
}

StringBuffer::StringBuffer(const StringBuffer& other)
    : length(other.length), chars(allocateChars(other.length)), room_(malloc_usable_size(chars)) {
  // The extra character is the terminating zero. Copying by length rather than up to a zero keeps
  // embedded zeros.
  std::memcpy(chars, other.chars, std::size_t{other.length} + 1);
}

StringBuffer& StringBuffer::operator=(const StringBuffer& other) {
  if (this == &other) return *this;
  // The new storage is filled before the old is freed. The reference count is left alone, because
  // the Strings holding this buffer still hold it.
  char* copy = allocateChars(other.length);
  std::memcpy(copy, other.chars, std::size_t{other.length} + 1);
  std::free(chars);
  chars = copy;
  room_ = malloc_usable_size(chars);
  length = other.length;
  return *this;
}

StringBuffer::~StringBuffer() { std::free(chars); }

// A buffer that grows takes half as much room again as it needs, so that a text built by
// many appends is copied a few times rather than at every append; room the storage already
// has is used without asking for more.
void StringBuffer::resize(std::uint32_t newLength) {
  const std::size_t needed = std::size_t{newLength} + 1;
  // Storage is never given back here, so a shorter text keeps its room for the next growth. length
  // is not touched: callers set it once the characters are in place.
  if (needed <= room_) return;
  // For a new length of 100, 101 characters are needed and 151 are asked for. The block may move,
  // which leaves pointers into the old one stale.
  chars = static_cast<char*>(checkedRealloc(chars, needed + needed / 2));
  room_ = malloc_usable_size(chars);
}

void StringBuffer::append(const char* source, std::uint32_t count) {
  if (count == 0) return;
  const std::size_t present = strnlen(source, count);
  // A source without a zero needs no padding and takes the simpler path. Otherwise the missing
  // characters become zeros: appending "ab" with count 4 to "x" gives length 5, the last two
  // characters being 0.
  if (present == count) {
    appendText(source, count);
    return;
  }
  // The source may lie in this very buffer, as in s += s. Its offset is noted before resize, which
  // may move the storage, and turned back into a pointer afterwards.
  const bool own = pointsInto(source, chars, chars + length);
  const std::size_t offset = own ? static_cast<std::size_t>(source - chars) : 0;
  resize(length + count);
  if (own) source = chars + offset;
  std::memmove(chars + length, source, present);
  std::memset(chars + length + present, 0, count - present);
  length += count;
  chars[length] = '\0';
}

void StringBuffer::assign(const char* source, std::uint32_t count) {
  // The source must lie outside this buffer, since resize may move the storage under it.
  // String::assign sees to that by building a new buffer in such a case.
  resize(count);
  copyPadded(chars, source, count);
  length = count;
  chars[length] = '\0';
}

void StringBuffer::assignText(const char* source, std::uint32_t count) {
  resize(count);
  // Unlike assign, nothing is padded: the caller vouches for count readable characters, and the
  // source must lie outside this buffer.
  std::memcpy(chars, source, count);
  length = count;
  chars[length] = '\0';
}

void StringBuffer::appendText(const char* source, std::uint32_t count) {
  // As in append, an offset survives the move of the storage where a pointer would not.
  const bool own = pointsInto(source, chars, chars + length);
  const std::size_t offset = own ? static_cast<std::size_t>(source - chars) : 0;
  resize(length + count);
  if (own) source = chars + offset;
  // The source holds no zero, so it ends before this text's terminating 0: the two never
  // overlap.
  std::memcpy(chars + length, source, count);
  length += count;
  chars[length] = '\0';
}

void StringBuffer::replace(const Range& range, const char* source, std::uint32_t count) {
  const std::uint32_t start = static_cast<std::uint32_t>(range.start);
  // Only the text part of the range is replaced; the terminating 0 always stays.
  const std::uint32_t removed = std::min(static_cast<std::uint32_t>(range.length), length - start);
  // With "abcdef", range 1:2 and the source "XYZW", removed is 2, rangeEnd 3 and newLength 8. The
  // tail "def" moves from 3 to 5 and the source goes in at 1, giving "aXYZWdef".
  const std::uint32_t rangeEnd = start + removed;
  const std::uint32_t newLength = length - removed + count;

  std::unique_ptr<char, decltype(&std::free)> detached(nullptr, &std::free);
  bool own = pointsInto(source, chars, chars + length);
  std::size_t offset = own ? static_cast<std::size_t>(source - chars) : 0;
  // A source wholly behind the range is shifted together with the tail. In "abcdef", replacing 1:2
  // by the buffer's own "def" moves its offset from 3 to 4, and the result is "adefdef".
  if (own && offset >= rangeEnd) {
    offset = offset - removed + count;  // the source moves with the tail
  } else if (own && offset + count > start) {
    // At least one byte is asked for, because malloc may answer a request for 0 with null, which
    // would be taken for exhausted storage.
    detached.reset(static_cast<char*>(checkedMalloc(count == 0 ? 1 : count)));
    std::memcpy(detached.get(), source, count);
    source = detached.get();
    own = false;
  }

  // Growth comes before the move, since the shifted tail needs the new room.
  if (newLength > length) resize(newLength);
  // The added 1 carries the terminating zero along. Source and target usually overlap, which
  // memmove allows.
  std::memmove(chars + start + count, chars + rangeEnd, std::size_t{length} - rangeEnd + 1);
  if (newLength < length) resize(newLength);
  length = newLength;
  chars[length] = '\0';
  // Done last, when the gap is open. An own source is addressed through chars again because resize
  // may have moved the storage.
  std::memmove(chars + start, own ? chars + offset : source, count);
}

// Changes the characters in place, so the caller must hold the buffer alone; String::toLower calls
// makeUnique first.
void StringBuffer::toLower() {
  for (std::uint32_t i = 0; i < length; ++i) chars[i] = static_cast<char>(CharClass::toLower(chars[i]));
}

void StringBuffer::toUpper() {
  for (std::uint32_t i = 0; i < length; ++i) chars[i] = static_cast<char>(CharClass::toUpper(chars[i]));
}

std::uint32_t StringBuffer::hash() const {
  std::uint32_t h = kHashSeed;
  // Stopping at the first zero matches the comparison by strcmp, so equal Strings have equal
  // hashes even if they differ behind an embedded zero.
  for (const char* p = chars; *p != '\0'; ++p) {
    // Bytes above 127 count as negative numbers whatever the platform's char is, so a text hashes
    // alike everywhere. Overflow wraps modulo 2^32. "a" gives 12798 * 33 + 97 = 422431.
    h = h * kHashFactor + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(*p)));
  }
  return h;
}

// ---- String ---------------------------------------------------------------------------

String::String() : buffer_(sharedEmpty()) { ++buffer_->refcount; }

String::String(const String& other) : buffer_(other.buffer_) { ++buffer_->refcount; }

// Adds this String's count to the ones the buffer already has; a buffer fresh from new is thereby
// owned and is deleted by the last holder.
String::String(StringBuffer* adopted) : buffer_(adopted) { ++buffer_->refcount; }

// Begins on the shared empty buffer, so that the assignment has a valid buffer to release.
String::String(const char* text) : String() { *this = text; }

String::String(const SubString& sub) : String(new StringBuffer(sub.chars(), sub.length())) {}

// The length is count whatever the text holds: a null text with count 3 gives three zero
// characters.
String::String(const char* text, unsigned count) : String(new StringBuffer(textOrEmpty(text), count)) {}

String::String(char c, unsigned count) : String(new StringBuffer(c, count)) {}

String::~String() { releaseBuffer(buffer_); }

void String::adopt(StringBuffer* fresh) {
  // Counting the new buffer before releasing the old one matters when both are the same: a buffer
  // held once would otherwise be deleted and then kept.
  ++fresh->refcount;
  StringBuffer* old = buffer_;
  buffer_ = fresh;
  releaseBuffer(old);
}

String& String::operator=(const String& other) {
  if (buffer_ != other.buffer_) adopt(other.buffer_);
  return *this;
}

String& String::operator=(const SubString& sub) {
  const char* source = sub.chars();
  const std::uint32_t count = sub.length();
  // sub may be a part of this String. The new buffer is filled while the old one is still held,
  // and adopt releases the old one afterwards.
  adopt(count == 0 ? sharedEmpty() : new StringBuffer(source, count));
  return *this;
}

String& String::operator=(const char* text) {
  text = textOrEmpty(text);
  const std::size_t count = std::strlen(text);
  // The text may point into this String's own buffer, so it is copied before adopt lets that
  // buffer go. Empty texts share one buffer and allocate nothing.
  adopt(count == 0 ? sharedEmpty() : new StringBuffer(text, static_cast<std::uint32_t>(count)));
  return *this;
}

String& String::operator=(char c) {
  adopt(c == '\0' ? sharedEmpty() : new StringBuffer(c, 1));
  return *this;
}

const String& emptyString() {
  // Built at the first call, so it can be used from other static initialisers whatever their
  // order.
  static const String theEmptyString;
  return theEmptyString;
}

// Has to come before every change of the characters, or other Strings sharing the buffer would
// change too. The shared empty buffer keeps a count of its own, so a String on it sees at least 2
// and gets a copy; the static text is never written.
StringBuffer* String::makeUnique() {
  if (buffer_->refcount > 1) {
    StringBuffer* copy = new StringBuffer(*buffer_);
    // The count was above 1, so it cannot reach 0 here and nothing needs deleting.
    --buffer_->refcount;
    copy->refcount = 1;
    buffer_ = copy;
  }
  return buffer_;
}

int String::index(char c, unsigned start) const {
  // start may equal the length, which searches nothing and gives -1. The terminating zero is not
  // findable here, unlike in rindex.
  if (c == '\0' || start > length()) return -1;
  const void* found = std::memchr(chars() + start, c, length() - start);
  return found ? static_cast<int>(static_cast<const char*>(found) - chars()) : -1;
}

int String::rindex(char c, unsigned start) const {
  const unsigned from = std::min(start, length());
  // Searches downwards from start, itself included, or from the terminating zero when start is
  // larger. In "abcabc", 'b' from 3 is found at 1. The test before the decrement keeps the
  // unsigned counter from wrapping below 0.
  for (unsigned i = from + 1; i-- > 0;) {
    if (chars()[i] == c) return static_cast<int>(i);
  }
  return -1;
}

char String::charAt(unsigned index) const {
  // The index may equal the length, which reads the terminating zero.
  if (index > length()) indexFault(index, chars());
  return chars()[index];
}

void String::setCharAt(unsigned index, char c) {
  // Stricter than charAt: the terminating zero may be read but not overwritten.
  if (index >= length()) indexFault(index, chars());
  makeUnique()->chars[index] = c;
}

char String::operator[](unsigned index) const { return charAt(index); }

String::CharRef String::operator[](unsigned index) { return CharRef(*this, index); }

String::CharRef::operator char() const { return string_->charAt(index_); }

String::CharRef& String::CharRef::operator=(char c) {
  string_->setCharAt(index_, c);
  return *this;
}

String& String::operator+=(const String& other) {
  // Returning early avoids a private copy of a shared buffer when there is nothing to add.
  if (other.isEmpty()) return *this;
  StringBuffer* own = makeUnique();
  // other.chars() is read after makeUnique, so for s += s it points into the buffer being
  // extended, a case the buffer's append handles.
  own->append(other.chars(), other.length());
  return *this;
}

String& String::operator+=(const char* text) {
  text = textOrEmpty(text);
  const std::size_t count = std::strlen(text);
  // A text inside this String's shared buffer stays readable after makeUnique, because the other
  // holders keep that buffer alive.
  if (count != 0) makeUnique()->appendText(text, static_cast<std::uint32_t>(count));
  return *this;
}

String& String::operator+=(char c) {
  // A zero character counts as well: the length grows by one.
  makeUnique()->append(&c, 1);
  return *this;
}

String& String::append(const char* text, unsigned count) {
  if (count != 0) makeUnique()->append(textOrEmpty(text), count);
  return *this;
}

String& String::assign(const char* text, unsigned count) {
  text = textOrEmpty(text);
  // The storage is reused when this String alone holds the buffer and the text lies outside it. In
  // the other cases a new buffer is built, which leaves other holders and the source undisturbed
  // until the copy is done.
  if (buffer_->refcount != 1 || buffer_ == sharedEmpty() ||
      pointsInto(text, buffer_->chars, buffer_->chars + buffer_->length)) {
    adopt(new StringBuffer(text, count));
    return *this;
  }
  buffer_->assign(text, count);
  return *this;
}

String& String::assignText(const char* text, unsigned count) {
  text = textOrEmpty(text);
  // The same choice as in assign; the difference is that the reused storage is filled without
  // looking for zeros.
  if (buffer_->refcount != 1 || buffer_ == sharedEmpty() ||
      pointsInto(text, buffer_->chars, buffer_->chars + buffer_->length)) {
    adopt(new StringBuffer(text, count));
    return *this;
  }
  buffer_->assignText(text, count);
  return *this;
}

void String::truncate(unsigned count) {
  if (count >= length()) return;
  StringBuffer* own = makeUnique();
  // The storage stays as large as it was, so a String filled again and again, as by readLine,
  // seldom allocates. A count at or above the length has returned already.
  own->length = count;
  own->chars[count] = '\0';
}

void String::toLower() {
  if (!isEmpty()) makeUnique()->toLower();
}

void String::toUpper() {
  if (!isEmpty()) makeUnique()->toUpper();
}

int String::readLine(std::FILE* file) {
  truncate(0);
  char piece[kLinePiece + 1];
  // A line longer than 511 characters arrives in several pieces; one without a newline at its end
  // lets the loop go on. A line of 600 comes as 511 and then 89 plus the newline.
  while (std::fgets(piece, sizeof piece, file)) {
    std::size_t count = std::strlen(piece);
    const bool lineEnd = count > 0 && piece[count - 1] == '\n';
    if (lineEnd) --count;
    if (count != 0) makeUnique()->appendText(piece, static_cast<std::uint32_t>(count));
    if (lineEnd) {
      // Tested on the whole line rather than on the piece, since the '\r' may have ended the piece
      // before the one with the newline.
      if (length() > 0 && chars()[length() - 1] == '\r') truncate(length() - 1);
      return 0;
    }
  }
  // End of file or a read error. A last line without a newline is in the String all the same, so
  // callers should look at the text before dropping it.
  return -1;
}

// ---- Comparison -----------------------------------------------------------------------

bool operator==(const String& a, const String& b) { return compareStrings(a, b) == 0; }
bool operator==(const String& a, const char* b) { return compareStrings(a, b) == 0; }
bool operator==(const char* a, const String& b) { return compareStrings(b, a) == 0; }
bool operator!=(const String& a, const String& b) { return compareStrings(a, b) != 0; }
bool operator!=(const String& a, const char* b) { return compareStrings(a, b) != 0; }
bool operator!=(const char* a, const String& b) { return compareStrings(b, a) != 0; }
bool operator<(const String& a, const String& b) { return compareStrings(a, b) < 0; }
bool operator<(const String& a, const char* b) { return compareStrings(a, b) < 0; }
// The operands are swapped for compareStrings, so the sign is reversed: a < b holds when b
// compares greater than a. The other operators with a plain text on the left do likewise.
bool operator<(const char* a, const String& b) { return compareStrings(b, a) > 0; }
bool operator>(const String& a, const String& b) { return compareStrings(a, b) > 0; }
bool operator>(const String& a, const char* b) { return compareStrings(a, b) > 0; }
bool operator>(const char* a, const String& b) { return compareStrings(b, a) < 0; }
bool operator<=(const String& a, const String& b) { return compareStrings(a, b) <= 0; }
bool operator<=(const String& a, const char* b) { return compareStrings(a, b) <= 0; }
bool operator<=(const char* a, const String& b) { return compareStrings(b, a) >= 0; }
bool operator>=(const String& a, const String& b) { return compareStrings(a, b) >= 0; }
bool operator>=(const String& a, const char* b) { return compareStrings(a, b) >= 0; }
bool operator>=(const char* a, const String& b) { return compareStrings(b, a) <= 0; }

// ---- SubString ------------------------------------------------------------------------

SubString::SubString(String& string, const Range& range) : string_(&string), writable_(&string), range_(range) {
  if (!rangeFits(range_, string_->length())) rangeFault(range_);
}

SubString::SubString(const String& string, const Range& range)
    : string_(&string), writable_(nullptr), range_(range) {
  // With writable_ null, the part can be read and compared, but assigning to it is a range fault.
  if (!rangeFits(range_, string_->length())) rangeFault(range_);
}

const char* SubString::chars() const {
  // Checked again at each use, as the String may have become shorter since the part was taken. The
  // part holds a pointer to the String, which must outlive it.
  if (!rangeFits(range_, string_->length())) rangeFault(range_);
  return string_->chars() + range_.start;
}

int SubString::compare(const char* text) const { return compareWithText(chars(), length(), textOrEmpty(text)); }

int SubString::compare(const String& text) const { return compareWithText(chars(), length(), text.chars()); }

int SubString::compare(const SubString& other) const {
  const char* a = chars();
  const char* b = other.chars();
  const std::size_t common = std::min(length(), other.length());
  // Both lengths are known, so a zero is compared like any other character. When the common part
  // is equal, the shorter one comes first.
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return byteDifference(a[i], b[i]);
  }
  return lengthOrder(length(), other.length());
}

int SubString::collate(const char* text) const { return collateWithText(chars(), length(), textOrEmpty(text)); }

int SubString::collate(const String& text) const { return collateWithText(chars(), length(), text.chars()); }

int SubString::collate(const SubString& other) const {
  // Prefixes of equal length are collated first, and the lengths decide when those are equal: "ab"
  // comes before "abc".
  const std::size_t common = std::min(length(), other.length());
  const int order = collatePrefixes(chars(), common, other.chars(), common);
  return order != 0 ? order : lengthOrder(length(), other.length());
}

void SubString::replaceWith(const char* source, std::uint32_t count) {
  if (!writable_ || !rangeFits(range_, writable_->length())) rangeFault(range_);
  // The private copy is made after the check and before the change, so that other Strings sharing
  // the buffer keep their text.
  StringBuffer* own = writable_->makeUnique();
  own->replace(range_, source, count);
  // The part now covers what was put in: 1:2 of "abcdef" assigned "XYZW" becomes 1:4, and reading
  // it gives "XYZW".
  range_.length = static_cast<std::int32_t>(count);
}

// A source in a buffer shared with the target stays valid when the target takes a private
// copy first: the other holders keep the old buffer alive.
SubString& SubString::operator=(const String& source) {
  replaceWith(source.chars(), source.length());
  return *this;
}

SubString& SubString::operator=(const char* source) {
  source = textOrEmpty(source);
  replaceWith(source, static_cast<std::uint32_t>(std::strlen(source)));
  return *this;
}

// Copies the characters into the target's String; the target does not switch to the source's
// String. Both may be parts of the same one, as the buffer's replace copes with an own source.
SubString& SubString::operator=(const SubString& source) {
  replaceWith(source.chars(), source.length());
  return *this;
}

void SubString::printDiagnostic(std::ostream& out) const {
  // For the part 1:2 of "abcdef" this prints bc[abcdef(1:2)].
  out << String(*this) << '[' << *string_ << '(' << range_ << ")]";
}

bool operator==(const SubString& a, const char* b) { return a.compare(b) == 0; }
bool operator==(const SubString& a, const String& b) { return a.compare(b) == 0; }
bool operator==(const SubString& a, const SubString& b) { return a.compare(b) == 0; }
bool operator!=(const SubString& a, const char* b) { return a.compare(b) != 0; }
bool operator!=(const SubString& a, const String& b) { return a.compare(b) != 0; }
bool operator!=(const SubString& a, const SubString& b) { return a.compare(b) != 0; }
bool operator<(const SubString& a, const char* b) { return a.compare(b) < 0; }
bool operator<(const SubString& a, const String& b) { return a.compare(b) < 0; }
bool operator<(const SubString& a, const SubString& b) { return a.compare(b) < 0; }

// ---- Concatenation --------------------------------------------------------------------

String operator+(const String& a, const String& b) { return join(a.chars(), a.length(), b.chars(), b.length()); }
String operator+(const String& a, const SubString& b) { return join(a.chars(), a.length(), b.chars(), b.length()); }
String operator+(const String& a, const char* b) {
  b = textOrEmpty(b);
  return join(a.chars(), a.length(), b, std::strlen(b));
}
// A zero character adds nothing, because join ends the text at the first zero.
String operator+(const String& a, char b) { return join(a.chars(), a.length(), &b, 1); }
String operator+(const char* a, const String& b) {
  a = textOrEmpty(a);
  return join(a, std::strlen(a), b.chars(), b.length());
}
// By the same rule a zero character in front ends the joined text at once and gives the empty
// text.
String operator+(char a, const String& b) { return join(&a, 1, b.chars(), b.length()); }
String operator+(const SubString& a, const SubString& b) { return join(a.chars(), a.length(), b.chars(), b.length()); }
String operator+(const SubString& a, const String& b) { return join(a.chars(), a.length(), b.chars(), b.length()); }
String operator+(const SubString& a, const char* b) {
  b = textOrEmpty(b);
  return join(a.chars(), a.length(), b, std::strlen(b));
}
String operator+(const SubString& a, char b) { return join(a.chars(), a.length(), &b, 1); }
String operator+(const char* a, const SubString& b) {
  a = textOrEmpty(a);
  return join(a, std::strlen(a), b.chars(), b.length());
}
String operator+(char a, const SubString& b) { return join(&a, 1, b.chars(), b.length()); }

// ---- Streams --------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.chars(); }

// Goes through a String because the part has no zero of its own to stop at.
std::ostream& operator<<(std::ostream& out, const SubString& sub) { return out << String(sub); }

std::istream& operator>>(std::istream& in, String& s) {
  using Traits = std::istream::traits_type;
  // The true keeps leading white space, which belongs to the line.
  const std::istream::sentry ready(in, true);
  if (!ready) return in;
  std::streambuf* source = in.rdbuf();
  const Traits::int_type newline = Traits::to_int_type('\n');
  if (Traits::eq_int_type(source->sgetc(), newline)) source->sbumpc();  // left by the previous line

  std::string line;
  char piece[kStreamPiece];
  std::size_t filled = 0;
  Traits::int_type next = source->sgetc();
  // The newline that ends the line is looked at but left in the stream; the next call removes it.
  // So "a", an empty line and "b" are read as three lines.
  while (!Traits::eq_int_type(next, Traits::eof()) && !Traits::eq_int_type(next, newline)) {
    piece[filled++] = Traits::to_char_type(next);
    if (filled == kStreamPiece) {
      line.append(piece, filled);
      filled = 0;
    }
    next = source->snextc();
  }
  line.append(piece, filled);

  const bool atEnd = Traits::eq_int_type(next, Traits::eof());
  // Nothing was left to read. s keeps its old text, and the fail bit ends a loop of the form while
  // (in >> s).
  if (atEnd && line.empty()) {
    in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
    return in;
  }
  // A last line without a newline is still delivered; the end is marked, but the read does not
  // fail.
  if (atEnd) in.setstate(std::ios_base::eofbit);
  if (!atEnd && !line.empty() && line.back() == '\r') line.pop_back();
  s = line.empty() ? String() : String(line.data(), static_cast<unsigned>(line.size()));
  return in;
}

// ---- Text utilities -------------------------------------------------------------------

String removeWhiteSpace(const String& s, int max) {
  std::size_t limit = s.length();
  // max bounds the characters kept, not those looked at: "a b c" with 2 gives "ab". -1 means no
  // bound, and other negative values count as 0.
  if (max != -1) limit = std::min(limit, static_cast<std::size_t>(std::max(max, 0)));
  std::string kept;
  bool skipped = false;
  std::size_t i = 0;
  for (; i < s.length() && kept.size() < limit; ++i) {
    if (CharClass::isspace(s.chars()[i])) {
      skipped = true;
    } else {
      kept.push_back(s.chars()[i]);
    }
  }
  // Nothing was dropped or cut off, so s is returned as it is and its buffer is shared instead of
  // copied.
  if (!skipped && i == s.length()) return s;
  return kept.empty() ? String() : String(kept.data(), static_cast<unsigned>(kept.size()));
}

void countSurroundingSpaces(const String& s, int& leading, int& trailing) {
  const char* text = s.chars();
  const int length = static_cast<int>(s.length());
  leading = 0;
  while (leading < length && CharClass::isspace(text[leading])) ++leading;
  trailing = 0;
  // A text of white space alone counts wholly as leading, so no character is counted twice. Past
  // this point there is a character that is not white space, which stops the next loop without a
  // bound.
  if (leading == length) return;
  while (CharClass::isspace(text[length - 1 - trailing])) ++trailing;
}

String strip(const String& s, int leading, int trailing) {
  int before = 0;
  int after = 0;
  countSurroundingSpaces(s, before, after);
  if (!leading) before = 0;
  if (!trailing) after = 0;
  if (before == 0 && after == 0) return s;
  // " ab  " has 1 in front and 2 behind; with both flags set, 5 - 1 - 2 leaves the range 1:2,
  // "ab".
  return String(SubString(s, Range(before, static_cast<std::int32_t>(s.length()) - before - after)));
}

String replaceChars(const String& s, const String& set, char c) {
  // Shares the buffer of s until the first replacement, when the assignment through result[i]
  // makes a private copy. s is not changed, and without a match nothing is copied.
  String result(s);
  for (unsigned i = 0; i < s.length(); ++i) {
    if (std::memchr(set.chars(), s.chars()[i], set.length())) result[i] = c;
  }
  return result;
}

// ---- Allocation -----------------------------------------------------------------------

AllocationFailureHandler setAllocationFailureHandler(AllocationFailureHandler handler) {
  const AllocationFailureHandler previous = theAllocationFailureHandler;
  theAllocationFailureHandler = handler;
  // Handing back the previous handler lets a caller install its own for a while and then restore
  // the old one.
  return previous;
}

void* checkedMalloc(std::size_t size) { return checkedAllocate(nullptr, size); }

// A null block is allowed and makes this a plain allocation. The block may move, so callers must
// use the returned pointer.
void* checkedRealloc(void* block, std::size_t size) { return checkedAllocate(block, size); }
