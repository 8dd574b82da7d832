// A writer of 6.1 edit histories from the history file format (support/HistoryWriter.h).
#include "support/HistoryWriter.h"

#include "support/DumpWriter.h"

#include <cstdio>

namespace historywriter {

namespace {

// The header line is always this long, its newline included.
constexpr std::size_t kHeaderLength = 36;

std::string headerLine(long first, long latest, long tableOffset) {
    // One byte more than the line, for the terminating zero. The widths add up to 36 with the
    // letter, the spaces and the newline, as long as each number fits its field.
    char line[kHeaderLength + 1];
    std::snprintf(line, sizeof line, "H %06ld %06ld %06ld %012ld\n", first, latest, 0L, tableOffset);
    return line;
}

std::string identificationLine() { return std::string("R ") + kUser + "   " + kDate + "\n"; }

}  // namespace

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed ends at the end of the text; start then moves past the
        // size and the loop stops.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start) + "\n");
        start = end + 1;
    }
    return lines;
}

EditHistory& EditHistory::edit(const std::string& text, const std::string& name) {
    edits_.push_back({text, name});
    return *this;
}

std::string EditHistory::editLines(std::size_t index) const {
    const std::string number = std::to_string(index + 1);
    std::string lines = "B " + number + "\n" + identificationLine();
    // The latest edit has no next text to differ from, so this return also keeps edits_[index + 1]
    // in range.
    if (index + 1 == edits_.size()) return lines + "F 0\nE " + number + " 0 0\n";
    const std::vector<std::string> own = linesOf(edits_[index].text);
    const std::vector<std::string> next = linesOf(edits_[index + 1].text);
    // Whole lines are compared, so "a" and "a\n" count as equal.
    if (own == next) return lines + "E " + number + " 0 0\n";
    // One change at line 1 of the next edit's text: delete all of it, insert all of this one.
    const std::string counts = std::to_string(own.size()) + " " + std::to_string(next.size());
    // With "" followed by "one\n", edit 1 gets "C 1 0 1", no T line and "E 1 0 1".
    lines += "C 1 " + counts + "\n";
    for (const std::string& line : own) lines += "T " + line;
    return lines + "E " + number + " " + counts + "\n";
}

std::string EditHistory::historyBytes() const {
    if (edits_.empty()) return std::string();
    std::string body;
    std::vector<long> offsets;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        // The offset is taken before the edit's lines are added, so it points at its B line. For
        // the edits "" and "one\n", edit 1 starts at 36 and, being 56 bytes long, puts edit 2 at
        // 92.
        offsets.push_back(static_cast<long>(kHeaderLength + body.size()));
        body += editLines(i);
    }
    const long tableOffset = static_cast<long>(kHeaderLength + body.size());
    std::string table;
    // The test comes before the decrement, so the unsigned index runs from the last edit down to 0
    // without wrapping.
    for (std::size_t i = edits_.size(); i-- > 0;) {
        table += "P " + std::to_string(i + 1) + " " + std::to_string(offsets[i]);
        if (!edits_[i].name.empty()) table += " " + edits_[i].name;
        table += "\n";
    }
    // The Z line holds the place where it starts itself, which is known only once the table is
    // complete.
    const long endOffset = tableOffset + static_cast<long>(table.size());
    const long latest = static_cast<long>(edits_.size());
    return headerLine(1, latest, tableOffset) + body + table + "Z " + std::to_string(endOffset) + "\n";
}

std::string EditHistory::sourceBytes() const {
    if (edits_.empty()) return std::string();
    std::string source = "B " + std::to_string(edits_.size()) + "\n";
    for (const std::string& line : linesOf(edits_.back().text)) source += line;
    return source;
}

bool EditHistory::writeTo(const std::string& directory, const std::string& module) const {
    return writeTo(directory, module, historyBytes());
}

bool EditHistory::writeTo(const std::string& directory, const std::string& module,
                          const std::string& history) const {
    const std::string base = directory + "/" + module;
    const bool wroteHistory = dumpwriter::writeBytes(base + ".e", history);
    // The source is written even when the history failed; the answer is true only if both
    // succeeded.
    const bool wroteSource = dumpwriter::writeBytes(base + ".s", sourceBytes());
    return wroteHistory && wroteSource;
}

}  // namespace historywriter
