// TablePass: runs one fixed list of table steps (the corporate and project table passes of the
// conversion) inside one database transaction scope.
//
// A step names the base name of the table it fills, says whether the table is restored
// unchanged (TableDump, convert/TableDump.h) or converted from its 6.1 layout (TableConverter,
// convert/TableConverter.h), and holds the function that runs it. A pass may end with a fix-up
// step, a repair over the tables filled before it that names no table. That function builds the
// step's table instance on its own stack frame with the pass's table suffix, runs it on the
// pass's dump directory and, when it gave 0, runs the rest of the pass (runRest) while the
// instance still lives. So every instance built lives until the pass ends, instances the pass
// did not reach are never built, and they are destroyed in the reverse order of building on
// every way out, before the pass's scope ends.
//
//     const TableSteps steps = {restoredStep<Role_proxy>(), convertedStep<OldUser_proxy, User_proxy>()};
//     if (runTablePass(steps, dumpDir, 0) != 0) return -1;
//
// runTablePass opens a DbTransaction on theDatabase(). When it cannot begin, the pass gives -1
// and runs no step. The first step whose result is not 0 ends the pass with that result; after
// the last step the scope commits without keep-open and that commit's result is the pass's.
// Every table step commits its own table at its end (and every kRowsPerCommit rows), so the
// tables of the steps before a failing one stay committed; what the failing table inserted
// since its last commit is rolled back when the scope ends with its messages on the error
// stack. The pass reports nothing itself. One thread.
#pragma once

#include "base/String.h"
#include "convert/TableConverter.h"
#include "convert/TableDump.h"

#include <cstddef>
#include <vector>

class DbTransaction;
class TablePass;

// How a step fills its table.
enum class TableStepKind {
    restored,   // TableDump::restore: the dumped rows as they are
    converted,  // TableConverter::convert: each 6.1 row through its reader
    fixUp,      // a repair over the tables of the steps before; it fills no table of its own
};

struct TableStep {
    // The table's base name; its table is this name followed by the pass's table suffix. Null
    // for a fix-up.
    const char* baseName;
    TableStepKind kind;
    // Builds the instance, runs it and, on 0, the rest of the pass: the pass's result from
    // here on.
    int (*run)(TablePass& pass);
};

using TableSteps = std::vector<TableStep>;

class TablePass {
public:
    // The steps must outlive the pass.
    TablePass(const TableSteps& steps, const String& dumpDir, int tableSuffix);
    TablePass(const TablePass&) = delete;
    TablePass& operator=(const TablePass&) = delete;

    // Runs the whole pass (see the file comment): 0 or the first failing result.
    int run();

    // For the steps: the directory of the dump files, and the suffix of every table.
    const String& dumpDir() const { return dumpDir_; }
    int tableSuffix() const { return tableSuffix_; }

    // Runs the next step, or after the last one commits the pass's scope: what a step calls
    // once its own table is done.
    int runRest();

private:
    const TableSteps& steps_;
    String dumpDir_;
    int tableSuffix_;
    std::size_t next_ = 0;
    DbTransaction* scope_ = nullptr;
};

// Runs steps as one pass on dumpDir with tableSuffix: 0 or -1.
int runTablePass(const TableSteps& steps, const String& dumpDir, int tableSuffix);

// The steps of first followed by those of second.
TableSteps joinedSteps(const TableSteps& first, const TableSteps& second);

// ---- the step functions ----

// Builds a Table (a TableDump<X_proxy> as a rule) with the pass's suffix and restores it.
template <class Table>
int restoreTableStep(TablePass& pass) {
    Table table(pass.tableSuffix());
    const int result = table.restore(pass.dumpDir());
    return result != 0 ? result : pass.runRest();
}

// Builds a Table (a TableConverter<OldX_proxy, X_proxy> as a rule) with the pass's suffix and
// converts it.
template <class Table>
int convertTableStep(TablePass& pass) {
    Table table(pass.tableSuffix());
    const int result = table.convert(pass.dumpDir());
    return result != 0 ? result : pass.runRest();
}

// The step that restores the table of X_proxy.
template <class X_proxy>
TableStep restoredStep() {
    return {X_proxy::tableBaseName(), TableStepKind::restored, &restoreTableStep<TableDump<X_proxy>>};
}

// The step that converts the table of X_proxy from its 6.1 rows through the reader OldX_proxy.
template <class OldX_proxy, class X_proxy>
TableStep convertedStep() {
    return {X_proxy::tableBaseName(), TableStepKind::converted,
            &convertTableStep<TableConverter<OldX_proxy, X_proxy>>};
}

// Runs the fix-up FixUp (0 or -1, the cause on the error stack) and, on 0, the rest of the
// pass.
template <int (*FixUp)()>
int runFixUp(TablePass& pass) {
    const int result = FixUp();
    return result != 0 ? result : pass.runRest();
}

// The step that runs FixUp over the tables of the steps before it.
template <int (*FixUp)()>
TableStep fixUpStep() {
    return {nullptr, TableStepKind::fixUp, &runFixUp<FixUp>};
}
