// The line comparison engine of the edit-history program: it finds a shortest edit script
// between two texts, line by line.
//
// Both files are read into tables of line records. Equal texts share one record, and every
// record has a 31-bit hash value that no other text of the module's comparisons has (a
// collision is re-hashed), so two lines are equal exactly when their hash values are. The
// script is found with the O(ND) difference algorithm in its linear-space form (recursive
// division at the middle snake); the result is the list of matching runs (snakes) in file
// order, ending with the end snake {lines of A, lines of B, 0}, and the totals: inserted
// (lines of B in no snake), deleted (lines of A in no snake) and matched.
//
// Lines within the run's keyword line count (fsc().keywordLines) are compared with their
// keyword values removed (convert/Keywords.h). A last line without a newline is read with
// one. A side may skip leading lines: the source file's begin line.
//
// All memory of a comparison is tracked memory of the module (convert/TrackedMemory.h); the
// per-module reset forgets the comparison. Failures end the module (fscFatal).
#pragma once

#include "base/String.h"

// One distinct line text of the module's comparisons.
struct LineRecord {
    LineRecord* next;  // next record of the same hash bucket
    long hash;         // 31-bit, non-negative, unique per text
    int length;        // characters of text, newline included
    char* text;        // the line (keywords normalised), zero-terminated
};

// One side of a comparison: its lines in file order (skipped lines are not counted).
struct CompareSide {
    LineRecord** lines = nullptr;
    long count = 0;
    long capacity = 0;
    String name;  // the file name given
    int skip = 0;
};

// A matching run: count lines from line a of side A equal the lines from line b of side B
// (0-based positions).
struct Snake {
    Snake* next;
    long a;
    long b;
    long count;
};

// The result of the module's latest comparison.
struct LineComparison {
    // Whether a comparison has been made for the module.
    bool done = false;
    CompareSide sideA;
    CompareSide sideB;
    // The snakes in file order; the last is the end snake.
    Snake* snakes = nullptr;
    long inserted = 0;
    long deleted = 0;
    long matched = 0;

    // No line inserted and none deleted: the texts are equal.
    bool differ() const { return inserted != 0 || deleted != 0; }
};

// The module's comparison state.
const LineComparison& lineComparison();

// Compares the file nameA (side A, skipping skipA leading lines) with nameB (side B).
// "Cannot read" when a file cannot be opened, "Read error on" when it cannot be read.
void compareFiles(const char* nameA, int skipA, const char* nameB, int skipB);

// The update's comparison: A the input, B the module's source file (its begin line
// skipped). The history may be open.
void compareForStore(const char* input);
// The -cu action's comparison: A the source file, B the input; the module must exist.
// Answers 1 when the texts differ, else 0.
int compareForUpdate(const char* input);

// Exchanges the sides of the finished comparison: every snake's start lines, the side
// states and the inserted and deleted totals.
void swapCompareSides();

// The first hash value of a text (before any collision re-hash) and the re-hash of a
// value; exposed for tests and traces.
long lineHash(const char* text, int length);
long lineRehash(long hash);
