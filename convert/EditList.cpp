// Edit lists: the command pool, building a list from change lines, composing two lists,
// reading the chain of edits, and writing an extracted text. See convert/EditList.h.
#include "convert/EditList.h"

#include "convert/EditHistory.h"
#include "convert/FscRun.h"
#include "convert/Keywords.h"
#include "convert/RecordFile.h"
#include "convert/TrackedMemory.h"

#include <algorithm>
#include <climits>

namespace {

// Commands taken from tracked memory at once.
constexpr std::size_t kCommandsPerBlock = 100;
// Case numbers of the merge trace: the new command's kind, plus these for the old one's.
constexpr int kOldDeleteCase = 3;
constexpr int kOldCopyCase = 6;

// Both lists draw on the same free list and pool, so a command released by one can be reused in
// the other.
struct ListState {
    EditList oldList;
    EditList newList;
    EditCommand* freeCommands = nullptr;
    // Points at the next unused command of the current block; poolLeft counts the commands from
    // there to the block's end.
    EditCommand* pool = nullptr;
    std::size_t poolLeft = 0;
    // The first line of the new list's source not yet covered by its commands.
    long sourcePosition = 1;
};

ListState& lists() {
    static ListState state;
    return state;
}

// Drops the pointers without releasing anything, because the commands lie in the module's tracked
// memory. With both end pointers null again, emptyList makes new end commands for the next module.
void forgetLists() { lists() = ListState(); }

// Takes a released command if there is one, otherwise the next one of the pool, which gets a new
// block after every 100 commands. The links come back null, so the caller has to put the command
// into a list.
EditCommand* newCommand(EditKind kind, long count, const char* text = nullptr, int length = 0) {
    ListState& state = lists();
    EditCommand* command = state.freeCommands;
    if (command) {
        state.freeCommands = command->next;
    } else {
        if (state.poolLeft == 0) {
            state.pool = static_cast<EditCommand*>(cmalloc(kCommandsPerBlock * sizeof(EditCommand)));
            if (!state.pool) fscFatal("Cannot allocate new edit structures");
            state.poolLeft = kCommandsPerBlock;
        }
        command = state.pool++;
        --state.poolLeft;
    }
    *command = EditCommand{nullptr, nullptr, kind, count, text, length};
    return command;
}

// Gives back the command only, not its text. The next link now belongs to the free list, so a
// caller that walks a list must read it beforehand.
void releaseCommand(EditCommand* command) {
    ListState& state = lists();
    command->next = state.freeCommands;
    state.freeCommands = command;
}

// Puts command before at in list.
void insertBefore(EditList& list, EditCommand* at, EditCommand* command) {
    command->next = at;
    command->previous = at->previous;
    if (at->previous) {
        at->previous->next = command;
    } else {
        list.first = command;
    }
    at->previous = command;
}

// Takes command out of list; answers the command after it.
EditCommand* removeCommand(EditList& list, EditCommand* command) {
    // Must be read before the release overwrites it. It is never null as long as the end command
    // itself is not removed, which callers have to ensure.
    EditCommand* next = command->next;
    if (command->previous) {
        command->previous->next = next;
    } else {
        list.first = next;
    }
    next->previous = command->previous;
    releaseCommand(command);
    return next;
}

// Makes list hold only its end command.
void emptyList(EditList& list) {
    // The end command is made once and then stays. Later calls release the commands before it but
    // leave their texts alone, since a merge may have passed those texts on to the old list.
    if (!list.end) {
        list.end = newCommand(EditKind::Copy, kEditListRest);
        list.first = list.end;
        return;
    }
    while (list.first != list.end) removeCommand(list, list.first);
}

// Inserting before the end command keeps it last, which Merge and applyEditList rely on.
void append(EditList& list, EditCommand* command) { insertBefore(list, list.end, command); }

const char* kindName(EditKind kind) {
    switch (kind) {
        case EditKind::Insert: return "insert";
        case EditKind::Delete: return "delete";
        default: return "source";
    }
}

void printList(const char* title, const EditList& list) {
    fscPrint("\n%s\n", title);
    // Counts lines of the list's source, so inserts do not advance it.
    long line = 1;
    for (const EditCommand* command = list.first; command; command = command->next) {
        fscPrint("edit at %p: line %ld: %s %ld\n", static_cast<const void*>(command), line, kindName(command->kind),
                 command->count);
        if (command->kind != EditKind::Insert) line += command->count;
    }
}

void printStep(const char* label, const EditCommand* command) {
    fscPrint("  %s at %p: %s %ld", label, static_cast<const void*>(command), kindName(command->kind), command->count);
}

// Insert, Delete and Copy count 0, 1 and 2 for the new command, so the nine pairs give 0 to 8: a
// new copy meeting an old delete is 2 + 3 = 5.
int caseNumber(const EditCommand* oldCommand, const EditCommand* newCommand) {
    int number = static_cast<int>(newCommand->kind);
    if (oldCommand->kind == EditKind::Delete) number += kOldDeleteCase;
    if (oldCommand->kind == EditKind::Copy) number += kOldCopyCase;
    return number;
}

// One merge: the cursors into the old and the new list and the steps of the composition.
class Merge {
public:
    Merge(EditList& oldList, EditList& newList, bool debug)
        : old_(oldList), new_(newList), o_(oldList.first), n_(newList.first), debug_(debug) {}

