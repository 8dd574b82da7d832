// Hand-written edit histories for the tests of the edit-history program.
//
// A fixture is a list of edits, each given as its record lines (without line ends) exactly
// as they stand in the file; the writer lays them out after the 36-byte header, computes the
// offset of every edit's first line, and appends the position table (one P line per edit,
// latest first, with its names) and the Z line with its own offset. So a test writes the
// lines it cares about, broken ones included, and the offsets stay right:
//
//     HistoryFixture history;
//     history.edit({"B 1", HistoryFixture::id(), "C 1 1 0", "T old", "E 1 1 0"});
//     history.edit({"B 2", HistoryFixture::id(), "F 0", "E 2 0 0"}, "v1");
//     writeModule(dir, "m", history.bytes(), "B 2\nnew\n");
#pragma once

#include "tests/support/TempDir.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fsctest {

class HistoryFixture {
public:
    explicit HistoryFixture(long firstEdit = 1) : firstEdit_(firstEdit) {}

    // An identification line as the program writes it: "R", the user, three blanks and a
    // ctime text.
    static std::string id(const std::string& user = "tester", const std::string& date = "Sat Feb 19 10:01:02 1994") {
        return "R " + user + "   " + date;
    }

    // Appends an edit: its lines as written (the first normally its B line) and the names of
    // its P line (most recent first, blank-separated; empty for none).
    HistoryFixture& edit(std::vector<std::string> lines, std::string names = "") {
        edits_.push_back({std::move(lines), std::move(names)});
        return *this;
    }

    long firstEdit() const { return firstEdit_; }
    long latestEdit() const { return firstEdit_ + static_cast<long>(edits_.size()) - 1; }

    // The offset of the first line of edit index (0 = the first edit).
    long editOffset(std::size_t index) const {
        long offset = kHeaderLength;
        for (std::size_t i = 0; i < index; ++i) offset += static_cast<long>(linesOf(edits_[i]).size());
        return offset;
    }
    long tableOffset() const { return editOffset(edits_.size()); }

    // The header line with its newline.
    std::string header() const { return headerLine(firstEdit_, latestEdit(), tableOffset()); }
    static std::string headerLine(long first, long latest, long table) {
        char line[kHeaderLength + 1];
        std::snprintf(line, sizeof line, "H %06ld %06ld %06ld %012ld\n", first, latest, 0L, table);
        return line;
    }

    // The edits' lines, from the first edit on.
    std::string body() const {
        std::string text;
        for (const Edit& edit : edits_) text += linesOf(edit);
        return text;
    }

    // The position table and the Z line.
    std::string table() const {
        std::string text;
        for (std::size_t i = edits_.size(); i-- > 0;) {
            long edit = firstEdit_ + static_cast<long>(i);
            text += "P " + std::to_string(edit) + " " + std::to_string(editOffset(i));
            if (!edits_[i].names.empty()) text += " " + edits_[i].names;
            text += "\n";
        }
        long z = tableOffset() + static_cast<long>(text.size());
        return text + "Z " + std::to_string(z) + "\n";
    }

    // The whole history file.
    std::string bytes() const { return header() + body() + table(); }

private:
    static constexpr long kHeaderLength = 36;

    struct Edit {
        std::vector<std::string> lines;
        std::string names;
    };

    static std::string linesOf(const Edit& edit) {
        std::string text;
        for (const std::string& line : edit.lines) text += line + "\n";
        return text;
    }

    long firstEdit_;
    std::vector<Edit> edits_;
};

// A latest edit n without remarks: B, identification, F and E lines.
inline std::vector<std::string> latestEditLines(long n) {
    return {"B " + std::to_string(n), HistoryFixture::id(), "F 0", "E " + std::to_string(n) + " 0 0"};
}

// A history of edits first..latest that all hold the same text (no change lines).
inline HistoryFixture unchangedHistory(long first, long latest) {
    HistoryFixture history(first);
    for (long n = first; n < latest; ++n) {
        history.edit({"B " + std::to_string(n), HistoryFixture::id(), "E " + std::to_string(n) + " 0 0"});
    }
    history.edit(latestEditLines(latest));
    return history;
}

// Writes module's history and source file into the storage directory dir.
inline void writeModule(const testsupport::TempDir& dir, const std::string& module, const std::string& history,
                        const std::string& source) {
    dir.write(module + ".e", history);
    dir.write(module + ".s", source);
}

}  // namespace fsctest
