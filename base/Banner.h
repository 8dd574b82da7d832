// The version information of the build and the start and end banners of the console tools.
//
// The version label is "V7.1.1", followed by "-" and the letter of the configured database
// system (ZQ_dbms) when that is set: "sqlany" gives "V7.1.1-F", and a value that names none
// of the known systems leaves a lone "-". The values are computed together on first use and
// kept for the process; they stay valid until the process ends.
//
// The start banner is the program name (first letter upper-cased), a blank, the version
// label, a TAB and the date label; the end banner is the name, a blank, the version label
// and " finished". The caller prints them.
#pragma once

#include "base/String.h"

const String& versionLabel();
const String& dateLabel();
const String& majorVersion();
const String& minorVersion();
const String& maintVersion();
// The letter of the configured database system: "?" when ZQ_dbms is unset, "" for a value
// that is none of ingres, informix, sybase, oracle, sqlany (compared exactly).
const String& dbmsInfo();

// The six values derived from a version label, a date label and the ZQ_dbms value (null:
// unset). The process-wide values above are this for the build and the configuration.
struct VersionInfo {
    String versionLabel;
    String dateLabel;
    String majorVersion;
    String minorVersion;
    String maintVersion;
    String dbmsInfo;
};
VersionInfo deriveVersionInfo(const char* label, const char* date, const String* dbms);
// Drops the process-wide values, so that the next use derives them again from ZQ_dbms: for
// tests, which change the variable within one process. No reference to the old values may
// be held.
void forgetVersionInfo();

// The start banner for name; the name is remembered for endBanner.
String startBanner(const char* name);
// The end banner for name, or for the name of the last start banner when name is null.
String endBanner(const char* name = nullptr);
