// The messages of a file that cannot be opened, which the converters push with the system error.
#pragma once

constexpr int kCannotOpenForReading = 11017;
constexpr int kCannotOpenForWriting = 11018;
