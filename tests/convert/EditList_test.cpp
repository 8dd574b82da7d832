// Tests of edit lists: building a list from change lines, composing lists (checked against
// applying the changes one edit at a time), and releasing a line that a later edit deletes
// again.
#include "convert/EditList.h"

#include "convert/FscRun.h"
#include "convert/TrackedMemory.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/TextEdits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace edit_list_test {

namespace {

using fsctest::ChangeGroup;
using fsctest::FscTest;
using fsctest::Lines;

struct CommandValues {
    EditKind kind;
    long count;
    std::string text;
    bool operator==(const CommandValues& other) const {
        return kind == other.kind && count == other.count && text == other.text;
    }
};

std::ostream& operator<<(std::ostream& out, const CommandValues& command) {
    return out << static_cast<int>(command.kind) << ":" << command.count << ":" << command.text;
}

std::vector<CommandValues> commandsOf(const EditList& list) {
    std::vector<CommandValues> commands;
    for (const EditCommand* command = list.first; command; command = command->next) {
        commands.push_back({command->kind, command->count,
                            command->text ? std::string(command->text, static_cast<std::size_t>(command->length)) : ""});
    }
    return commands;
}

// The lines list makes of source (the end command copies the rest).
Lines appliedTo(const EditList& list, const Lines& source) {
    Lines result;
    std::size_t next = 0;
    for (const EditCommand* command = list.first; command; command = command->next) {
        switch (command->kind) {
            case EditKind::Insert: result.emplace_back(command->text, command->length - 1); break;
            case EditKind::Delete: next += static_cast<std::size_t>(command->count); break;
            case EditKind::Copy:
                for (long i = 0; i < command->count && next < source.size(); ++i) result.push_back(source[next++]);
                break;
        }
    }
    return result;
}

// A tracked copy of line with its newline, as the history reader hands inserted lines over.
const char* trackedLine(const std::string& line) {
    auto* text = static_cast<char*>(cmalloc(line.size() + 2));
    std::memcpy(text, line.data(), line.size());
    text[line.size()] = '\n';
    text[line.size() + 1] = '\0';
    return text;
}

// Puts the change groups of one edit into the new list.
void addEdit(const std::vector<ChangeGroup>& groups) {
    beginNewEditList();
    for (const ChangeGroup& group : groups) {
        addChange(group.line, static_cast<long>(group.inserted.size()), group.deletes);
        for (const std::string& line : group.inserted) {
            addInsertedLine(trackedLine(line), static_cast<int>(line.size()) + 1);
        }
    }
}

class EditListTest : public FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        fsc().resetRun();
    }
};

TEST_F(EditListTest, ChangeLinesBecomeCopiesDeletesAndInserts) {
    EXPECT_EQ(fscModuleScope([] {
                  resetEditLists();
                  addChange(3, 1, 2);
                  addInsertedLine(trackedLine("new"), 4);
                  addChange(7, 0, 1);
              }),
              0);
    EXPECT_EQ(commandsOf(newEditList()), (std::vector<CommandValues>{{EditKind::Copy, 2, ""},
                                                                      {EditKind::Delete, 2, ""},
                                                                      {EditKind::Insert, 1, "new\n"},
                                                                      {EditKind::Copy, 2, ""},
                                                                      {EditKind::Delete, 1, ""},
                                                                      {EditKind::Copy, kEditListRest, ""}}));
    EXPECT_EQ(commandsOf(oldEditList()), (std::vector<CommandValues>{{EditKind::Copy, kEditListRest, ""}}));
    EXPECT_EQ(appliedTo(newEditList(), {"1", "2", "3", "4", "5", "6", "7", "8"}), (Lines{"1", "2", "new", "5", "6", "8"}));
}

TEST_F(EditListTest, MergingIntoTheEmptyOldListGivesTheNewList) {
    EXPECT_EQ(fscModuleScope([] {
                  resetEditLists();
                  addEdit({{2, 1, {"x", "y"}}, {5, 0, {"z"}}});
                  std::vector<CommandValues> added = commandsOf(newEditList());
                  mergeEditLists();
                  EXPECT_EQ(commandsOf(oldEditList()), added);
              }),
              0);
}

TEST_F(EditListTest, ALineInsertedByOneEditAndDeletedByTheNextIsReleased) {
    EXPECT_EQ(fscModuleScope([] {
                  resetEditLists();
                  addEdit({{2, 1, {}}});  // edit k: delete line 2 of edit k+1's text
                  mergeEditLists();
                  addEdit({{2, 0, {"passing"}}});  // edit k+1: line 2 was inserted into edit k+2's text
                  int blocks = cmblockCount();
                  mergeEditLists();
                  EXPECT_EQ(cmblockCount(), blocks - 1) << "the inserted line is released";
                  EXPECT_EQ(appliedTo(oldEditList(), {"a", "b"}), (Lines{"a", "b"}));
              }),
              0);
}

TEST_F(EditListTest, ComposedListsEqualTheChangesAppliedOneAtATime) {
    std::mt19937 random(4242);
    for (int round = 0; round < 300; ++round) {
        std::vector<Lines> texts{fsctest::randomLines(random, 15, 4)};
        for (int n = 0; n < 6; ++n) texts.push_back(fsctest::mutated(random, texts.back(), 4));
        fscCleanup();
        EXPECT_EQ(fscModuleScope([&] {
                      resetEditLists();
                      // Extracting the oldest text: edits from the oldest up to the latest.
                      for (std::size_t k = 0; k + 1 < texts.size(); ++k) {
                          addEdit(fsctest::changesBetween(texts[k + 1], texts[k]));
                          mergeEditLists();
                      }
                  }),
                  0);
        ASSERT_EQ(appliedTo(oldEditList(), texts.back()), texts.front()) << "round " << round;
    }
}

}  // namespace

}  // namespace edit_list_test
