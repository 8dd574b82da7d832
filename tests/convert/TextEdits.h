// Test helpers for texts and the change lines between them, worked out the slow and obvious
// way so that the program's comparison and extraction can be checked against them:
// a longest common subsequence by dynamic programming, the change groups it gives, applying
// change groups one edit at a time, and a module history built from a list of texts.
#pragma once

#include "tests/convert/HistoryFixture.h"

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace fsctest {

using Lines = std::vector<std::string>;

// The lines joined, each with its newline.
inline std::string textOf(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The length of a longest common subsequence of a and b.
inline std::size_t lcsLength(const Lines& a, const Lines& b) {
    std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
        }
    }
    return table[0][0];
}

// One change group: at 1-based line of the old text delete `deletes` lines and put `inserted`
// in their place.
struct ChangeGroup {
    long line;
    long deletes;
    Lines inserted;
};

// The change groups that turn from into to, from a longest common subsequence.
inline std::vector<ChangeGroup> changesBetween(const Lines& from, const Lines& to) {
    std::vector<std::vector<std::size_t>> table(from.size() + 1, std::vector<std::size_t>(to.size() + 1, 0));
    for (std::size_t i = from.size(); i-- > 0;) {
        for (std::size_t j = to.size(); j-- > 0;) {
            table[i][j] =
                from[i] == to[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
        }
    }
    std::vector<ChangeGroup> groups;
    std::size_t i = 0, j = 0;
    while (i < from.size() || j < to.size()) {
        if (i < from.size() && j < to.size() && from[i] == to[j]) {
            ++i, ++j;
            continue;
        }
        ChangeGroup group{static_cast<long>(i) + 1, 0, {}};
        while (i < from.size() || j < to.size()) {
            if (i < from.size() && j < to.size() && from[i] == to[j]) break;
            if (j == to.size() || (i < from.size() && table[i + 1][j] >= table[i][j + 1])) {
                ++group.deletes;
                ++i;
            } else {
                group.inserted.push_back(to[j++]);
            }
        }
        groups.push_back(group);
    }
    return groups;
}

// Applies change groups (in increasing order) to text.
inline Lines applyChanges(const Lines& text, const std::vector<ChangeGroup>& groups) {
    Lines result;
    std::size_t next = 0;
    for (const ChangeGroup& group : groups) {
        std::size_t at = static_cast<std::size_t>(group.line - 1);
        while (next < at && next < text.size()) result.push_back(text[next++]);
        next += static_cast<std::size_t>(group.deletes);
        result.insert(result.end(), group.inserted.begin(), group.inserted.end());
    }
    while (next < text.size()) result.push_back(text[next++]);
    return result;
}

// The record lines of an older edit n holding groups, with its identification line.
inline std::vector<std::string> editLines(long n, const std::vector<ChangeGroup>& groups) {
    std::vector<std::string> lines{"B " + std::to_string(n), HistoryFixture::id()};
    long inserts = 0, deletes = 0;
    for (const ChangeGroup& group : groups) {
        lines.push_back("C " + std::to_string(group.line) + " " + std::to_string(group.inserted.size()) + " " +
                        std::to_string(group.deletes));
        for (const std::string& text : group.inserted) lines.push_back("T " + text);
        inserts += static_cast<long>(group.inserted.size());
        deletes += group.deletes;
    }
    lines.push_back("E " + std::to_string(n) + " " + std::to_string(inserts) + " " + std::to_string(deletes));
    return lines;
}

// A module whose edits 1, 2, ... hold texts (the last one the latest): its history and its
// source file.
struct ModuleFiles {
    std::string history;
    std::string source;
};

inline ModuleFiles moduleOf(const std::vector<Lines>& texts) {
    HistoryFixture history;
    long latest = static_cast<long>(texts.size());
    for (long n = 1; n < latest; ++n) {
        history.edit(editLines(n, changesBetween(texts[static_cast<std::size_t>(n)],
                                                 texts[static_cast<std::size_t>(n - 1)])));
    }
    history.edit(latestEditLines(latest));
    return {history.bytes(), "B " + std::to_string(latest) + "\n" + textOf(texts.back())};
}

// A random text of up to maxLines lines drawn from an alphabet of `alphabet` distinct lines.
inline Lines randomLines(std::mt19937& random, int maxLines, int alphabet) {
    std::uniform_int_distribution<int> count(0, maxLines);
    std::uniform_int_distribution<int> letter(0, alphabet - 1);
    Lines lines(static_cast<std::size_t>(count(random)));
    for (std::string& line : lines) line = "line " + std::string(1, static_cast<char>('a' + letter(random)));
    return lines;
}

// text changed at random: some lines replaced, dropped or added.
inline Lines mutated(std::mt19937& random, const Lines& text, int alphabet) {
    std::uniform_int_distribution<int> action(0, 9);
    std::uniform_int_distribution<int> letter(0, alphabet - 1);
    Lines result;
    auto fresh = [&] { return "line " + std::string(1, static_cast<char>('a' + letter(random))); };
    for (const std::string& line : text) {
        int what = action(random);
        if (what == 0) continue;
        if (what == 1) result.push_back(fresh());
        result.push_back(what == 2 ? fresh() : line);
    }
    if (action(random) < 3) result.push_back(fresh());
    return result;
}

}  // namespace fsctest
