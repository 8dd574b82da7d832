// dbinit: creates a new database file of the engine.
//   dbinit [-c] [-p page-size] [-t log-file] database-file
// The file gets pages of the given size (4096 by default), the engine's system tables and the
// DBA user, whose initial password is the setting ZQ_dbinitialpassword ("KVW" when unset). That
// password is published and replaced by GRANT once the database is made, so it is stored with
// one round of the key derivation.
// -c is accepted for compatibility (names compare as SQLite compares them); -t names the
// transaction log, which SQLite keeps itself beside the database ("<file>-wal"). An existing
// file is never touched: the tool then fails. The file is built as "<file>.dbinit" and gets
// its name only when it is complete, so a dbinit that is killed leaves no file under the
// database's name; the next dbinit removes what it left.
// The file's folder may be reached through symbolic links; a link at the file's own name is
// never written through.
#include "platform/esql/DatabaseFile.h"
#include "platform/esql/SystemTables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultPageSize = 4096;
constexpr char kUsage[] = "usage: dbinit [-c] [-p page-size] [-t log-file] database-file";
constexpr char kPasswordSetting[] = "ZQ_dbinitialpassword";
constexpr char kDefaultPassword[] = "KVW";
// Settings reach the process environment as "value;MODE".
constexpr const char* kSettingModes[] = {";RW", ";RO", ";PW", ";PO"};

// The setting's value: the exact name first, then the name in upper case; a trailing mode is
// dropped.
std::string initialPassword() {
    const char* value = std::getenv(kPasswordSetting);
    if (!value) {
        std::string upper = kPasswordSetting;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        value = std::getenv(upper.c_str());
    }
    if (!value) return kDefaultPassword;
    std::string password = value;
    for (const char* mode : kSettingModes) {
        size_t length = std::strlen(mode);
        if (password.size() >= length && password.compare(password.size() - length, length, mode) == 0) {
            password.resize(password.size() - length);
            break;
        }
    }
    return password;
}

int usage(const std::string& problem) {
    std::cerr << "dbinit: " << problem << "\n" << kUsage << "\n";
    return kExitUsage;
}

bool parsePageSize(const char* text, int& pageSize) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || !esql::isValidPageSize(int(value)) ||
        value != long(int(value)))
        return false;
    pageSize = int(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int pageSize = kDefaultPageSize;
    std::string database;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-c") continue;
        if (argument == "-p" || argument == "-t") {
            if (i + 1 >= argc) return usage("option " + argument + " needs a value");
            const char* value = argv[++i];
            if (argument == "-p" && !parsePageSize(value, pageSize))
                return usage(std::string("invalid page size '") + value + "'");
            continue;
        }
        if (!argument.empty() && argument[0] == '-') return usage("unknown option " + argument);
        if (!database.empty()) return usage("more than one database file");
        database = argument;
    }
    if (database.empty()) return usage("no database file");
    std::string password = initialPassword();
    std::string error;
    bool created = esql::createDatabaseFile(database, pageSize, password, error, esql::kInitialPasswordRounds);
    esql::wipe(password);
    if (!created) {
        std::cerr << "dbinit: " << error << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}
