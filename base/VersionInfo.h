// VersionInfo: the Tcl command "versionInfo", which lets scripts read the program's version
// information (base/Banner.h).
//
//     versionInfo majorVersion | minorVersion | maintVersion | dbmsInfo | versionLabel | dateLabel
//
// The key is compared exactly. Another key or word count fails with ERROR 210067, reported
// into the interpreter the command runs in.
#pragma once

struct Tcl_Interp;

// Creates the command "versionInfo" on interpreter.
void registerVersionInfo(Tcl_Interp* interpreter);
