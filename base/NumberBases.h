// The bases that the number readers (strtol and their kin) are given.
#pragma once

// The base taken from the text: "0x" hexadecimal, a leading 0 octal, else decimal.
constexpr int kAutomaticBase = 0;
constexpr int kDecimalBase = 10;