    // Rewrites the old list in place; everything before o_ is already composed. Example: old "copy
    // 3, delete 1, insert X" and new "copy 2, insert Y" give "copy 2, insert Y, delete 1, insert
    // X", as Y uses up the third copied line. Reaching the new end command is enough, because it
    // passes all remaining lines through and the rest of the old list applies as it stands.
    void run() {
        while (n_ != new_.end) {
            if (debug_) {
                fscPrint("case %d: ", caseNumber(o_, n_));
                printStep("op:", o_);
                printStep("np:", n_);
            }
            step();
            if (debug_) fscPrint("\n");
        }
    }

private:
    void step() {
        switch (n_->kind) {
            case EditKind::Delete:
                // These lines never reach the text the old list works on, so the delete goes in
                // ahead of o_ and the old cursor stays.
                out(put(EditKind::Delete, n_->count));
                n_ = n_->next;
                return;
            case EditKind::Insert: insertStep(); return;
            case EditKind::Copy: copyStep(); return;
        }
    }

    // The new command yields one line of the old list's source.
    void insertStep() {
        switch (o_->kind) {
            // An old insert uses no line of the new list's text, so it is kept and the new command
            // waits for the next step.
            case EditKind::Insert: keepOld(); return;
            case EditKind::Delete:
                // The line is deleted again.
                cmfree(const_cast<char*>(n_->text));
                // The insert and one line of the old delete cancel out, and neither appears in the
                // result. The used-up new command still points at the released text, which must
                // not be read again.
                n_ = n_->next;
                takeFromOld(1);
                return;
            case EditKind::Copy:
                // The old list would have copied this line, but the latest source lacks it, so it
                // becomes an insert. The text pointer is now shared with the old list.
                out(put(EditKind::Insert, 1, n_->text, n_->length));
                n_ = n_->next;
                // The end command has no real count and must never shrink to zero, or it would be
                // removed.
                if (o_ != old_.end) takeFromOld(1);
                return;
        }
    }

    // The new command yields lines of its source unchanged.
    void copyStep() {
        if (o_->kind == EditKind::Insert) {
            keepOld();
            return;
        }
        // The old end command copies without limit.
        long oldCount = o_ == old_.end ? LONG_MAX : o_->count;
        // Handles only the stretch both commands cover; whichever has lines left meets the next
        // command in a later step. A new copy 5 over an old delete 2 gives c = 2, keeps the delete
        // and leaves a copy of 3.
        long c = std::min(oldCount, n_->count);
        n_->count -= c;
        EditCommand* newNext = n_->count == 0 ? n_->next : n_;
        if (o_->kind == EditKind::Delete) {
            if (c == oldCount) {
                keepOld();
            } else {
                // The old delete reaches further than the new copy, so it is split: a new copy 2
                // over an old delete 5 puts a delete 2 here and leaves 3 for the following
                // commands.
                out(put(EditKind::Delete, c));
                o_->count -= c;
            }
        } else if (c < oldCount) {
            // The end command always takes this branch, as its limit is LONG_MAX; keepOld would
            // step past it to null.
            out(put(EditKind::Copy, c));
            if (o_ != old_.end) o_->count -= c;
        } else {
            keepOld();
        }
        n_ = newNext;
    }

