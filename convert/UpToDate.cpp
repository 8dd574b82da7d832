// The comparison of a working file with the latest edit, and the -clean and -check actions.
// See convert/UpToDate.h.
#include "convert/UpToDate.h"

#include "convert/EditHistory.h"
#include "convert/FscActions.h"
#include "convert/FscRun.h"
#include "convert/Keywords.h"
#include "convert/RecordFile.h"
#include "convert/TrackedMemory.h"

#include <cstring>
#include <unistd.h>

namespace {

// Characters the copy of a source line grows by.
constexpr int kLineCopyStep = 132;

// A growing copy of the source's current line (the shared line buffer is overwritten by the
// next read), in tracked memory of the module.
class LineCopy {
public:
    // Copies the terminator too, so line must have a readable byte at index length. The buffer
    // never shrinks: a first line of length 10 allocates 10 + 1 + 132 = 143 bytes, and lines of up
    // to 142 characters then fit without another allocation.
    void take(const char* line, int length) {
        if (length + 1 > capacity_) {
            int capacity = length + 1 + kLineCopyStep;
            if (!text_) {
                text_ = static_cast<char*>(cmalloc(static_cast<std::size_t>(capacity)));
                if (!text_) fscFatal("Cannot allocate memory for line");
            } else {
                auto* grown = static_cast<char*>(cmrealloc(text_, static_cast<std::size_t>(capacity)));
                if (!grown) fscFatal("Cannot reallocate memory for line");
                text_ = grown;
            }
            capacity_ = capacity;
        }
        std::memcpy(text_, line, static_cast<std::size_t>(length) + 1);
        length_ = length;
    }
    const char* text() const { return text_; }
    int length() const { return length_; }

private:
    char* text_ = nullptr;
    int capacity_ = 0;
    int length_ = 0;
};

// The line with its keyword values removed when it lies within the keyword line count.
String normalised(const char* line, int length, long lineNumber) {
    String text;
    // A line for which rewriteKeywordLine answers false falls through and is compared exactly as
    // it was read.
    if (lineNumber <= fsc().keywordLines && rewriteKeywordLine(line, length, nullptr, text)) return text;
    return String(line, static_cast<unsigned>(length));
}

bool sameLines(const char* a, int lengthA, const char* b, int lengthB) {
    // The lengths are tested first, so memcmp stays inside both lines and a line that is only the
    // beginning of the other counts as different.
    return lengthA == lengthB && std::memcmp(a, b, static_cast<std::size_t>(lengthA)) == 0;
}

// Reads the header (the module must exist) and answers whether file exists; a missing file
// is reported at verbosity 2.
bool workingFileExists(const char* file) {
    FscRun& run = fsc();
    readHistoryHeader(0);
    run.history.close();
    if (fscFileExists(file)) return true;
    if (run.verbosity >= 2) fscPrint("File \"%s\" does not exist for module \"%s\"\n", file, run.moduleName.chars());
    return false;
}

void reportDiffering(const char* file) {
    fscPrint("File \"%s\" differs from latest edit of module \"%s\"\n", file, fsc().moduleName.chars());
}

}  // namespace

bool compareWithLatest(const char* file) {
    FscRun& run = fsc();
    const char* sourcePath = run.sourcePath.chars();
    RecordFile& source = run.source;
    RecordFile working;
    if (source.open(sourcePath, 0) < 0) fscSysFatal(&source, "Cannot read \"%s\"", sourcePath);
    if (working.open(file, 0) < 0) fscSysFatal(&working, "Cannot read \"%s\"", file);
    if (run.verbosity >= 2) fscPrint("[Comparing files \"%s\" and \"%s\"]\n", sourcePath, file);
    // The source file opens with its "B" line, which copyToNewSource writes and a working file
    // lacks; without the skip each line would be compared with the wrong partner.
    source.skipLines(1);
    LineCopy sourceLine;
    bool equal = true;
    for (long lineNumber = 1;; ++lineNumber) {
        int length = 0;
        const char* line = source.readLine(&length);
        bool sourceEnded = !line;
        // This has to come before the working file is read, which reuses both the line buffer and
        // length.
        if (line) sourceLine.take(line, length);
        line = working.readLine(&length);
        bool workingEnded = !line;
        if (sourceEnded || workingEnded) {
            // Equal only when both texts run out in the same round: with 10 lines against 11,
            // round 11 finds one null line and the texts differ.
            equal = sourceEnded && workingEnded;
            break;
        }
        if (lineNumber <= run.keywordLines) {
            String a = normalised(sourceLine.text(), sourceLine.length(), lineNumber);
            String b = normalised(line, length, lineNumber);
            equal = sameLines(a.chars(), static_cast<int>(a.length()), b.chars(), static_cast<int>(b.length()));
        } else {
            equal = sameLines(sourceLine.text(), sourceLine.length(), line, length);
        }
        if (!equal) break;
    }
    // A read error ends the module here, before an answer is given; cleanModule deletes the file
    // on true, so text cut short by an error must not count as complete.
    if (source.close() < 0) fscSysFatal(&source, "Read error on \"%s\"", sourcePath);
    if (working.close() < 0) fscSysFatal(&working, "Read error on \"%s\"", file);
    return equal;
}

void cleanModule(const char* file) {
    FscRun& run = fsc();
    if (!workingFileExists(file)) return;
    if (!compareWithLatest(file)) {
        // A differing file is kept and the function returns normally; it is mentioned only from
        // verbosity 2 on, whereas checkModule prints it at any verbosity.
        if (run.verbosity >= 2) reportDiffering(file);
        return;
    }
    if (::unlink(file) < 0) {
        fscSysFatal(nullptr, "Cannot delete file \"%s\" for module \"%s\"", file, run.moduleName.chars());
    }
    if (run.verbosity >= 1) fscPrint("Deleted up to date file \"%s\"\n", file);
}

void checkModule(const char* file) {
    FscRun& run = fsc();
    if (!workingFileExists(file)) return;
    if (compareWithLatest(file)) {
        if (run.verbosity >= 2) fscPrint("[File \"%s\" is up to date]\n", file);
        return;
    }
    if (run.quick) {
        fscPrint("%s\n", run.moduleName.chars());
    } else {
        reportDiffering(file);
    }
}
