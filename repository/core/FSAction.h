// FSAction: one change of the repository's directory tree, as the repository transaction
// sees it.
//
// The file store turns every change it makes inside a repository transaction (creating,
// copying or removing files and directories, storing and retrieving versions) into an
// action. Inside an open transaction the action is deferred to the file-system action log
// (repository/core/FSActionLog.h) and performed by the commit; outside one it is performed at
// once (Transaction::doFSAction). The file store supplies the actions; the core only performs
// them.
#pragma once

class FSAction {
public:
    FSAction() = default;
    FSAction(const FSAction&) = default;
    FSAction& operator=(const FSAction&) = default;
    virtual ~FSAction() = default;

    // Performs the change now: 0, or -1 with the cause on the error stack.
    virtual int execute() const = 0;
};
