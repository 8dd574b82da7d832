// CorporateUsers: the users of a corporate and the current user (module corporate): listing
// them in name order, finding one by its key, creating one (with or without the creator
// check) stored with its own role, the guest "Guest" looked up once it is found, the first
// users of a new corporate (the client's user holding "SuperUser", and the guest), making
// sure a named user holds "SuperUser" at this level, and removing a user, which is refused
// for the current user (112280) and for the guest (112109).
//
// The corporate holds its users: the index of its users by key, read on first use and dropped
// whenever the corporate's row is read or its cache cleared, and the guest, which survives
// both once it is found.
//
// A user name is a key without white space, cut to 80 characters and lower-cased unless it
// is exactly "Guest". Failures are raised with module corporate.
#pragma once

#include "base/String.h"
#include "templates/ORB_Sequence.h"
#include "repository/User.h"
#include "repository/corporate/CorporateIndex.h"

class Corporate_proxy;
class User_proxy;

class CorporateUsers {
public:
    // The users of corporate, which holds the object.
    explicit CorporateUsers(Corporate_proxy& corporate);

    // The guest user's name; its key keeps its case where other users' are lower-cased.
    static constexpr char kGuestName[] = "Guest";

    // The operations of the same names of Corporate_proxy (see there).
    ORB_Sequence<User> users();
    User findUser(const String& name);
    User createUser(const String& name);
    User currentUser();
    User guestUser();
    User ensureSuperUser(const String& name);
    int removeUser(const User& user);
    // A new user of the name's key, stored with its own role (with the creator check when
    // checkCreator is not 0); null on failure. createUser and the initial users come through
    // here; nothing else in the system calls it.
    User createUserLocal(const String& name, int checkCreator);
    // The first users of a new corporate, for its create step: the client's user, "SuperUser"
    // and its link (use 2), "Guest": 0 or -1.
    int createInitialUsers();

    // The index read again at its next use / an empty index, for a new corporate.
    void dropIndex() { index_.drop(); }
    void startEmpty() { index_.startEmpty(); }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";
    static constexpr int kLineUserIndex = 818;  // 112159: the user index not read
    static constexpr int kLineNoGuest = 459;  // 112173: no user "Guest"
    static constexpr int kLineUserIndexMissing = 1465;  // 112143: no user index
    static constexpr int kLineEmptyUserName = 1510;  // 112133: an empty user name
    static constexpr int kLineUserLookup = 1513;  // 112133: the user look-up failed
    static constexpr int kLineUserExists = 1519;  // 112172: the user exists
    static constexpr int kLineUserExistsClose = 1520;  // 112133 after kLineUserExists
    static constexpr int kLineNoSuperUserRole = 1568;  // 112173: no role "SuperUser"
    static constexpr int kLineRemoveCurrentUser = 2061;  // 112280: removing the current user
    static constexpr int kLineRemoveGuest = 2066;  // 112109: removing the guest
    static constexpr int kLineUserNotRemoved = 2070;  // 112155: the user not removed

    // The user of the key in the index, inside the caller's level; null when none, or after
    // 112143 without an index.
    User findUserInLevel(const String& key);
    // user holding "SuperUser" at this level, the link made when missing; null on failure.
    User linkSuperUser(const User& user);

    Corporate_proxy& corporate_;
    CorporateIndex<User, User_proxy> index_;
    User guest_;
};
