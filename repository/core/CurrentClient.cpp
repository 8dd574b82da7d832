// The access state of a client of the repository. See repository/core/CurrentClient.h.
#include "repository/core/CurrentClient.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/HandleKeyTraits.h"
#include "orb/Principal.h"
#include "repository/Corporate_operations.h"
#include "repository/core/ClientPrincipal.h"
#include "repository/core/Context.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RoleCreator.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

#include <vector>

namespace {

constexpr char kSuperUserRole[] = "SuperUser";

// Owned by this module: made in theDefaultClient() and deleted in destroyDefaultClient().
CurrentClient* defaultClient = nullptr;
// Not owned. Null until the first use and again after the default client in force was destroyed,
// so read it through theCurrentClient(), which fills it.
CurrentClient* clientInForce = nullptr;

// Links of any other use are passed over when contextFor builds a context, so their roles are not
// active there from the start.
bool contributesRole(const UserRoleLink& link) {
    const UserRoleLink::Use use = link->use();
    return use == UserRoleLink::ActiveByDefault || use == UserRoleLink::AlwaysActive;
}

// Whether the level's object is deleted, fetched first when it is not yet.
bool isDeleted(const SecurityLevel& level) {
    return static_cast<ORB_proxy*>(level.operator->())->state() == ORB_proxy::kDeleted;
}

// Every living context, of every client, as the walk starts.
std::vector<Context*> everyContext() {
    // The contexts are collected before the caller acts on them because roleLinkRemoved builds
    // further contexts during its loop. Those new ones are not visited.
    std::vector<Context*> found;
    IdentSetIter<Context> walk = Context::allContexts();
    for (Context* context = walk.first(); context != nullptr; context = walk.next()) found.push_back(context);
    return found;
}

// Whether context or any context enclosing it holds a role named roleName.
bool heldAbove(Context* context, const String& roleName) {
    // The walk starts one step up, so a role held by context itself does not count.
    // roleLinkRemoved relies on this: it asks whether the role would still reach the context from
    // above.
    for (Context* above = context->enclosingContext(); above != nullptr; above = above->enclosingContext()) {
        if (!above->findRole(roleName).isNull()) return true;
    }
    return false;
}

}  // namespace

CurrentClient::CurrentClient() = default;

CurrentClient::CurrentClient(CurrentClient& parentClient) {
    std::vector<SecurityLevel> deleted;
    SListIter<Context> walk(parentClient.contexts_);
    while (Context* context = walk.next()) {
        if (isDeleted(context->level())) {
            // Only noted here, since forgetLevel destroys the entry in the very list being walked.
            // The parent is cleaned up once the walk is over.
            deleted.push_back(context->level());
        } else {
            contexts_.append(new Context(this, *context));
        }
    }
    for (const SecurityLevel& level : deleted) parentClient.forgetLevel(level);
    // Linking takes a second pass because a copy can only be linked once the copy for the level
    // above exists, whatever the order of the list. Where this client has no context for the level
    // above, the link is set to null.
    SListIter<Context> copies(contexts_);
    while (Context* context = copies.next()) {
        const SecurityLevel above = context->level()->superLevel();
        if (!above.isNull()) context->setEnclosingContext(findContext(above));
    }
}

CurrentClient::~CurrentClient() {
    contexts_.clearAndDestroy();
}

String CurrentClient::clientName() {
    return clientPrincipal()->user();
}

User CurrentClient::currentUser(const Corporate& corporate) {
    // Once found, the user is returned whatever corporate is passed, even a null one, and
    // clientName() is not asked again.
    if (!user_.isNull()) return user_;
    if (corporate.isNull()) return User();
    User found = fetchedPartOf<Corporate_operations>(corporate)->findUser(clientName());
    if (found.isNull()) {
        RoleCreator* calls = callsOf<RoleCreator>(corporate);
        if (calls != nullptr) found = calls->guestUser();
    }
    if (found.isNull()) {
        // Nothing is stored on failure, so the next call searches again and raises the message
        // again.
        raiseServerError(kMessageNoUser, kModule, kLineNoUser);
        return User();
    }
    user_ = found;
    return user_;
}

Context* CurrentClient::findContext(const SecurityLevel& level) {
    SListIter<Context> walk(contexts_);
    while (Context* context = walk.next()) {
        if (context->level() == level) return context;
    }
    return nullptr;
}

Context* CurrentClient::contextFor(const SecurityLevel& level) {
    if (level.isNull()) return nullptr;
    // The user is settled before the lookup, so even an existing context is withheld without one.
    // activate and deactivate pass user_ on and depend on it being set here.
    const User user = currentUser(level->corporate());
    if (user.isNull()) return nullptr;
    if (Context* found = findContext(level)) return found;
    // An empty list of links may be a valid answer or a failed read; only a grown message count
    // tells them apart. After a failure no context is stored, so a later call tries again.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<UserRoleLink> links = user->roleLinks(level);
    if (ExceptionHandler::instance().count() > mark) return nullptr;
    RoleIndex roles(&Role_proxy::nameKey);
    for (int32_t i = 0; i < links.length; ++i) {
        if (contributesRole(links[i])) roles.add(links[i]->role());
    }
    Context* parent = nullptr;
    const SecurityLevel above = level->superLevel();
    // The recursion climbs until a level has no level above, so enclosing contexts are built and
    // stored first. If none results, the new context starts with the level's own roles only.
    if (!above.isNull()) parent = contextFor(above);
    if (parent != nullptr) {
        const ORB_Sequence<Role> inherited = parent->activeRoles().elements();
        for (int32_t i = 0; i < inherited.length; ++i) {
            // The level's own role wins over an inherited one of the same name. With "A" and "B"
            // linked here and "B" and "C" active above, the result is "A", this level's "B", and
            // "C".
            if (roles.find(inherited[i]->roleName()).isNull()) roles.add(inherited[i]);
        }
    }
    auto* made = new Context(this, parent, level, roles);
    contexts_.append(made);
    return made;
}

