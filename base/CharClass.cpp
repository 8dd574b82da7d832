// base/CharClass.cpp: the fixed character-class table and case conversion.
//
// The table is computed at compile time from the "C" locale rules for bytes 0 to 127;
// bytes 128 to 255 and end of file have no class bits (see base/CharClass.h).
#include "base/CharClass.h"

#include <array>

namespace CharClass {
namespace {

constexpr int kEndOfFile = -1;
constexpr int kTableSize = 257;    // end of file, then bytes 0..255
constexpr int kAsciiLimit = 128;   // bytes below this are classified
constexpr int kByteValues = 256;
constexpr int kDelete = 0x7F;
constexpr int kCaseOffset = 'a' - 'A';

constexpr std::uint16_t classify(int c) {
  if (c < 0 || c >= kAsciiLimit) return 0;
  std::uint16_t bits = 0;
  if (c >= 'A' && c <= 'Z') bits |= kUpper | kAlpha;
  if (c >= 'a' && c <= 'z') bits |= kLower | kAlpha;
  if (c >= '0' && c <= '9') bits |= kDigit | kHexDigit;
  if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= kHexDigit;
  if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kSpace;
  if (c == ' ' || c == '\t') bits |= kBlank;
  if (c < ' ' || c == kDelete) bits |= kControl;
  if (c > ' ' && c < kDelete && (bits & (kAlpha | kDigit)) == 0) bits |= kPunct;
  return bits;
}

constexpr std::array<std::uint16_t, kTableSize> buildTable() {
  std::array<std::uint16_t, kTableSize> table{};
  for (int c = kEndOfFile; c < kByteValues; ++c) table[c + 1] = classify(c);
  return table;
}

constexpr std::array<std::uint16_t, kTableSize> kTable = buildTable();

}  // namespace

std::uint16_t classesOf(int c) {
  if (c < -kAsciiLimit || c >= kByteValues) return 0;
  if (c < kEndOfFile) c += kByteValues;  // a negative char: its byte value
  return kTable[c + 1];
}

int toLower(int c) { return isupper(c) ? c + kCaseOffset : c; }

int toUpper(int c) { return islower(c) ? c - kCaseOffset : c; }

}  // namespace CharClass
