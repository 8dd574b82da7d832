// A listing of what a conversion made, for comparing one run with a listing kept as test data:
// every table of the database file with its rows sorted, then every file of the converted tree
// with its size and checksum. Identifiers that the run made itself (those not of the sample's
// host and time stamp) differ from run to run: they are written as "<made N>", numbered by where
// they first appear (Masks), and their on-disk names in paths as "<made N>" too, so that two runs
// of the same program on the same sample give the same listing; so does the temporary directory
// the run worked in, written as "<dir>", and the login name of the user who ran it, a whole
// value written as "<user>".
#pragma once

#include "orb/OBID.h"
#include "repository/files/FSName.h"
#include "support/SampleObjects.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace listing {

namespace fs = std::filesystem;

// The identifier texts of one run: the class name, ':' and the 29-character code.
inline const std::regex& identifierPattern() {
    static const std::regex pattern("[A-Za-z_][A-Za-z0-9_]*:[0-9A-Za-z+/=._-]{29}");
    return pattern;
}

// Collects, numbers and masks the identifiers a run made. The order in which a run makes some
// of them follows a hash of identifiers made before, so they are numbered by where they first
// appear in the listing instead: table by table, in the table's rows sorted with the made
// identifiers not numbered yet written "<made ?>".
class Masks {
public:
    // Notes every identifier of the run found in text.
    void collect(const std::string& text) {
        for (std::sregex_iterator at(text.begin(), text.end(), identifierPattern()), end; at != end; ++at) {
            OBID id;
            if (id.fromString(String(at->str().c_str())) != 0) continue;
            if (id.hostId == sample::kSampleHost && id.timeStamp == sample::kSampleTime) continue;
            made_[at->str()] = -1;
        }
    }

    // Numbers the made identifiers of rows not numbered yet, in the rows' sorted order.
    void number(const std::vector<std::string>& rows) {
        std::vector<std::string> order = rows;
        std::sort(order.begin(), order.end(),
                  [this](const std::string& a, const std::string& b) { return masked(a) < masked(b); });
        for (const std::string& row : order) {
            for (std::sregex_iterator at(row.begin(), row.end(), identifierPattern()), end; at != end; ++at) {
                const auto found = made_.find(at->str());
                if (found == made_.end() || found->second >= 0) continue;
                found->second = next_++;
                OBID id;
                id.fromString(String(found->first.c_str()));
                names_[FSName(id).chars()] = "<made " + std::to_string(found->second) + ">";
            }
        }
    }

    // text with every made identifier as its class name and "<made N>", or "<made ?>" while it
    // has no number.
    std::string masked(const std::string& text) const {
        std::string out;
        std::size_t last = 0;
        for (std::sregex_iterator at(text.begin(), text.end(), identifierPattern()), end; at != end; ++at) {
            const auto found = made_.find(at->str());
            if (found == made_.end()) continue;
            const std::string& whole = found->first;
            const std::string number = found->second < 0 ? "?" : std::to_string(found->second);
            out += text.substr(last, static_cast<std::size_t>(at->position()) - last) +
                   whole.substr(0, whole.find(':')) + ":<made " + number + ">";
            last = static_cast<std::size_t>(at->position() + at->length());
        }
        return out + text.substr(last);
    }

    // A path with every on-disk name of a numbered made identifier masked.
    std::string maskedPath(const std::string& path) const {
        std::string out;
        std::istringstream parts(path);
        for (std::string part; std::getline(parts, part, '/');) {
            const auto found = names_.find(part);
            out += (out.empty() ? "" : "/") + (found == names_.end() ? part : found->second);
        }
        return out;
    }

private:
    std::map<std::string, int> made_;
    std::map<std::string, std::string> names_;
    int next_ = 0;
};

inline std::string hexOf(const void* data, int size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// A text value with its line ends, backslashes and separators escaped, in quotes.
inline std::string quoted(const unsigned char* text, int size) {
    std::string out = "'";
    for (int i = 0; i < size; ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (c == '\'') out += "\\'";
        else out += c;
    }
    return out + "'";
}

inline std::string cellText(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
        return text;
    }
    case SQLITE_BLOB:
        return "x'" + hexOf(sqlite3_column_blob(statement, column), sqlite3_column_bytes(statement, column)) + "'";
    default: return quoted(sqlite3_column_text(statement, column), sqlite3_column_bytes(statement, column));
    }
}

struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
};

// Every table of the database but the engine's own (its users' salted hashes differ by run),
// its rows as texts of their values joined by '|'; false when the file cannot be read.
inline bool readTables(const std::string& databaseFile, std::vector<Table>& tables, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    std::vector<std::string> names;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                       " AND name NOT LIKE 'esql\\_%' ESCAPE '\\' ORDER BY name",
                       -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    for (const std::string& name : names) {
        Table table{name, {}, {}};
        if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            sqlite3_close(db);
            return false;
        }
        const int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i) table.columns.push_back(sqlite3_column_name(statement, i));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < count; ++i) row += (i == 0 ? "" : "|") + cellText(statement, i);
            table.rows.push_back(row);
        }
        sqlite3_finalize(statement);
        tables.push_back(std::move(table));
    }
    sqlite3_close(db);
    return true;
}

inline std::string checksum(const std::string& bytes) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// text with every from replaced by to (to holds no from); replacements may share characters.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The login name as the program takes it: the password database entry's, lower-cased.
inline std::string loginName() {
    const passwd* entry = getpwuid(geteuid());
    std::string name = entry != nullptr ? entry->pw_name : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A row without the run's directory and login name.
inline std::string withoutRunValues(const std::string& row, const std::string& directory) {
    const std::string user = "'" + loginName() + "'";
    std::string text = "|" + replaced(row, directory, "<dir>") + "|";
    text = replaced(text, "|" + user + "|", "|'<user>'|");
    return text.substr(1, text.size() - 2);
}

// The listing of the database file and of the tree below root (its paths relative to root):
// the tables, each headed by "table <name> (<columns>)" with its rows sorted, then one line
// "<path> <size> <crc32>" per file (a directory as "<path>/"), sorted by path.
inline bool listConversion(const std::string& databaseFile, const std::string& root,
                           const std::string& runDirectory, std::string& text, std::string& error) {
    std::vector<Table> tables;
    if (!readTables(databaseFile, tables, error)) return false;
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    }
    Masks masks;
    for (const Table& table : tables) {
        for (const std::string& row : table.rows) masks.collect(row);
    }
    std::ostringstream out;
    for (Table& table : tables) {
        std::string columns;
        for (const std::string& column : table.columns) columns += (columns.empty() ? "" : ",") + column;
        out << "table " << table.name << " (" << columns << ")\n";
        masks.number(table.rows);
        for (std::string& row : table.rows) row = withoutRunValues(masks.masked(row), runDirectory);
        std::sort(table.rows.begin(), table.rows.end());
        for (const std::string& row : table.rows) out << row << "\n";
    }
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        const bool directory = path.back() == '/';
        std::string line = masks.maskedPath(directory ? path.substr(0, path.size() - 1) : path);
        if (directory) {
            line += "/";
        } else {
            const std::string bytes = readFile(root + "/" + path);
            line += " " + std::to_string(bytes.size()) + " " + checksum(bytes);
        }
        files.push_back(line);
    }
    std::sort(files.begin(), files.end());
    out << "files\n";
    for (const std::string& line : files) out << line << "\n";
    text = out.str();
    return true;
}

}  // namespace listing
