// The table owners of the repository. See repository/core/TableOwner.h.
#include "repository/core/TableOwner.h"

TableOwner::~TableOwner() = default;
