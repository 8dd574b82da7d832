// Transaction: the process-wide repository transaction, as far as the persistent rows and the
// file store need it so far: whether one is open, where a changed or deleted object is
// reported, and where a change of the directory tree goes.
//
// The repository transaction is open exactly while the process-wide Database has a database
// transaction open. With none open, a change is announced to the object's observers at once,
// a deletion marks the object deleted at once and a file-system action is performed at once.
// Inside an open transaction a file-system action is deferred to the installed file-system
// action log (repository/core/FSActionLog.h), which the commit performs; the reports of
// changed and deleted objects belong to the object log, which comes with the transaction
// scopes, so inside a transaction they are not recorded yet.
#pragma once

class FSAction;
class Persistent_proxy;
class String;

class Transaction {
public:
    Transaction() = delete;

    // Whether the process-wide Database has a transaction open.
    static bool active();
    // The object changed: observers are told now when no transaction is open.
    static void logChanged(Persistent_proxy* object);
    // The object's row was deleted: the object is marked deleted (state 4, observers told)
    // now when no transaction is open.
    static void logDeleted(Persistent_proxy* object);
    // Inside a transaction the action is added to the action log (deferred to the commit),
    // outside one it is performed now: the log's or the action's result, 0 or -1. Inside a
    // transaction without an installed log it is refused with ERROR 112980, -1.
    static int doFSAction(const FSAction& action);
    // The directory of the action log's file from now on; nothing while no log is installed.
    static void setLogDirectory(const String& directory);
};
