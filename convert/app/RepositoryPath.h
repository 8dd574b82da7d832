// The check of the repository directory's path before the run does anything with it.
//
// The program reads '\' in paths as a separator, as 6.1 data written on Windows has it
// (PathName). A Linux directory whose name holds a backslash would be taken apart there and
// the run would fail later, at a directory it cannot find; such a path is refused at once.
#pragma once

#include "base/String.h"

// 0 when repositoryDir holds no backslash; -1 after ERROR 195110 with the path.
int checkRepositoryPath(const String& repositoryDir);
