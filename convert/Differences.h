// The differences actions of the edit-history program: -d (list the differences between two
// edits, or between an edit or the latest text and a working file) and the listing half of
// -du; and the two listings of a comparison (convert/LineCompare.h).
//
// showDifferences itself is declared with the other actions in convert/FscActions.h. An edit
// other than the latest is first extracted into a temporary file of its own, created
// exclusively (mode 0600) in $TMPDIR, else "/tmp", and removed again on every path.
//
// The difference listing (writeDifferences):
//     FILE A: <name>
//     FILE B: <name>
//     TOTALS: 2 inserted  1 deleted  5 matched
//
//     ******************** REPLACE [A3, B3-4]:
//     <the A lines>
//     ******************** WITH:
//     <the B lines>
// with DELETE and INSERT blocks for one-sided gaps; with -q only the names and the totals.
// The change listing (writeChanges, -w) writes every line of both texts once, in order:
// "|-" before a deleted line, "|+" before an inserted one, two blanks before a matched one,
// then two blanks and the line with its tabs expanded to multiples of 8 columns.
#pragma once

#include <string>

// A temporary file for an extracted edit: "SC<number>_" and six random characters in
// $TMPDIR (else "/tmp"), created exclusively with mode 0600 (a failure ends the module with
// "Cannot open output file" and the system error), and removed when the object goes, on
// every path out of the action.
class TemporaryExtraction {
public:
    explicit TemporaryExtraction(int number);
    ~TemporaryExtraction();
    TemporaryExtraction(const TemporaryExtraction&) = delete;
    TemporaryExtraction& operator=(const TemporaryExtraction&) = delete;

    // The file's name; empty once removed.
    const char* path() const { return path_.c_str(); }
    // The open descriptor, -1 once an extraction has taken it over (convert/Extract.h).
    int* descriptor() { return &descriptor_; }
    // Removes the file now.
    void remove();

private:
    int descriptor_ = -1;
    std::string path_;
};

// Writes the difference listing of the module's latest comparison to output (null:
// standard output).
void writeDifferences(const char* output);
// Writes the change listing of the module's latest comparison to output (null: standard
// output).
void writeChanges(const char* output);
