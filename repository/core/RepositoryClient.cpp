// The reply context of a client of the repository. See repository/core/RepositoryClient.h.
#include "repository/core/RepositoryClient.h"

#include "base/ExceptionHandler.h"
#include "message/Messages120.h"
#include "orb/ClientAuth.h"
#include "orb/PeerCredentials.h"
#include "orb/Principal.h"
#include "orb/ReplyTransport.h"
#include "orb/RequestHeader.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/LockClient.h"
#include "repository/core/TransactionOnLevel.h"
#include "templates/Index.h"

namespace {

using ClientIndex = Index<RepositoryClient, PrincipalKey>;

}  // namespace

// The class-wide index reads the key the client keeps while filed.
class RepositoryClientIndex {
public:
    // The index reads the key in place, so key_ may change only while the client is not filed;
    // file() keeps to this.
    static const PrincipalKey* keyOf(RepositoryClient* client) { return &client->key_; }
    static ClientIndex& clients() {
        // Kept until the process ends: clients may go after any order of static destruction.
        static auto* index = new ClientIndex(&keyOf, 1);
        return *index;
    }
};

namespace {

// The first client filed under key (other than self) whose principal has user and that
// holds client state.
class SameClient : public IndexPredicate<RepositoryClient> {
public:
    SameClient(const RepositoryClient* self, const PrincipalKey& key, const String& user)
        : self_(self), key_(key), user_(user) {}
    int test(RepositoryClient* client) override {
        if (*RepositoryClientIndex::keyOf(client) != key_) return 1;  // past the key: stop, found is null
        // Returning 0 continues the search. Under one key, this client itself, a client without
        // state and a client of another user are passed over, and the first one left is taken.
        if (client == self_ || client->currentClient() == nullptr || client->principal()->user() != user_) return 0;
        found = client;
        return 1;
    }
    RepositoryClient* found = nullptr;

private:
    const RepositoryClient* self_;
    PrincipalKey key_;
    String user_;
};

}  // namespace

RepositoryClient::RepositoryClient(ReplyTransport* connection) : ReplyContext(connection) {}

// The level ends while the client state still exists. unfile() has to run before the members go,
// since the index holds a plain pointer to this object and reads its key_.
RepositoryClient::~RepositoryClient() {
    endLevel();
    dropClientState();
    unfile();
}

ReplyContext* RepositoryClient::create(ReplyTransport* connection) {
    return new RepositoryClient(connection);
}

void RepositoryClient::activated(ReplyContext*) {
    // client_ is null until the first successful authentication, and then no client is current.
    setCurrentClient(client_);
}

// Prepares each request: the claimed user is checked, the principal established, the client filed
// and given its state, and a transaction level begun. requestDone() later commits or drops that
// level. A refusal on the way returns before a new level exists.
int RepositoryClient::authenticate(const RequestHeader& header, opaque_auth& verifier) {
    const int claim = checkClaim(header.credential);
    if (claim != kAuthOk) return claim;
    const int status = ReplyContext::authenticate(header, verifier);
    if (status != kAuthOk) return status;
    if (principal() == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNotSetUp) << kModule << kLineNoPrincipal;
        return kAuthFailed;
    }
    // Must come before sameClient(), which searches with the key_ set here.
    file();
    if (client_ == nullptr) {
        RepositoryClient* same = sameClient();
        // The state is copied, not shared, because each client deletes its own in
        // dropClientState(). It is made once and then serves the connection's later requests.
        client_ = same != nullptr ? new CurrentClient(*same->client_) : new CurrentClient();
    }
    setCurrentClient(client_);
    // Ends a level left from an earlier request before the new one starts. The mark is taken after
    // that, so messages of the old level do not count against this request.
    endLevel();
    level_ = new TransactionOnLevel();
    levelMark_ = ExceptionHandler::instance().count();
    return level_->begin() == -1 ? kAuthFailed : kAuthOk;
}

// An outermost level left with an ERROR aborts when it ends, so the reply must not tell the
// client that the request's work was done.
void RepositoryClient::requestDone(int) {
    if (level_ == nullptr) return;
    // Only the outermost level commits here; an inner one is just ended below.
    if (level_->isOutermost()) {
        const bool aborts = ExceptionHandler::instance().containsError(levelMark_);
        // With an ERROR since the mark, commit() is not called at all and endLevel() drops the
        // work; a failed commit is reported the same way.
        if (aborts || level_->commit() == -1) reportLocally();
    }
    endLevel();
}

int RepositoryClient::replySent(int ok) {
    // When the reply did not go out, its messages are logged here and cleared, so they do not turn
    // up in a later request.
    if (ok == 0) {
        logRaised();
        ExceptionHandler::instance().clear();
    }
    setCurrentClient(nullptr);
    return 0;
}

void RepositoryClient::connectionClosed() {
    dropClientState();
    // Ending the level comes before logRaised(), so that messages raised by it are logged too.
    endLevel();
    logRaised();
    ExceptionHandler::instance().clear();
}

void RepositoryClient::connectionAborted() {
    // Locks are removed by process id and host, which only a principal supplies. The flag limits
    // this to once per connection.
    if (principal() == nullptr || locksRemoved_) return;
    locksRemoved_ = true;
    LockClient::instance().removeLocksFor(static_cast<int>(principal()->pid()), principal()->host());
}

// Answers kAuthOk where there is nothing to compare: another credential flavor, no connection or
// no peer socket. Of the comparison's results only kMismatch refuses. ReplyContext::authenticate()
// still has to accept the request afterwards.
int RepositoryClient::checkClaim(const opaque_auth& credential) const {
    if (credential.flavor != ClientAuth::kOrbFlavor || connection() == nullptr) return kAuthOk;
    if (connection()->peerSocket() < 0) return kAuthOk;
    AuthORB_parms fields;
    if (ClientAuth::decode(credential, fields) != 0) return kAuthBadCredential;
    return connection()->verifyPeerUser(fields.user) == PeerCredentials::kMismatch ? kAuthRejectedCredential
                                                                                         : kAuthOk;
}

void RepositoryClient::file() {
    const PrincipalKey key = principal()->key();
    if (filed_ && key == key_) return;
    // The old entry is removed under the old key before key_ changes, or the index could not find
    // it again.
    unfile();
    key_ = key;
    RepositoryClientIndex::clients().add(this);
    filed_ = true;
}

void RepositoryClient::unfile() {
    if (!filed_) return;
    RepositoryClientIndex::clients().remove(this);
    filed_ = false;
}

RepositoryClient* RepositoryClient::sameClient() {
    SameClient test(this, key_, principal()->user());
    RepositoryClientIndex::clients().firstThat(test, key_);
    return test.found;
}

void RepositoryClient::dropClientState() {
    if (client_ == nullptr) return;
    // Another client may be the current one by now, so the global pointer is reset only if it
    // points to the state about to be deleted.
    if (theCurrentClient() == client_) setCurrentClient(nullptr);
    delete client_;
    client_ = nullptr;
}

void RepositoryClient::endLevel() {
    // Deleting a null level does nothing, so the callers need not check whether one was begun.
    delete level_;
    level_ = nullptr;
}
