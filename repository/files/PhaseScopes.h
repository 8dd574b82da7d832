// PhaseScopes: the item scopes (Item::Scope) of a phase's declarations, as the item rename and
// its searches (repository/files/ItemRename.h, repository/files/RenameSearches.h) tell them.
#pragma once

#include "repository/Item.h"

// Whether scope is that of a phase declaration or of a phase reference.
inline bool isPhaseScope(int scope) {
    return scope == Item::PhaseScope || scope == Item::PhaseRefScope;
}
