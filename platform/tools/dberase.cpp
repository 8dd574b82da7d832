// dberase: removes a database file of the engine and the files SQLite keeps beside it
// ("-journal", "-wal", "-shm").
//   dberase [-y] [-q] database-file
// -y erases without asking; otherwise the tool asks on standard input. -q prints nothing on
// success. A file that is not a database of the engine is left alone and the tool fails.
// The file's folder may be reached through symbolic links; a link at the file's own name is
// not followed (and not removed).
#include "platform/esql/DatabaseFile.h"

#include <iostream>
#include <string>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr char kUsage[] = "usage: dberase [-y] [-q] database-file";

int usage(const std::string& problem) {
    std::cerr << "dberase: " << problem << "\n" << kUsage << "\n";
    return kExitUsage;
}

bool confirmed(const std::string& database) {
    std::cout << "Erase database '" << database << "' and its companion files? (y/n) " << std::flush;
    std::string answer;
    return std::getline(std::cin, answer) && !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace

int main(int argc, char** argv) {
    bool ask = true;
    bool quiet = false;
    std::string database;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-y") {
            ask = false;
        } else if (argument == "-q") {
            quiet = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return usage("unknown option " + argument);
        } else if (!database.empty()) {
            return usage("more than one database file");
        } else {
            database = argument;
        }
    }
    if (database.empty()) return usage("no database file");
    if (ask && !confirmed(database)) {
        std::cerr << "dberase: '" << database << "' not erased\n";
        return kExitFailure;
    }
    std::string error;
    if (!esql::eraseDatabaseFile(database, error)) {
        std::cerr << "dberase: " << error << "\n";
        return kExitFailure;
    }
    if (!quiet) std::cout << "Database '" << database << "' erased\n";
    return kExitSuccess;
}
