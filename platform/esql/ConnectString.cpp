// Parsing of connect strings, and the test whether a host named in one is this host.
#include "platform/esql/ConnectString.h"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace esql {
namespace {

constexpr char kSeparator = ';';
constexpr char kQuote = '"';
constexpr char kOpenBrace = '{';
constexpr char kCloseBrace = '}';
constexpr char kHostKey[] = "HOST=";
// Characters that end a host name inside a START or LINKS value.
constexpr char kHostEnd[] = "};, \t";

// The loopback name that always means this host (compared exactly).
constexpr char kLoopbackName[] = "localhost";

enum class Key { User, Password, File, Name, Host, Links, Ignored, Unknown };

struct KeyName {
    const char* name;
    Key key;
};

constexpr KeyName kKeys[] = {
    {"UID", Key::User},          {"USERID", Key::User},
    {"PWD", Key::Password},      {"PASSWORD", Key::Password},
    {"DBF", Key::File},          {"DATABASEFILE", Key::File},
    {"DBN", Key::Name},          {"DATABASENAME", Key::Name},
    {"HOST", Key::Host},         {"LINKS", Key::Links},
    {"COMMLINKS", Key::Links},   {"START", Key::Links},
    {"ENG", Key::Ignored},       {"ENGINENAME", Key::Ignored},
    {"SERVERNAME", Key::Ignored}, {"AUTOSTOP", Key::Ignored},
    {"ASTOP", Key::Ignored},
};

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

Key keyOf(const std::string& name) {
    std::string wanted = upper(name);
    for (const KeyName& entry : kKeys) {
        if (wanted == entry.name) return entry.key;
    }
    return Key::Unknown;
}

// This host's name as the database layer's host facts give it: lower-cased when the
// name resolves to an IPv4 address, else as the system reports it; empty when unknown.
std::string ownHostName() {
    char own[HOST_NAME_MAX + 1] = {};
    if (gethostname(own, sizeof own - 1) != 0) return std::string();
    std::string name = own;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(own, nullptr, &hints, &found) == 0 && found != nullptr) {
        freeaddrinfo(found);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// The database layer's rule, so that a host it sends to the network client is never
// taken for this one: the empty name, "localhost", or this host's name, each compared
// exactly. Any other name, an upper-case form of this host's name or an address among
// them, is remote.
bool isLocalHost(const std::string& host) {
    if (host.empty() || host == kLoopbackName) return true;
    const std::string own = ownHostName();
    return !own.empty() && host == own;
}

// The first host named as "HOST=name" in a START or LINKS value that is not this host.
std::string remoteHostIn(const std::string& value) {
    std::string folded = upper(value);
    size_t at = 0;
    while ((at = folded.find(kHostKey, at)) != std::string::npos) {
        size_t start = at + std::strlen(kHostKey);
        size_t end = value.find_first_of(kHostEnd, start);
        std::string host = value.substr(start, end == std::string::npos ? end : end - start);
        if (!isLocalHost(host)) return host;
        at = start;
    }
    return std::string();
}

// Reads one value starting at `at`; leaves `at` on the ';' after it or at the end.
bool readValue(const std::string& text, size_t& at, std::string& value, std::string& error) {
    value.clear();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < text.size() && text[at] == kQuote) {
        for (++at;; ++at) {
            if (at >= text.size()) {
                error = "unterminated quoted value";
                return false;
            }
            if (text[at] != kQuote) {
                value += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == kQuote) {
                value += kQuote;
                ++at;
            } else {
                break;
            }
        }
        ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at < text.size() && text[at] != kSeparator) {
            error = "text after a quoted value";
            return false;
        }
        return true;
    }
    int depth = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == kSeparator && depth == 0) break;
        if (c == kOpenBrace) ++depth;
        if (c == kCloseBrace && depth > 0) --depth;
        value += c;
    }
    value = trimmed(value);
    return true;
}

void store(Key key, const std::string& value, ConnectParameters& parameters) {
    switch (key) {
    case Key::User: parameters.user = value; break;
    case Key::Password: parameters.password = value; break;
    case Key::File: parameters.databaseFile = value; break;
    case Key::Name: parameters.databaseName = value; break;
    case Key::Host:
        if (!isLocalHost(trimmed(value))) parameters.remoteHost = trimmed(value);
        break;
    case Key::Links:
        if (parameters.remoteHost.empty()) parameters.remoteHost = remoteHostIn(value);
        break;
    case Key::Ignored: case Key::Unknown: break;
    }
}

}  // namespace

bool parseConnectString(const std::string& text, ConnectParameters& parameters,
                        std::string& error) {
    parameters = ConnectParameters();
    size_t at = 0;
    while (at < text.size()) {
        size_t equals = text.find('=', at);
        size_t separator = text.find(kSeparator, at);
        if (separator != std::string::npos && (equals == std::string::npos || separator < equals)) {
            if (!trimmed(text.substr(at, separator - at)).empty()) {
                error = "parameter without a value";
                return false;
            }
            at = separator + 1;
            continue;
        }
        if (equals == std::string::npos) {
            if (!trimmed(text.substr(at)).empty()) {
                error = "parameter without a value";
                return false;
            }
            break;
        }
        std::string name = trimmed(text.substr(at, equals - at));
        Key key = keyOf(name);
        if (key == Key::Unknown) {
            // The name is not repeated: in a mistyped string it may be part of a password.
            error = "unknown connection parameter";
            return false;
        }
        at = equals + 1;
        std::string value;
        if (!readValue(text, at, value, error)) return false;
        store(key, value, parameters);
        if (at < text.size()) ++at;
    }
    return true;
}

}  // namespace esql
