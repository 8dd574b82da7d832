// The caller on whose behalf the object model takes locks: the principal of the current
// reply context (the client whose request is being served), or this process's own principal
// when the context has none (work the process does for itself).
#pragma once

class Principal;

// Never null.
Principal* clientPrincipal();
