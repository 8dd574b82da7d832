// Stand-in of Access, the answer of a role right for one action, which the object model's
// access control supplies: 0 when the right cannot be loaded, 1 prohibited, 2 allowed,
// 3 undefined. Only the tests build it; the program's "access" row of RoleRight waits for the
// real enumeration. It is int-sized, as the program's interfaces declare it.
#pragma once

enum Access : int { AccessUnknown = 0, AccessProhibited = 1, AccessAllowed = 2, AccessUndefined = 3 };
