// ProgramHome: the installation home a program finds without ZQ_HOME.
//
// An installation keeps its programs in <root>/bin and its home in <root>/home; a build of
// this project has the same layout (<build>/bin, and <build>/home, which stands for the
// checkout's home/). So when ZQ_HOME is not set, the home is <root>/home for a program that
// lies in a directory named "bin", when that home holds the message catalogue
// (etc/message); else the built-in default home when that holds one. When neither does,
// there is no home, and the messages of the catalogue read the built-in text of
// noCatalogueText instead.
#pragma once

#include "base/String.h"

class ProgramHome {
public:
    // The built-in default home: "/opt/orvane-vantrel".
    static const char* builtInDefault();
    // The home found from the running program's own path (/proc/self/exe), else the built-in
    // default, each only when it holds the catalogue; the empty text when neither does.
    // Computed once per process.
    static const String& found();
    // The same rule for a program at programPath (a full path): the empty text when neither
    // candidate holds the catalogue.
    static String forProgram(const String& programPath);
    // Whether directory holds the message catalogue directory etc/message.
    static bool holdsCatalogue(const String& directory);
    // What a catalogue message reads when no home holds the catalogue.
    static const char* noCatalogueText();
};