AccessClient::RoleIndex* CurrentClient::effectiveRoles(const SecurityLevel& level) {
    Context* context = contextFor(level);
    // The pointer leads into the context and is good only until that context is destroyed, for
    // example by forgetLevel.
    return context != nullptr ? &context->activeRoles() : nullptr;
}

AccessClient::RoleIndex* CurrentClient::effectiveRoles() {
    return effectiveRoles(securityLevel_);
}

int CurrentClient::hasRole(const SecurityLevel& level) {
    RoleIndex* roles = effectiveRoles(level);
    return roles != nullptr && !roles->find(String(kSuperUserRole)).isNull() ? 1 : 0;
}

int CurrentClient::activate(const SecurityLevel& level, const String& roleName) {
    Context* context = contextFor(level);
    if (context == nullptr) {
        raiseNoContext(kMessageNotActivatedFor, kLineNoContextActivate, roleName, level);
        return -1;
    }
    if (context->activate(roleName, user_) != 0) return -1;
    // The results of the recursive calls are dropped; a message raised from here on is what turns
    // the result into -1. The role stays active at this level even then.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<SecurityLevel> below = level->subLevels();
    for (int32_t i = 0; i < below.length; ++i) {
        // A sub-level without a context needs no step: when contextFor builds it later, it
        // inherits the role from this one.
        if (findContext(below[i]) != nullptr) activate(below[i], roleName);
    }
    return ExceptionHandler::instance().count() > mark ? -1 : 0;
}

int CurrentClient::deactivate(const SecurityLevel& level, const String& roleName) {
    Context* context = contextFor(level);
    if (context == nullptr) {
        raiseNoContext(kMessageNotDeactivatedFor, kLineNoContextDeactivate, roleName, level);
        return -1;
    }
    if (context->deactivate(roleName, user_) != 0) return -1;
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<SecurityLevel> below = level->subLevels();
    for (int32_t i = 0; i < below.length; ++i) {
        Context* there = findContext(below[i]);
        // The descent stops at a sub-level that does not hold the role, so levels beneath that one
        // are not visited.
        if (there != nullptr && !there->findRole(roleName).isNull()) deactivate(below[i], roleName);
    }
    return ExceptionHandler::instance().count() > mark ? -1 : 0;
}

int CurrentClient::forgetLevel(const SecurityLevel& level) {
    // A context built again later starts from the links and the level above, so roles activated by
    // hand at this level are not restored.
    if (Context* context = findContext(level)) contexts_.destroy(context);
    return 0;
}

int CurrentClient::forgetSubLevels(const SecurityLevel& level) {
    if (level.isNull()) return 0;
    const ORB_Sequence<SecurityLevel> below = level->subLevels();
    for (int32_t i = 0; i < below.length; ++i) forgetLevel(below[i]);
    return 0;
}

int CurrentClient::roleRemoved(const Role& role) {
    for (Context* context : everyContext()) context->removeRole(role);
    return 0;
}

void CurrentClient::roleReplaced(const Role& oldRole, const Role& newRole, const SecurityLevel& level) {
    for (Context* context : everyContext()) {
        if (context->level() == level) context->replaceRole(oldRole, newRole);
    }
}

int CurrentClient::roleLinkRemoved(const UserRoleLink& link) {
    const SecurityLevel level = link->level();
    if (level.isNull()) return -1;
    const User user = currentUser(level->corporate());
    if (user.isNull()) return -1;
    if (link->user() != user) return 0;
    const Role role = link->role();
    const String roleName = role->roleName();
    const ORB_Sequence<SecurityLevel> below = level->subLevels();
    for (Context* context : everyContext()) {
        // Only the contexts of clients of the same user hold roles through this link.
        if (context->level() != level || context->owner()->user_ != user || heldAbove(context, roleName)) continue;
        // This runs while the context still holds the role. A sub-level context built here
        // therefore inherits it, and loses it again in the next step unless the user has a link
        // for the role at that sub-level.
        for (int32_t i = 0; i < below.length; ++i) {
            Context* there = context->owner()->contextFor(below[i]);
            if (there != nullptr && below[i]->findUserRoleLink(user, role).isNull()) there->removeRole(role);
        }
        context->removeRole(role);
    }
    return 0;
}

void CurrentClient::raiseNoContext(int number, int line, const String& roleName, const SecurityLevel& level) {
    raiseServerError(number, kModule, line) << Role_proxy::roleFullName(roleName).text()
                                            << User_proxy::userFullName(clientName()).text()
                                            << objectHandle(level.get());
}

CurrentClient* theDefaultClient() {
    if (defaultClient == nullptr) defaultClient = new CurrentClient();
    return defaultClient;
}

CurrentClient* theCurrentClient() {
    // This sets only the module's own pointer; installing the client with AccessClient is left to
    // setCurrentClient.
    if (clientInForce == nullptr) clientInForce = theDefaultClient();
    return clientInForce;
}

void setCurrentClient(CurrentClient* client) {
    clientInForce = client != nullptr ? client : theDefaultClient();
    AccessClient::install(clientInForce);
}

void destroyDefaultClient() {
    if (defaultClient == nullptr) return;
    // Both references are compared and cleared before the delete, so neither is left pointing at
    // the destroyed client. Another client in force stays in force.
    if (clientInForce == defaultClient) clientInForce = nullptr;
    if (AccessClient::current() == defaultClient) AccessClient::install(nullptr);
    delete defaultClient;
    defaultClient = nullptr;
}