    EditCommand* put(EditKind kind, long count, const char* text = nullptr, int length = 0) {
        EditCommand* command = newCommand(kind, count, text, length);
        insertBefore(old_, o_, command);
        return command;
    }

    // Accepts the old command unchanged as part of the result by moving the cursor over it.
    void keepOld() {
        out(o_);
        o_ = o_->next;
    }

    void takeFromOld(long count) {
        o_->count -= count;
        if (o_->count == 0) o_ = removeCommand(old_, o_);
    }

    void out(const EditCommand* command) const {
        if (debug_) printStep("out:", command);
    }

    EditList& old_;
    EditList& new_;
    EditCommand* o_;
    EditCommand* n_;
    bool debug_;
};

// Builds the lists from the records of the edits as they are checked.
class ChainBuilder : public EditVisitor {
public:
    void beginEdit(long) override { beginNewEditList(); }
    void change(long line, long inserts, long deletes) override { addChange(line, inserts, deletes); }
    void insertedText(const char* text, int length) override { addInsertedLine(text, length); }
    void endEdit(long, long, long) override { mergeEditLists(); }
};

bool openOutput(RecordFile& file, const ExtractOutput& output) {
    // A text to write into comes first, then an open descriptor, and the name is opened only when
    // neither is given.
    if (output.text) return file.openMemory(output.text) == 0;
    if (!output.descriptor) return file.open(output.name, 1) == 0;
    if (file.attach(*output.descriptor, 1) < 0) return false;
    *output.descriptor = -1;
    return true;
}

// How a failed write of an extraction is reported.
enum class WriteFailure { Write, Copy };

// Writes one line of an extracted text; lines up to the keyword line count are expanded.
void writeExtractedLine(RecordFile& file, const char* line, int length, long lineNumber, const KeywordValues& values,
                        WriteFailure failure, const ExtractOutput& output) {
    // Declared outside the condition because line may point into it until the write is done.
    String expanded;
    if (lineNumber <= fsc().keywordLines && rewriteKeywordLine(line, length, &values, expanded)) {
        line = expanded.chars();
        length = static_cast<int>(expanded.length());
    }
    if (file.write(line, static_cast<std::size_t>(length)) == 0) return;
    if (failure == WriteFailure::Copy) fscSysFatal(&file, "Copy failed to \"%s\"", output.shown());
    fscSysFatal(&file, "Write to \"%s\" failed", output.shown());
}

void finishOutput(RecordFile& file, const ExtractOutput& output) {
    // Flushing separately lets a failure to write buffered data be reported as a write error
    // rather than a closing error.
    if (file.flush() < 0) fscSysFatal(&file, "Write to \"%s\" failed", output.shown());
    if (file.close() < 0) fscSysFatal(&file, "Error closing \"%s\"", output.shown());
}

}  // namespace

// Has to run before the first merge of a module, since it gives the old list its end command.
void resetEditLists() {
    fscOnModuleReset(forgetLists);
    ListState& state = lists();
    emptyList(state.oldList);
    emptyList(state.newList);
    state.sourcePosition = 1;
}

void beginNewEditList() {
    ListState& state = lists();
    // The old list is left alone, as it carries the composition of the edits read so far.
    emptyList(state.newList);
    state.sourcePosition = 1;
}

void addChange(long line, long /*inserts*/, long deletes) {
    ListState& state = lists();
    if (line > state.sourcePosition) {
        append(state.newList, newCommand(EditKind::Copy, line - state.sourcePosition));
        state.sourcePosition = line;
    }
    if (deletes > 0) {
        append(state.newList, newCommand(EditKind::Delete, deletes));
        state.sourcePosition += deletes;
    }
}

void addInsertedLine(const char* text, int length) {
    append(lists().newList, newCommand(EditKind::Insert, 1, text, length));
}

