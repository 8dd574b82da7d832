// The password scrambler. The database password is held and passed in scrambled form and
// turned back into plain text only where the database connection is made. The scrambled
// form is printable (the identifier text code), so it can travel as a command-line option,
// and every scramble of the same text differs because a time-dependent offset is mixed in.
//
// This is obfuscation, not protection: anyone with the key recovers the password. Neither
// form of a password is ever written to a log.
//
// The key is a setting of the installation: ZQ_scrambler_key (49 printable characters) and
// ZQ_scrambler_keynumber (a 32-bit number), read through the configuration with built-in
// defaults. The repository server unscrambles what this program scrambles, so both sides
// must keep the same values for good.
#pragma once

class String;

// Configuration keys of the scrambler's key.
extern const char* const scramblerKeyVariable;
extern const char* const scramblerKeyNumberVariable;

// The longest plain text whose scrambled form fits the 1024-character buffers of the
// programs that exchange it.
constexpr int scrambleMaxPlainLength = 763;

// The scrambled form of `plain`; the empty text gives the empty text. A text longer than
// scrambleMaxPlainLength pushes ERROR 11081, an unusable key setting ERROR 11082; both give
// the empty text. Only printable ASCII characters (blank to '~') survive the round trip.
String scramble(const String& plain);
// scramble with `seconds` as the current time (seconds since 1970).
String scrambleAtTime(const String& plain, long long seconds);

// The plain text of a scrambled text; the empty text gives the empty text. A text that is
// not a scrambled password (does not decode, bad offset, characters outside the printable
// range) pushes ERROR 11080 and gives the empty text. An unusable key setting pushes ERROR
// 11082.
String unscramble(const String& scrambled);

// Whether `scrambled` is a well-formed scrambled text (the empty text counts as one).
// Pushes nothing.
bool isScrambledText(const String& scrambled);
