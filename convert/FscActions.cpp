// The action table of the edit-history program, and the actions that this build does not
// provide yet: each of those reports ERROR 195101 with its name and options and ends the module with
// status 1, so that a run never reports success for work it did not do.
#include "convert/FscActions.h"

#include "base/ExceptionHandler.h"
#include "convert/FscRun.h"

namespace {

FscActionTable defaultActions() {
    return FscActionTable{createModule, updateModule, nameLatestEdit, pruneEdits,
                          compareForUpdate, showDifferences, extractEdit, listEdits,
                          cleanModule, checkModule, convertOldHistory};
}

[[noreturn]] void notAvailable(const char* option) {
    ExceptionHandler::instance().add(ERROR, 195101) << option;
    fscEndModule();
}

}  // namespace

FscActionTable& fscActions() {
    static FscActionTable table = defaultActions();
    return table;
}

void resetFscActions() { fscActions() = defaultActions(); }

