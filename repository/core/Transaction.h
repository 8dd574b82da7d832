// Transaction: the process-wide repository transaction, as far as the persistent rows need
// it so far: whether one is open, and where a changed or deleted object is reported.
//
// The repository transaction is open exactly while the process-wide Database has a database
// transaction open. With none open, a change is announced to the object's observers at once
// and a deletion marks the object deleted at once. Inside an open transaction these reports
// belong to the object log, which records them and announces them at commit; the object log
// comes with the transaction scopes and is not here yet, so inside a transaction nothing is
// recorded.
#pragma once

class Persistent_proxy;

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
};
