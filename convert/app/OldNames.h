// The cleaning of 6.1 names that release 7.1 stores without '/': the names of projects,
// configurations and phases have each '/' replaced by '_', phase types by '-'.
#pragma once

#include "base/String.h"

// name with every '/' replaced by '_'.
String cleanedName(const String& name);
// type with every '/' replaced by '-'.
String cleanedType(const String& type);
