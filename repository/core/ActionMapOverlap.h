// actionMapsOverlap: whether the allowed, prohibited and undefined action maps of one change of
// a role's rights name an action twice (a change that the rights' owner refuses as a whole).
#pragma once

#include "repository/Controlled.h"

inline bool actionMapsOverlap(Controlled::ActionMap allowed, Controlled::ActionMap prohibited,
                              Controlled::ActionMap undefined) {
    return (allowed & prohibited) != 0 || (allowed & undefined) != 0 || (prohibited & undefined) != 0;
}
