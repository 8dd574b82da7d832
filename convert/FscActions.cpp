// The action table of the edit-history program: which function performs each action.
// Tests replace entries to observe the dispatch.
#include "convert/FscActions.h"

namespace {

FscActionTable defaultActions() {
    return FscActionTable{createModule, updateModule, nameLatestEdit, pruneEdits,
                          compareForUpdate, showDifferences, extractEdit, listEdits,
                          cleanModule, checkModule, convertOldHistory};
}

}  // namespace

FscActionTable& fscActions() {
    static FscActionTable table = defaultActions();
    return table;
}

void resetFscActions() { fscActions() = defaultActions(); }

