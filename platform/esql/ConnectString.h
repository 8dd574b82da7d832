// The connect string of db_string_connect: "KEY=value;..." pairs, keys in any case, a value
// either written plainly (up to the next ';' outside braces, blanks around it dropped) or in
// double quotes with a '"' inside written doubled (kept exactly).
#pragma once

#include <string>

namespace esql {

// What a connect string asks for.
struct ConnectParameters {
    std::string user;          // UID
    std::string password;      // PWD
    std::string databaseFile;  // DBF
    std::string databaseName;  // DBN
    std::string remoteHost;    // a host named in START, LINKS or HOST that is not this one
};

// Parses `text` into `parameters`. Answers true, or false with the reason in `error`.
// ENG, START and AutoStop are accepted and ignored, except that a host named in START (as
// "HOST=name" inside braces), LINKS or HOST that is not the local host fills remoteHost.
bool parseConnectString(const std::string& text, ConnectParameters& parameters,
                        std::string& error);

}  // namespace esql
