// How the custom files keep their histories: as text, and with their changes on disk made when
// the transaction commits (the history and working-file calls of the file store take these).
#pragma once

// The kind of a custom file's history: text, not binary.
constexpr int kCustomFileTextHistory = 0;
// A change on disk waits for the commit.
constexpr int kCustomFileDeferred = 0;
