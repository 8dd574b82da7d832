// The names of a 6.1 edit history: the extensions of its two files in the history directory,
// and the prefix of a version's key (its edit is named by "V" and the version's name).
#pragma once

constexpr char kHistoryExtension[] = "e";
constexpr char kSourceExtension[] = "s";
constexpr char kVersionKeyPrefix[] = "V";
