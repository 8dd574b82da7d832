// The records of the file-system action log: performing, writing, reading and marking them.
// See repository/files/FSActionRecord.h.
#include "repository/files/FSActionRecord.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/PushSystemError.h"
#include "message/Messages112.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSDir.h"
#include "repository/files/RemovalFlags.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kBinaryFlag = '1';
constexpr int kReplayedNow = 1;

using Components = std::vector<std::string>;

// The components of text made absolute: "." and empty components left out, ".." kept as
// written. False when the current directory cannot be read.
bool componentsOf(const String& text, Components& parts) {
    String absolute = text;
    if (makeAbsolute(absolute) != 0) return false;
    std::string part;
    // The index runs one step past the last character, so that the terminating null acts as a
    // final separator and pushes the last component. "/repo//./a" gives "repo" and "a".
    for (unsigned i = 0; i <= absolute.length(); ++i) {
        const char c = absolute[i];
        if (c != '\0' && !isPathSeparator(c)) {
            part += c;
            continue;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
    }
    return true;
}

// The components of the directory with its ".." folded (none climbs above the root).
bool foldedComponentsOf(const String& directory, Components& folded) {
    Components parts;
    if (!componentsOf(directory, parts)) return false;
    for (const std::string& part : parts) {
        // A ".." removes the component before it, and at the root it is ignored: "/a/b/../c" folds
        // to "a", "c".
        if (part != "..") {
            folded.push_back(part);
        } else if (!folded.empty()) {
            folded.pop_back();
        }
    }
    return true;
}

// Whether path begins with the directory's components and no ".." after them climbs above it.
bool liesInside(const String& path, const Components& directory) {
    Components parts;
    // The size test must come first, since the loop below indexes parts by the directory's length.
    // Whole components are compared, so "/srv/repository/f" does not count as inside "/srv/repo".
    if (!componentsOf(path, parts) || parts.size() < directory.size()) return false;
    for (std::size_t i = 0; i < directory.size(); ++i) {
        if (parts[i] != directory[i]) return false;
    }
    // The depth below the directory may return to 0 but never go under it. After the directory,
    // "a/../b" counts 1, 0, 1 and passes; "a/../../repo/f" reaches -1 and is refused, even if its
    // later components lead back inside.
    int depth = 0;
    for (std::size_t i = directory.size(); i < parts.size(); ++i) {
        depth += parts[i] == ".." ? -1 : 1;
        if (depth < 0) return false;
    }
    return true;
}

// The history a record of codes 106 to 108 names: the directory's backup directory and name.
String historyOf(const String& directory, const String& name) {
    return FSDir(directory).backupDir() / name;
}

int parsedCode(const String& line) {
    // Leading blanks are skipped, and text without digits gives 0, which execute refuses as
    // unknown. The range test comes before the cast because with a 64-bit long 4294967396 would
    // otherwise be cut down to 100, a valid code.
    const long value = std::strtol(line.chars(), nullptr, 10);
    return value < INT_MIN || value > INT_MAX ? FSActionRecord::kEmpty : static_cast<int>(value);
}

}  // namespace

FSActionRecord::FSActionRecord() = default;

FSActionRecord::FSActionRecord(int code, const String& arg1, const String& arg2, const String& arg3,
                               const String& arg4, const String& arg5)
    : code_(code), args_{arg1, arg2, arg3, arg4, arg5} {}

String FSActionRecord::flagText(int isBinary) {
    return String(isBinary != 0 ? "1" : "0");
}

int FSActionRecord::isBinaryFlag(const String& flag) {
    return flag[0] == kBinaryFlag ? 1 : 0;
}

int FSActionRecord::execute() const {
    FSDir directory(arg1());
    switch (code_) {
    case kCreateFile:
        return createEmptyFile(PathName(arg1()));
    // A process that stops after the deletion but before redo marks the record leaves it to be
    // performed again; ignoring a missing file lets that second deletion succeed.
    case kRemoveFile:
        return removeFile(PathName(arg1()), kIgnoreMissing);
    case kCopyFile:
        return copyFile(PathName(arg1()), PathName(arg2()));
    case kCreateDirectory:
        return directory.create(kReplayedNow);
    case kCreateWithTemp:
        return directory.createWithTemp(kReplayedNow);
    case kRemoveDirectory:
        return directory.remove(kReplayedNow);
    case kCreateHistory:
        return directory.createHistory(arg2(), isBinaryFlag(arg3()), kReplayedNow);
    case kStoreVersion:
        return directory.storeVersion(PathName(arg2()), arg3(), arg4(), isBinaryFlag(arg5()),
                                             kReplayedNow);
    case kRetrieveVersion:
        return directory.retrieveVersion(PathName(arg2()), arg3(), arg4(),
                                                isBinaryFlag(arg5()), kReplayedNow);
    case kRenameDirectory:
        return directory.rename(arg2(), kReplayedNow);
    case kPerformed:
        return 0;
    default:
        raiseServerError(kMessageUnknownCode, kModule, kUnknownCodeLine) << code_;
        return -1;
    }
}

