// Running a list of table steps in one transaction scope. See convert/TablePass.h.
#include "convert/TablePass.h"

#include "database/Database.h"
#include "database/DbTransaction.h"

namespace {

// A commit that lets the next scope begin the next transaction.
constexpr int kCloseTransaction = 0;

}  // namespace

TablePass::TablePass(const TableSteps& steps, const String& dumpDir, int tableSuffix)
    : steps_(steps), dumpDir_(dumpDir), tableSuffix_(tableSuffix) {}

int TablePass::run() {
    DbTransaction scope(theDatabase());
    if (scope.status() != 0) return -1;
    scope_ = &scope;
    next_ = 0;
    const int result = runRest();
    scope_ = nullptr;
    return result;
}

int TablePass::runRest() {
    if (next_ == steps_.size()) return scope_->commit(kCloseTransaction);
    const TableStep& step = steps_[next_++];
    return step.run(*this);
}

int runTablePass(const TableSteps& steps, const String& dumpDir, int tableSuffix) {
    TablePass pass(steps, dumpDir, tableSuffix);
    return pass.run();
}

TableSteps joinedSteps(const TableSteps& first, const TableSteps& second) {
    TableSteps steps = first;
    steps.insert(steps.end(), second.begin(), second.end());
    return steps;
}
