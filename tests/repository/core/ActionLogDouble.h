// Test doubles of the file-system action log and its actions. The log double records every
// call but isOpen as a line of text, keeps the actions added to it and plays the log file's
// states: no log, open (actions added), and left on disk (closed, or a commit that failed).
// Its commit performs the kept actions in order and stops at the first failure, as the file
// store's log does; abort forgets them unperformed. What prepare, takeRecord and commit answer
// is set by the test. Given a transaction record, the record's calls go to it (its row in
// "transobj0", its lock through the lock-manager client) with the double's path as the log's
// path. The recording action notes its performing in a journal the test owns.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "repository/core/FSAction.h"
#include "repository/core/FSActionLog.h"
#include "repository/core/TransactionObject.h"

#include <functional>
#include <string>
#include <vector>

namespace coretest {

// An action that appends its name to a journal when performed, with a note that probe takes
// at that moment, or fails (a literal ERROR, -1) when told so.
class RecordingAction : public FSAction {
public:
    RecordingAction(std::vector<std::string>& journal, std::string name, bool fails = false)
        : journal_(&journal), name_(std::move(name)), fails_(fails) {}
    int execute() const override {
        if (fails_) {
            ExceptionHandler::instance().addLiteral(ERROR, "action failed");
            return -1;
        }
        journal_->push_back(probe ? name_ + " " + probe() : name_);
        return 0;
    }

    std::function<std::string()> probe;

private:
    std::vector<std::string>* journal_;
    std::string name_;
    bool fails_;
};

class ActionLogDouble : public FSActionLog {
public:
    enum class File { none, open, leftOnDisk };

    explicit ActionLogDouble(TransactionObject* record = nullptr)
        : record_(record), previous_(FSActionLog::install(this)) {}
    ~ActionLogDouble() override { FSActionLog::install(previous_); }

    void logFileName(const String& directory) override {
        note("logFileName " + std::string(directory.chars()));
    }
    int add(const FSAction& action) override {
        note("add");
        if (refuseAdd) return fail();
        file = File::open;
        kept.push_back(&action);
        return 0;
    }
    bool isOpen() override { return file == File::open; }
    int takeRecord(const String& reason) override {
        note("takeRecord " + std::string(reason.chars()));
        if (record_ != nullptr) return record_->take(reason);
        return refuseRecord ? -1 : 0;
    }
    void storeLogName() override {
        note("storeLogName");
        if (record_ != nullptr) record_->storeLogName(path);
    }
    int clearLogName() override {
        note("clearLogName");
        return record_ != nullptr ? record_->clearLogName() : 0;
    }
    int releaseRecord() override {
        note("releaseRecord");
        return record_ != nullptr ? record_->release() : 0;
    }
    int prepare() override {
        note("prepare");
        if (!unreachable || file != File::open) return 1;
        fail();
        return 0;
    }
    int commit() override {
        note("commit");
        if (file != File::open) return 0;
        for (const FSAction* action : kept) {
            if (action->execute() != 0) return commitFailed();
        }
        if (failCommit) return commitFailed();
        forget(File::none);
        return 0;
    }
    void close() override {
        note("close");
        if (file == File::open) forget(File::leftOnDisk);
    }
    void abort() override {
        note("abort");
        if (file == File::open) forget(File::none);
    }

    // The calls recorded whose text starts with prefix.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }

    // add fails; prepare finds the open log's file gone; takeRecord is refused (without a
    // record); the commit fails after its actions.
    bool refuseAdd = false;
    bool unreachable = false;
    bool refuseRecord = false;
    bool failCommit = false;

    // The log's path that storeLogName writes into the record's row.
    PathName path{"/repository/alpha_77.trx"};
    File file = File::none;
    // The actions of the open log, not owned.
    std::vector<const FSAction*> kept;
    std::vector<std::string> calls;

private:
    void note(const std::string& call) { calls.push_back(call); }
    int fail() {
        ExceptionHandler::instance().addLiteral(ERROR, "action log failed");
        return -1;
    }
    int commitFailed() {
        ExceptionHandler::instance().addLiteral(ERROR, "action log commit failed");
        forget(File::leftOnDisk);
        return -1;
    }
    void forget(File state) {
        file = state;
        kept.clear();
    }

    TransactionObject* record_;
    FSActionLog* previous_;
};

}  // namespace coretest
