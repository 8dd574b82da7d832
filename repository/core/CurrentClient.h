// CurrentClient: the access state of one client of the repository (module currclnt): which
// repository User it is (found on first use and kept), the security level it has chosen, and
// per security level it has touched a Context of the roles active for it there (owned, at most
// one per level, levels compared by identity, in creation order).
//
// The client in force answers the access evaluation (AccessClient). theCurrentClient() names
// it and is never null: each repository client (repository/core/RepositoryClient.h) puts its
// own CurrentClient in force while it is the current reply context; otherwise
// theDefaultClient() is in force, the client of the process itself (its user is the one named
// by the process's own principal), made on first use.
//
// One thread: clients, their contexts and the pointer in force are used on the scheduler's
// thread only.
#pragma once

#include "base/SList.h"
#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/Role.h"
#include "repository/SecurityLevel.h"
#include "repository/User.h"
#include "repository/UserRoleLink.h"
#include "repository/core/AccessClient.h"

class Context;

class CurrentClient : public AccessClient {
public:
    // No user, no chosen level, no context.
    CurrentClient();
    // A client continuing parentClient's state: a copy of each of its contexts whose level is
    // not deleted (the parent drops the others), each linked to the new client's context of
    // the level above. The user is found again, by the new client's own principal.
    explicit CurrentClient(CurrentClient& parentClient);
    CurrentClient(const CurrentClient&) = delete;
    CurrentClient& operator=(const CurrentClient&) = delete;
    // Deletes every context.
    ~CurrentClient() override;

    // The user name of the principal of the current reply context, or of the process's own
    // principal when that context has none.
    String clientName() override;
    // The client's user in corporate: the user of clientName's name, else the guest user,
    // looked up once and kept; a null handle with 112146 when there is neither.
    User currentUser(const Corporate& corporate) override;
    const SecurityLevel& securityLevel() const { return securityLevel_; }
    // Stores the chosen level; builds no context.
    void setSecurityLevel(const SecurityLevel& level) { securityLevel_ = level; }

    // The client's context of level, or null; never builds one.
    Context* findContext(const SecurityLevel& level);
    // The client's context of level, built when missing from the user's links of use 2 and 3
    // at the level and the context of the level above; null for a null level, without a user
    // or when the links cannot be read.
    Context* contextFor(const SecurityLevel& level);
    // The active roles of contextFor(level), or null.
    RoleIndex* effectiveRoles(const SecurityLevel& level) override;
    // The same at the chosen level.
    RoleIndex* effectiveRoles();
    // 1 when the active roles at level hold a role named exactly "SuperUser", else 0.
    int hasRole(const SecurityLevel& level) override;

    // Activates the role at level, then at every sub-level where the client has a context:
    // 0, or -1 (112120 without a context at level; also when a sub-level raised a message).
    int activate(const SecurityLevel& level, const String& roleName) override;
    // Deactivates the role at level, then at every sub-level whose context holds it: 0, or -1
    // (112135 without a context at level; also when a sub-level raised a message).
    int deactivate(const SecurityLevel& level, const String& roleName) override;

    // Drop and delete the client's context of level / of each direct sub-level of level: 0.
    int forgetLevel(const SecurityLevel& level) override;
    int forgetSubLevels(const SecurityLevel& level);
    // Takes role out of every context of every client: 0.
    int roleRemoved(const Role& role) override;
    // In every context of every client at level, oldRole gives way to newRole.
    static void roleReplaced(const Role& oldRole, const Role& newRole, const SecurityLevel& level);
    // Withdraws the role of a destroyed link of the client's own user from the contexts of that
    // user's clients at the link's level (and below it, where no link of the user grants the
    // role) that do not hold it through an enclosing context: 0; -1 without a user; 0 with no
    // change for a link of another user.
    int roleLinkRemoved(const UserRoleLink& link) override;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "currclnt";
    static constexpr int kLineNoUser = 151;  // 112146: no user
    static constexpr int kLineNoContextActivate = 289;  // 112120: activate without context
    static constexpr int kLineNoContextDeactivate = 328;  // 112135: deactivate without context

    // Raises number at line with the role's full name, the client's full name and level.
    void raiseNoContext(int number, int line, const String& roleName, const SecurityLevel& level);

    User user_;
    SecurityLevel securityLevel_;
    SList<Context> contexts_;  // owns its contexts
};

// The client in force; never null.
CurrentClient* theCurrentClient();
// The process's own client, made on first use.
CurrentClient* theDefaultClient();
// Puts client in force (null: theDefaultClient()) for the access evaluation too.
void setCurrentClient(CurrentClient* client);
// The exit step of the module: deletes theDefaultClient(); the next use makes a new one,
// which is then in force where the deleted one was.
void destroyDefaultClient();
