// The actions of the edit-history program and the table through which the per-module
// dispatch (processModule, convert/FscMain.h) calls them.
//
// Every action works on the current module of fsc() (convert/FscRun.h): its paths are set,
// nothing is open. Texts that may be absent are null: an absent edit specifier means the
// latest edit, an absent output means standard output. An action ends its module through
// fscFatal / fscSysFatal on failure.
//
// The table starts out holding the functions declared below; tests may put their own in
// place and call resetFscActions afterwards.
#pragma once

struct FscActionTable {
    // -create: a new module from the initial file input.
    void (*createModule)(const char* input, const char* editName);
    // -u (and -cu, -du when the texts differ): store input as the next edit.
    void (*updateModule)(const char* input, const char* editName);
    // No action with -name: name the latest edit.
    void (*nameLatestEdit)(const char* name);
    // -prune: delete every edit before the one spec names.
    void (*pruneEdits)(const char* spec);
    // -cu: compare the source file with input; 1 when lines were inserted or deleted.
    int (*compareForUpdate)(const char* input);
    // -d and -du: list the differences between edit m (or the latest text) and edit n (or
    // input) on output; 1 when lines were inserted or deleted.
    int (*showDifferences)(const char* input, const char* output, const char* m, const char* n, int listAlways);
    // -e, -t and the default action: write the text of an edit to output.
    void (*extractEdit)(const char* spec, const char* output, int announce);
    // -l: list the edits from m to n on output.
    void (*listEdits)(const char* m, const char* n, const char* output);
    // -clean: delete file when it equals the latest edit.
    void (*cleanModule)(const char* file);
    // -check: report whether file needs updating.
    void (*checkModule)(const char* file);
    // -c: rewrite an old-form history into the current form.
    void (*convertOldHistory)();
};

// The table of the process; initially the functions below.
FscActionTable& fscActions();
// Puts the functions below back into the table.
void resetFscActions();

void createModule(const char* input, const char* editName);
void updateModule(const char* input, const char* editName);
void nameLatestEdit(const char* name);
void pruneEdits(const char* spec);
int compareForUpdate(const char* input);
int showDifferences(const char* input, const char* output, const char* m, const char* n, int listAlways);
void extractEdit(const char* spec, const char* output, int announce);
void listEdits(const char* m, const char* n, const char* output);
void cleanModule(const char* file);
void checkModule(const char* file);
void convertOldHistory();
