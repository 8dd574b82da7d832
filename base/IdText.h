// The identifier text code: turns a byte string into a compact printable text made of
// letters, digits, '_' and '.', and back. Object identifiers use it for their text form
// (20 bytes give 29 characters) and the password scrambler for its scrambled form.
//
// The text is a length prefix followed by one group of four characters for every three
// bytes (the last group padded with zero bytes). Each character carries six bits; the
// alphabet is the base64 order with '_' for 62 and '.' for 63. A length below 63 is one
// character; a larger one is '.' followed by the prefixes of length / 63 and length % 63.
#pragma once

#include <iosfwd>

class String;

// Number of values one character of the code carries, and the characters in the order of
// their values.
constexpr int idTextRadix = 64;
constexpr char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";

// The bytes of an identifier's text after its class name (its five numbers), and the
// characters of their code.
constexpr int kIdentifierBytes = 20;
constexpr int kIdTextLength = 1 + (kIdentifierBytes + 2) / 3 * 4;

// The text form of `length` bytes starting at `bytes` (may be null when length is 0).
String encodeIdText(const void* bytes, int length);
// Appends the same text to `out`, for callers that build a longer text around it.
void appendIdText(std::string& out, const void* bytes, int length);

// The number of bytes the text announces in its length prefix, or -1 when the prefix does
// not decode. Says nothing about whether enough characters follow.
int idTextByteCount(const char* text);

// Writes the bytes of `text` to `output`, which holds `capacity` bytes. Answers 0, or -1
// when the prefix does not decode, the text announces more than `capacity` bytes, or fewer
// characters than the announced bytes need follow. Characters after the last group are
// ignored. On failure nothing is promised about `output`.
int decodeIdText(const char* text, void* output, int capacity);