void mergeEditLists() {
    ListState& state = lists();
    bool debug = fsc().debug;
    if (debug) {
        printList("old list", state.oldList);
        printList("new list", state.newList);
        fscPrint("\nMERGES:\n");
    }
    // The merge counts down the new list's copies, so the same list cannot be merged twice and is
    // traced beforehand.
    Merge(state.oldList, state.newList, debug).run();
    if (debug) {
        printList("Updated old list", state.oldList);
        fscPrint("\n");
    }
}

const EditList& oldEditList() { return lists().oldList; }
const EditList& newEditList() { return lists().newList; }

void readEditChain(long edit) {
    FscRun& run = fsc();
    // Leaves the new list empty with its position at 1, ready for the first edit, whose B line has
    // already been read.
    resetEditLists();
    ChainBuilder builder;
    // An edit without change lines leaves only the end command in the new list, and its merge
    // changes nothing.
    readEdits(&run.history, edit, &builder);
    run.history.close();
}

void applyEditList(const ExtractOutput& output, const KeywordValues& values) {
    FscRun& run = fsc();
    // Comes before the output is opened, so a source file that fails the check ends the module
    // without truncating an existing output.
    checkSourceHeader();
    RecordFile& source = run.source;
    RecordFile& file = run.output;
    if (!openOutput(file, output)) fscSysFatal(&file, "Cannot open output file \"%s\"", output.shown());
    const EditList& list = lists().oldList;
    // Counts lines written, not lines read, so the keyword range applies to the extracted text.
    long lineNumber = 0;
    // The normal way out is the end of the source file during the end command's copy; its large
    // count only serves to keep reading until then.
    for (const EditCommand* command = list.first;; command = command->next) {
        if (!command) fscFatal("Unexpected end of edit list");
        switch (command->kind) {
            case EditKind::Delete:
                if (source.skipLines(command->count) < 0) {
                    fscSysFatal(&source, "Premature end of file from source file");
                }
                break;
            case EditKind::Insert:
                if (command->count != 1) fscFatal("Edit command for text has bad count value");
                writeExtractedLine(file, command->text, command->length, ++lineNumber, values, WriteFailure::Write, output);
                break;
            case EditKind::Copy:
                for (long i = 0; i < command->count; ++i) {
                    int length = 0;
                    const char* line = source.readLine(&length);
                    if (!line) {
                        if (source.error() != 0) fscSysFatal(&source, "Read error for source file");
                        // Only the end command may run out of lines; for any other copy the source
                        // is shorter than the history requires.
                        if (command != list.end) fscFatal("Premature end of file from source file");
                        finishOutput(file, output);
                        source.close();
                        return;
                    }
                    writeExtractedLine(file, line, length, ++lineNumber, values, WriteFailure::Write, output);
                }
                break;
        }
    }
}

void copyLatestSource(const ExtractOutput& output, const KeywordValues& values) {
    FscRun& run = fsc();
    checkSourceHeader();
    RecordFile& source = run.source;
    RecordFile& file = run.output;
    if (!openOutput(file, output)) fscSysFatal(&file, "Cannot create output file \"%s\"", output.shown());
    // Only the lines that may hold keywords go through one by one; the remainder is copied in bulk
    // below.
    for (long lineNumber = 1; lineNumber <= run.keywordLines; ++lineNumber) {
        int length = 0;
        const char* line = source.readLine(&length);
        if (!line) break;
        writeExtractedLine(file, line, length, lineNumber, values, WriteFailure::Copy, output);
    }
    // The loop also stops on a null line, which can mean a read error as well as the end of the
    // file.
    if (source.error() != 0) fscSysFatal(&source, "Read error for source file");
    if (source.copyTo(&file, -1) < 0) {
        // The copy involves two files, so the message takes the output's error if it has one and
        // the source's otherwise.
        fscSysFatal(file.error() != 0 ? &file : &source, "Copy failed to \"%s\"", output.shown());
    }
    if (file.close() < 0) fscSysFatal(&file, "Close failed for \"%s\"", output.shown());
    if (source.close() < 0) fscSysFatal(&source, "Read error for source file");
}
