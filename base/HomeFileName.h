// HomeFileName: what a "~" at the start of one of the program's file names stands for.
//
// "~" alone, or "~" followed by a separator ('/' or '\'), is the user's home directory by the
// rule of ZQ_Host (base/ZQHost.h): $HOME, else the password database's entry, else the "etc"
// directory of ZQ_HOME. A user name after the "~" ("~someone/x") is never resolved: such a
// name is refused. The program applies this to the file names it opens itself (template
// files, expanded files); Tcl's own file commands keep Tcl 8.6's handling of "~".
#pragma once

#include "base/String.h"

struct Tcl_Interp;
struct Tcl_DString;

// The home directory for the user name written after a "~": for the empty name the home
// directory, appended to buffer (a Tcl dynamic string the caller has initialised) as a
// one-element path, and buffer's text is answered. A non-empty name, or no home directory,
// answers null and, when interpreter is given, sets its result to
//     user "<name>" doesn't exist
//     couldn't find HOME environment variable to expand path
// respectively.
const char* expandTilde(Tcl_Interp* interpreter, const char* user, Tcl_DString* buffer);

// The file name with a leading "~" resolved (see the file comment) into result: 0, or -1
// with result unchanged and the reason in interpreter's result (when given). A name without
// a leading "~" is answered unchanged.
int resolveHomeFileName(const String& name, String& result, Tcl_Interp* interpreter = nullptr);
