// Temporary file names: "<directory>/<prefix><pid>_<counter>.tmp".
//
// The prefix is cut to 5 characters ("orvan" when none is given), the process id is written
// as 8 lower-case hexadecimal digits and the per-process counter in hexadecimal without
// fill ("%s%s%08x_%x.tmp"). The counter only grows, so names are unique within the process,
// and a name whose file already exists is skipped. Making a name creates no file; to create
// a temporary file safely use createTempFile (base/FileOps.h), which opens it exclusively.
#pragma once

#include "base/PathName.h"
#include "base/String.h"

#include <memory>

// A new name in directory (null, or longer than 227 characters: the system's temporary
// directory, $TMPDIR or else "/tmp") with prefix (null: "orvan"); null when no storage
// could be had.
std::unique_ptr<char[]> tempFileName(const char* directory, const char* prefix);
// The same, kept until the next call. When no name can be made, the process writes
// "cannot make temporary file name: <reason>" on standard error and exits with status 1.
const char* tempFileNameText(const char* directory, const char* prefix);

// The PathName of a new temporary name in the system's temporary directory.
PathName tempPathName(const char* prefix = nullptr);
// The PathName of a new temporary name in directory.
PathName tempPathName(const String& directory, const char* prefix = nullptr);

// A directory for temporary files, chosen once per process: $TMPDIR; else the current
// directory when it is readable and writable; else the literal text "$(ZQ_HOME)/temp" when a
// path of exactly that text is writable; else ".".
const String& tempDirectory();
