// A writer of 6.1 edit histories for tests and benchmarks, built from the history file format
// itself rather than through the edit-history program, so that the histories standing for a
// 6.1 file store are independent of the program that reads them.
//
// A module is a history file (module ".e") and a source file (module ".s"). The writer takes the
// texts of the module's edits, oldest first, each with its edit name (empty for none) and lays
// them out as the program stores them:
//   "H first latest 0 table-offset"   the 36-byte header
//   per edit: "B n", the identification line "R user   date", then in the latest edit "F 0",
//   in every older edit one change group that replaces the whole text of the next edit by its
//   own ("C 1 I D" and I "T" lines; none when both texts are equal), and "E n I D"
//   the position table: "P n offset [name]" from the latest edit down to the first, then
//   "Z offset" holding its own offset
// The source file is "B latest" and the latest text. Edits are numbered from 1. A text is taken
// line by line; a last line without a line end gets one, since a history holds whole lines.
//
//     historywriter::EditHistory history;
//     history.edit("", "");                  // the empty first edit "-create" makes
//     history.edit("one\n", "vabc");         // named as the edit "-u -name Vabc" stores
//     history.writeTo(dir + "/BACKUP", "module");
#pragma once

#include <string>
#include <vector>

namespace historywriter {

// The identification line's user and date of every edit.
constexpr const char* kUser = "tester";
constexpr const char* kDate = "Sat Feb 19 10:01:02 1994";

class EditHistory {
public:
    // Appends the next edit: its text and its name (stored in lower case by the program, so
    // given here as it stands in the file; empty for an unnamed edit).
    EditHistory& edit(const std::string& text, const std::string& name = "");

    // The history file's bytes; empty when no edit was added.
    std::string historyBytes() const;
    // The source file's bytes.
    std::string sourceBytes() const;

    // Writes module.e (this writer's history bytes, or the given ones: a damaged history) and
    // module.s into directory, replacing them; answers whether both writes worked.
    bool writeTo(const std::string& directory, const std::string& module) const;
    bool writeTo(const std::string& directory, const std::string& module, const std::string& history) const;

private:
    struct Edit {
        std::string text;
        std::string name;
    };

    // The lines of edit index, from its B line to its E line.
    std::string editLines(std::size_t index) const;

    std::vector<Edit> edits_;
};

// The lines of text, each ending in a line feed.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace historywriter
