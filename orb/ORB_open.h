// Opening and closing the ORB.
//
// A process joins the ORB by calling ORB_open once with its argument vector, before anything
// else of the ORB is used. Opening keeps a copy of the arguments as received, applies the
// configuration settings given on the command line (applyCommandLine) and takes them out of
// the vector, opens the ORB log under the program's file name and opens the ORB
// administration (orb/ORB_admin.h: the class registry and the broker). A second ORB_open does
// nothing.
//
// Command-line settings, scanned after the program name up to a "--" (which ends the scan and
// stays, with everything after it):
//     +ZQ_name         sets the variable named by the rest of the argument (a '=' included)
//                      to "1"
//     -ZQ_name         sets ZQ_name to "0"
//     -ZQ_name=value   sets ZQ_name to value (the '=' in the argument becomes a zero byte)
// Each is an unprotected set of mode PW in the global configuration: it overrides built-in
// and file values unless the variable is RO or PO, which silently keep their values.
//
// Called on the main thread only.
#pragma once

// Opens the ORB once: 0, or -1 when the ORB administration does not open (its message, in
// practice FATAL 120019 for a broker identifier that does not parse, is on the error stack);
// the ORB then stays closed. argc and argv lose the command-line settings.
int ORB_open(int& argc, char** argv);
// Deletes the ORB administration, frees the saved arguments and marks the ORB closed.
void ORB_close();

// 1 after a successful ORB_open (until ORB_close), else 0.
int ORB_isOpen();
// The arguments ORB_open received, before the settings were taken out: the count and a
// vector of count copies followed by a null pointer (null while the ORB is closed).
int ORB_argc();
char** ORB_argv();
// Overwrites every character of the saved copy of argument (a pointer of the vector ORB_open
// received, as it still is in the caller's vector after the settings were taken out) with
// mask, so that the copy no longer holds its text (a password's): the copy keeps its length.
// Nothing happens when argument is none of them or the ORB is closed.
void ORB_hideArgument(const char* argument, char mask);

// Applies the command-line settings of the vector and removes them from it, moving the
// other arguments down and lowering argc. Always 0.
int applyCommandLine(int& argc, char** argv);