// An embedded line end would shift the lines after it, and read would then take an argument for
// the next record's code.
bool FSActionRecord::fitsOneLine() const {
    for (const String& arg : args_) {
        if (arg.index('\n') >= 0 || arg.index('\r') >= 0) return false;
    }
    return true;
}

int FSActionRecord::write(std::FILE* log) const {
    // The three-column width matters: redo later overwrites exactly these three characters in
    // place with "999".
    bool written = std::fprintf(log, "%3d\n", code_) >= 0;
    // After a failed write the remaining writes and the flush are skipped, which leaves errno as
    // the failure set it.
    for (const String& arg : args_) written = written && std::fprintf(log, "%s\n", arg.chars()) >= 0;
    return written && std::fflush(log) == 0 ? 0 : -1;
}

int FSActionRecord::read(std::FILE* log) {
    String line;
    if (line.readLine(log) != 0) return -1;
    // The record is filled in place, so a later failed line leaves new and old values mixed; redo
    // returns before using them.
    code_ = parsedCode(line);
    for (String& arg : args_) {
        if (arg.readLine(log) != 0) return -1;
    }
    return 0;
}

// A read error is no end of the log: the records after it would be lost.
int FSActionRecord::redo(std::FILE* log, int& atEnd, const String* confinedTo) {
    const long start = std::ftell(log);
    if (start < 0) {
        pushSystemError();
        return -1;
    }
    if (read(log) != 0) {
        if (std::ferror(log)) {
            pushSystemError();
        } else {
            // atEnd is set here and never cleared, so the caller must start it at 0 to tell the
            // end of the log from a failure.
            atEnd = 1;
        }
        return -1;
    }
    // The check must precede execute, because a performed change is not undone. A commit passes
    // null for its own log, while a replay passes the log's directory.
    if (confinedTo != nullptr && !pathsLieInside(*confinedTo)) return -1;
    if (execute() != 0) return -1;
    const long after = std::ftell(log);
    // A stream open for update needs a seek between reading and writing, and a flush or seek
    // before reading again. The last seek also puts the log back behind the arguments, where the
    // next record starts.
    if (after < 0 || std::fseek(log, start, SEEK_SET) != 0 || std::fprintf(log, "%3d", kPerformed) < 0 ||
        std::fflush(log) != 0 || std::fseek(log, after, SEEK_SET) != 0) {
        pushSystemError();
        return -1;
    }
    return 0;
}

bool FSActionRecord::pathsLieInside(const String& directory) const {
    std::vector<String> paths;
    switch (code_) {
    case kCreateFile:
    case kRemoveFile:
        paths = {arg1()};
        break;
    case kCopyFile:
    case kRenameDirectory:
        paths = {arg1(), arg2()};
        break;
    case kCreateDirectory:
    case kCreateWithTemp:
    case kRemoveDirectory:
        paths = {dirOrDot(arg1())};
        break;
    case kCreateHistory:
        // The history is checked as a joined path, so that a ".." inside the name counts as well.
        paths = {dirOrDot(arg1()), historyOf(arg1(), arg2())};
        break;
    case kStoreVersion:
    case kRetrieveVersion:
        paths = {dirOrDot(arg1()), arg2(), historyOf(arg1(), arg3())};
        break;
    // Code 999 and unknown codes add no path and pass; execute then does nothing for the former
    // and refuses the latter.
    default:
        break;
    }
    Components inside;
    const bool known = foldedComponentsOf(directory, inside);
    for (const String& path : paths) {
        // If the directory's components cannot be determined, the first path is refused rather
        // than let through.
        if (known && liesInside(path, inside)) continue;
        ExceptionHandler::instance().add(ERROR, kMessageOutside) << path << directory;
        return false;
    }
    return true;
}

// The first add of a transaction may replay a left-over log while that transaction is active; the
// non-zero now given by execute keeps those actions immediate.
bool defersAction(int now) {
    return now == 0 && Transaction::active();
}
