// The directory names of the table owners below the corporate (projects and models): each owner
// keeps its files in a directory of the repository directory named after its kind and table id.
#pragma once

#include "base/String.h"

class FSDir;

// The first free directory name under parent for the owner of table id tableId into name:
// prefix followed by the table id in at least three digits ("project007"), then the same with
// "-1", "-2", ... while an entry of that path exists. 0, or -1 when the existence of a
// candidate cannot be told (the system error stays on the stack; name holds that candidate).
int freeOwnerDirectoryName(const FSDir& parent, const char* prefix, long tableId, String& name);

// Whether name is exactly one path component (not empty, ".", "..", nor holding '/' or '\'),
// so that the directory built from it lies inside its parent: a removal of such a directory
// never reaches the parent itself or a path outside it.
bool isPlainDirectoryName(const String& name);
