// Value texts of statements, written straight into buffers of their own: numbers in decimal
// and in the "%f" form (the exact value rounded to six decimals, a tie to even, as printf
// rounds), and identifiers as the quoted literal of their text (the class name, ':' and the
// identifier text code of base/IdText.h for the five numbers). The statement builders of
// database/Query.h write their values with these; a text is the same as the one printf and
// OBID::asString would give, without their cost.
#pragma once

#include "base/IdText.h"
#include "base/String.h"
#include "orb/OBID.h"

#include <cstddef>
#include <cstring>

// Room for any 32- or 64-bit integer and any float in "%f" form.
constexpr int kNumberTextSize = 64;

// A number's text in a buffer of its own, zero-terminated.
struct NumberText {
    char chars[kNumberTextSize];
    unsigned length;
};

// The decimal text of the number.
NumberText decimalChars(long number);

// The "%f" form of the number.
NumberText floatChars(float number);

// The texts of decimalChars and floatChars as Strings.
String decimalText(long number);
String floatText(float number);

// Whether two identifiers are the same, their class names byte for byte.
bool sameIdentifier(const OBID& a, const OBID& b);

// The text of identifierLiteral(id) written into `out` (room for twice the class name's
// length and kIdTextLength + 3) without the Strings on the way: the class name with every
// quote doubled, ':' and the identifier text of the five numbers, all in quotes
// (OBID::asString's text, quoted). Answers the length, or 0 for a class name holding a zero
// character, whose String text asString cuts.
std::size_t writeIdentifierLiteral(const OBID& id, char* literal);
// The longest literal that writeIdentifierLiteral's callers write into a buffer on the stack.
constexpr std::size_t kShortLiteral = 256;

// The quote of a string literal in a statement's text.
constexpr char kLiteralQuote = '\'';

// Whether a text holds a zero character (which a statement's text cannot carry).
inline bool hasZero(const String& text) { return std::memchr(text.chars(), 0, text.length()) != nullptr; }
