// RepositoryClient: the reply context of one client of the repository (module reposclnt). It
// keeps the client's access state (CurrentClient, put in force while the client is served),
// runs each served request inside an outermost repository transaction level opened when the
// request is authenticated and ended once its reply is built, and lets go of the client's
// locks and state when the client goes. The conversion program makes one without connection
// and makes it current; the ORB makes one per incoming connection through create.
//
// Every authenticated client is filed in one class-wide index under its principal's
// PrincipalKey {pid, host}: a second connection of the same client process and user continues
// the first one's access state (a copy of its CurrentClient).
//
// A full credential is taken only when the kernel does not contradict its user: for a peer it
// can vouch for (orb/PeerCredentials.h), a claimed user who does not own the peer's socket is
// refused before any principal is made. Peers it cannot vouch for are taken on the credential.
//
// One thread: the scheduler's.
#pragma once

#include "orb/PrincipalKey.h"
#include "orb/ReplyContext.h"

class CurrentClient;
class TransactionOnLevel;

class RepositoryClient : public ReplyContext {
public:
    // The client of connection (null: the in-process client): no level, no client state.
    explicit RepositoryClient(ReplyTransport* connection = nullptr);
    // Ends the level, deletes the client state (putting the default client in force when it
    // was in force) and leaves the index.
    ~RepositoryClient() override;

    // A new RepositoryClient for connection.
    ReplyContext* create(ReplyTransport* connection) override;
    // Puts the client's CurrentClient in force, or the default one when it has none.
    void activated(ReplyContext* previous) override;
    // 0 when the request may be served, 7 when the client cannot be set up (ERROR 120017
    // without a principal; a level that cannot begin), 2 for a full credential whose user the
    // kernel contradicts, else the status of the credential check.
    int authenticate(const RequestHeader& header, opaque_auth& verifier) override;
    // Ends the request's level once the reply is built. A level without an ERROR pushed since
    // it was made commits here (warnings travel with the reply), and a failed commit turns the
    // reply into a failure whose error list carries the commit's messages; a level left with
    // an ERROR aborts and the reply becomes a failure too, whatever the method answered.
    void requestDone(int ok) override;
    // A failed send logs and clears the errors raised; the default client is in force again.
    // 0.
    int replySent(int ok) override;
    // The connection ended in order: deletes the client state, ends the level, logs and clears
    // the errors. Harmless when repeated or after connectionAborted.
    void connectionClosed() override;
    // The connection aborted: the lock manager drops the client's locks (once).
    void connectionAborted() override;

    CurrentClient* currentClient() const { return client_; }
    TransactionOnLevel* transactionLevel() const { return level_; }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "reposclnt";
    static constexpr int kLineNoPrincipal = 148;  // 120017: no principal

    friend class RepositoryClientIndex;

    // A full credential over a socket the kernel can be asked about: 2 when its user does not
    // own the peer's socket, 1 when it does not decode; otherwise (and for other credentials
    // and transports) 0.
    int checkClaim(const opaque_auth& credential) const;
    // Files the client under its principal's key, or files it again when the key changed.
    void file();
    void unfile();
    // The first other client of the same principal key and user that has client state.
    RepositoryClient* sameClient();
    // Deletes the client state, putting the default client in force when it was in force.
    void dropClientState();
    // Deletes the level (which commits or aborts).
    void endLevel();

    TransactionOnLevel* level_ = nullptr;  // owned
    CurrentClient* client_ = nullptr;      // owned
    // The index key, kept while filed; errors on the stack when the level was made.
    PrincipalKey key_;
    bool filed_ = false;
    int levelMark_ = 0;
    bool locksRemoved_ = false;
};
