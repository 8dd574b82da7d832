// Edit lists of the edit-history program: lists of commands that turn the text of one edit
// (the "source" of the list) into the text of another, and their composition.
//
// A history keeps the latest text in the source file and, in every older edit k, the
// changes that turn the text of edit k+1 back into the text of edit k. Extracting edit e
// reads edits e, e+1, ... up to the latest: each edit's change lines become the new list
// (text of k+1 to text of k), which is merged into the old list (text of k to text of e),
// so that at the end the old list turns the latest text into the text of edit e. Applying
// it to the source file writes that text.
//
// A list is its commands in order, then the end command, which copies the rest of the
// source. Commands live in tracked memory of the module and are reused through a free
// list; the per-module reset forgets both lists.
#pragma once

#include <string>

struct KeywordValues;

enum class EditKind : int { Insert, Delete, Copy };

struct EditCommand {
    EditCommand* next;
    EditCommand* previous;
    EditKind kind;
    // Lines to delete or copy from the source; 1 for an insert.
    long count;
    // The inserted line (the T line's text after "T ", newline included) and its length.
    const char* text;
    int length;
};

// A list: first is the first command (the end command when the list is empty).
struct EditList {
    EditCommand* first = nullptr;
    EditCommand* end = nullptr;
};

// The number of source lines the end command copies: all that remain.
constexpr long kEditListRest = 1073741824L;

// Empties the old and the new list (each only its end command) and sets the source
// position to 1.
void resetEditLists();
// Empties the new list and sets the source position to 1 (the start of the next edit).
void beginNewEditList();
// Appends one change line to the new list: a copy up to line (a 1-based line of the new
// list's source), then a delete of deletes lines. Its inserted lines follow through
// addInsertedLine.
void addChange(long line, long inserts, long deletes);
// Appends an insert of one text line to the new list. text is a tracked block (cmalloc)
// that the lists take over: a line that a later edit deletes again is released.
void addInsertedLine(const char* text, int length);
// Composes the lists: the old list (text of k+1 to text of e) after the new list (text of
// k+2 to text of k+1) becomes the old list (text of k+2 to text of e). The new list is used
// up. With the debug flag both lists and every step are traced on the output stream.
void mergeEditLists();

// The old list (the composition so far).
const EditList& oldEditList();
// The new list (the edit being read).
const EditList& newEditList();

// Reads edits e up to the latest from the history slot (positioned just after the B line of
// edit e), building and merging their lists; then closes the history. Afterwards the old
// list turns the latest text into the text of edit e.
void readEditChain(long edit);

// The output of an extraction: the file name, none for standard output.
struct ExtractOutput {
    const char* name = nullptr;
    // A descriptor already open for writing on name (a file just created exclusively), or
    // null: the file is then created or truncated. The extraction takes the descriptor over
    // and sets it to -1; until then it stays the caller's.
    int* descriptor = nullptr;
    // Or a text to write the extraction into instead of the file (name is only shown).
    std::string* text = nullptr;

    // The name shown in messages.
    const char* shown() const { return name ? name : "standard output"; }
};

// Writes the text of the old list applied to the module's source file to output, with the
// keywords of its first fsc().keywordLines lines expanded with values.
void applyEditList(const ExtractOutput& output, const KeywordValues& values);
// Writes the latest text (the source file after its begin line) to output, with the keywords
// of its first fsc().keywordLines lines expanded with values.
void copyLatestSource(const ExtractOutput& output, const KeywordValues& values);
