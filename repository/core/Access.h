// Access: the answer of a role right for one action ("access" of RoleRight_proxy): 0 when the
// right cannot be loaded, 1 prohibited, 2 allowed, 3 undefined. It travels as an int.
#pragma once

enum Access : int { AccessUnknown = 0, AccessProhibited = 1, AccessAllowed = 2, AccessUndefined = 3 };
