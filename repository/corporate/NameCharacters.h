// The characters a corporate, project, configuration, phase or model name may not hold: the
// path separators '/' and '\', since names become parts of directory and file names.
#pragma once

#include "base/String.h"

// 0 when name holds neither '/' nor '\'; otherwise ERROR 112300 (module corporate, at a line of
// its own for each character; '/' is tested first) with the character, kind and name, and -1.
int checkNameCharacters(const String& kind, const String& name);
