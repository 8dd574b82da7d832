// The differences action with its temporary extractions, and the two listings. See
// convert/Differences.h.
#include "convert/Differences.h"

#include "convert/EditHistory.h"
#include "convert/EditNames.h"
#include "convert/Extract.h"
#include "convert/FscActions.h"
#include "convert/FscRun.h"
#include "convert/LineCompare.h"
#include "convert/RecordFile.h"
#include "convert/TrackedMemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The directory of temporary files when $TMPDIR is not set.
constexpr const char* kDefaultTempDirectory = "/tmp";
// mkstemp's pattern after the name's prefix.
constexpr const char* kTempPattern = "XXXXXX";
// Columns between two tab stops.
constexpr int kTabWidth = 8;
// Room added to the expansion buffer beyond the line's length.
constexpr int kDetabReserve = 200;
// The line of asterisks that begins a block header and the "WITH" line.
constexpr const char* kStars = "********************";

// One side of the comparison of -d: a file and the lines skipped at its start.
struct DifferenceSide {
    String name;
    int skip = 0;
};

DifferenceSide sourceSide() { return DifferenceSide{fsc().sourcePath, 1}; }

// Side for edit: the source file for the latest edit, else a new temporary file.
DifferenceSide editSide(long edit, int number, std::optional<TemporaryExtraction>& temporary) {
    // The source file already holds the whole text of the latest edit, so that edit needs no
    // extraction and its optional stays empty.
    if (edit == fsc().latestEdit) return sourceSide();
    // Built in place because the class cannot be copied. The caller owns the optional, so the file
    // outlives this call and lasts until the comparison has read it.
    temporary.emplace(number);
    return DifferenceSide{temporary->path(), 0};
}

// The edit goes back to decimal text because the extraction takes an edit specification. Passing
// the descriptor by address lets the extraction take it over and leave -1 behind, so the
// destructor does not close it a second time.
void extractInto(long edit, TemporaryExtraction& temporary) {
    extractToDescriptor(fscFormat("%ld", edit).chars(), temporary.path(), temporary.descriptor());
}

// The messages have to come before the removals, since remove() empties the path that they print.
void removeTemporaries(std::optional<TemporaryExtraction>& first, std::optional<TemporaryExtraction>& second) {
    if (tracing() && first && second) {
        fscPrint("[Deleting temporary files \"%s\" and \"%s\"]\n", first->path(), second->path());
    } else if (tracing() && (first || second)) {
        fscPrint("[Deleting temporary file \"%s\"]\n", first ? first->path() : second->path());
    }
    if (first) first->remove();
    if (second) second->remove();
}

// The expansion buffer of writeChanges: tracked memory of the module.
struct DetabBuffer {
    char* text = nullptr;
    int capacity = 0;
};

// One buffer serves every line of the change listing, so an expanded line is good only until the
// next call of detab.
DetabBuffer& detabBuffer() {
    static DetabBuffer buffer;
    return buffer;
}

// Frees nothing and only drops the pointer and the capacity, so that the next use starts with a
// fresh allocation.
void forgetDetabBuffer() { detabBuffer() = DetabBuffer(); }

// Makes room for at least n characters.
void reserveDetab(int n) {
    DetabBuffer& buffer = detabBuffer();
    if (n <= buffer.capacity) return;
    fscOnModuleReset(forgetDetabBuffer);
    // The reserve saves regrowing for slightly longer lines: a need of 100 gives a capacity of
    // 300, and the next growth comes only with a need above 300.
    int capacity = n + kDetabReserve;
    if (!buffer.text) {
        buffer.text = static_cast<char*>(cmalloc(static_cast<std::size_t>(capacity)));
        if (!buffer.text) fscFatal("Cannot allocate detab string");
    } else {
        auto* grown = static_cast<char*>(cmrealloc(buffer.text, static_cast<std::size_t>(capacity)));
        if (!grown) fscFatal("Cannot reallocate detab string");
        buffer.text = grown;
    }
    buffer.capacity = capacity;
}

// The line with its tabs expanded; answers its length.
int detab(const LineRecord* line, const char** expanded) {
    int tabs = 0;
    for (int i = 0; i < line->length; ++i) tabs += line->text[i] == '\t' ? 1 : 0;
    // Worst case: a tab becomes at most 8 blanks, 7 more than the character it replaces. "a<tab>b"
    // with its line end has length 4 and reserves 11; the result takes 10.
    reserveDetab(line->length + tabs * (kTabWidth - 1));
    char* out = detabBuffer().text;
    int column = 0;
    for (int i = 0; i < line->length; ++i) {
        char c = line->text[i];
        if (c != '\t') {
            out[column++] = c;
            continue;
        }
        // The body runs before the test, so a tab that stands on a tab stop still advances a full
        // 8 columns. After one character, it adds 7 blanks and stops at column 8.
        do {
            out[column++] = ' ';
        } while (column % kTabWidth != 0);
    }
    *expanded = out;
    // The column doubles as the output index, so it is also the length. No zero is appended, so
    // callers must write the text by this length.
    return column;
}

// An open listing: the output file and its name for messages.
class Listing {
public:
    // Keeps the caller's name pointer without copying it, so output has to stay valid as long as
    // the listing is used.
    explicit Listing(const char* output) : file_(fsc().output), shown_(output ? output : "standard output") {
        if (file_.open(output, 1) < 0) fscSysFatal(&file_, "Cannot open output file \"%s\"", shown_);
    }

    // Failed writes are kept in the file and reported by close.
    void print(const char* format, ...) __attribute__((format(__printf__, 2, 3)));
    void write(const char* text, int length) { file_.write(text, static_cast<std::size_t>(length)); }
    void line(const LineRecord* record) { write(record->text, record->length); }

    void header(const LineComparison& comparison) {
        print("FILE A: %s\nFILE B: %s\nTOTALS: %ld inserted  %ld deleted  %ld matched\n",
              comparison.sideA.name.chars(), comparison.sideB.name.chars(), comparison.inserted, comparison.deleted,
              comparison.matched);
    }

    // Must be called at the end of a listing: there is no destructor to do it, and print and write
    // ignore their results.
    void close() {
        if (file_.close() < 0) fscSysFatal(&file_, "Write error on \"%s\"", shown_);
    }

private:
    RecordFile& file_;
    const char* shown_;
};

void Listing::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    // The first pass only measures the text. It uses up its argument list, which is why the second
    // pass needs a list of its own.
    int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n > 0) {
        // The extra character is for the zero that vsnprintf appends; only the n characters before
        // it are written.
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        write(text.data(), n);
    }
    va_end(arguments);
}

// "3" for one line at 0-based start 2, "3-5" for three.
String rangeText(long start, long count) {
    if (count == 1) return fscFormat("%ld", start + 1);
    return fscFormat("%ld-%ld", start + 1, start + count);
}

void blockHeader(Listing& listing, const char* kind, long startA, long countA, long startB, long countB) {
    listing.print("\n%s %s [A%s, B%s]:\n", kStars, kind, rangeText(startA, countA).chars(),
                  rangeText(startB, countB).chars());
}

void blockLines(Listing& listing, const CompareSide& side, long start, long count) {
    for (long i = start; i < start + count; ++i) listing.line(side.lines[i]);
}

// Tabs are expanded from the line's own first column, before the prefix is put in front, so the
// prefix moves all text by the same 4 columns. A count of 0 writes nothing, which lets
// writeChanges call this for empty gaps.
void changeLines(Listing& listing, const CompareSide& side, long start, long count, const char* prefix) {
    for (long i = start; i < start + count; ++i) {
        const char* expanded = nullptr;
        int length = detab(side.lines[i], &expanded);
        listing.print("%s  ", prefix);
        listing.write(expanded, length);
    }
}

// Each snake is a run of matched lines; what lies between the end of one run and the start of the
// next is a difference. Nothing is written after the last snake, so the chain has to end with one
// that closes the final gap.
void writeBlocks(Listing& listing, const LineComparison& comparison) {
    long endA = 0, endB = 0;
    for (const Snake* snake = comparison.snakes; snake; snake = snake->next) {
        // With both ends at 2 and the next snake at a = 3, b = 4, the gaps are 1 and 2 lines,
        // which gives "REPLACE [A3, B3-4]".
        long gapA = snake->a - endA;
        long gapB = snake->b - endB;
        if (gapA > 0 && gapB > 0) {
            blockHeader(listing, "REPLACE", endA, gapA, endB, gapB);
            blockLines(listing, comparison.sideA, endA, gapA);
            listing.print("%s WITH:\n", kStars);
            blockLines(listing, comparison.sideB, endB, gapB);
        } else if (gapA > 0) {
            // Side B has no lines in this gap, so the header names the single line at which the
            // deletion falls: with endB = 2 it shows B3, the line that follows the gap.
            blockHeader(listing, "DELETE", endA, gapA, endB, 1);
            blockLines(listing, comparison.sideA, endA, gapA);
        } else if (gapB > 0) {
            blockHeader(listing, "INSERT", endA, 1, endB, gapB);
            blockLines(listing, comparison.sideB, endB, gapB);
        }
        endA = snake->a + snake->count;
        endB = snake->b + snake->count;
    }
}

}  // namespace

TemporaryExtraction::TemporaryExtraction(int number) {
    const char* directory = std::getenv("TMPDIR");
    // An empty $TMPDIR counts as not set; otherwise the path would have no directory to stand in.
    if (!directory || !*directory) directory = kDefaultTempDirectory;
    std::string pattern = fscJoinPath(directory, fscFormat("SC%d_%s", number, kTempPattern)).chars();
    // mkstemp replaces the X characters in place, so it needs a writable copy that ends in a zero.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    descriptor_ = ::mkstemp(path.data());
    if (descriptor_ < 0) fscSysFatal(nullptr, "Cannot open output file \"%s\"", pattern.c_str());
    path_ = path.data();
}

TemporaryExtraction::~TemporaryExtraction() {
    if (descriptor_ >= 0) ::close(descriptor_);
    remove();
}

// Clearing the path makes a second call do nothing, so the destructor may follow an explicit
// removal.
void TemporaryExtraction::remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

// Without m the source file is compared with input; with m alone, that edit with input; with both,
// edit m with edit n. Answers 1 when the texts differ and 0 when they match, whether or not a
// listing was written.
int showDifferences(const char* input, const char* output, const char* m, const char* n, int listAlways) {
    FscRun& run = fsc();
    readHistoryHeader(0);
    std::optional<TemporaryExtraction> first;
    std::optional<TemporaryExtraction> second;
    DifferenceSide sideA = sourceSide();
    DifferenceSide sideB{input, 0};
    if (!m) {
        run.history.close();
        if (tracing()) fscPrint("[Comparing files \"%s\" and \"%s\"]\n", sideA.name.chars(), sideB.name.chars());
    } else {
        long editM = resolveEditSpec(m);
        sideA = editSide(editM, 1, first);
        long editN = 0;
        if (n) {
            editN = resolveEditSpec(n);
            sideB = editSide(editN, 2, second);
        }
        run.history.close();
        if (first) extractInto(editM, *first);
        if (second) extractInto(editN, *second);
    }
    compareFiles(sideA.name.chars(), sideA.skip, sideB.name.chars(), sideB.skip);
    // The files can go before anything is listed, because the listings work from the line records
    // and names that the comparison keeps.
    removeTemporaries(first, second);
    const LineComparison& comparison = lineComparison();
    // The change listing is written even for identical texts; the difference listing needs a
    // difference or listAlways.
    if (run.what) {
        writeChanges(output);
    } else if (listAlways || comparison.differ()) {
        writeDifferences(output);
    }
    return comparison.differ() ? 1 : 0;
}

void writeDifferences(const char* output) {
    FscRun& run = fsc();
    if (tracing() && output) fscPrint("[Writing differences to \"%s\"]\n", output);
    const LineComparison& comparison = lineComparison();
    // The output is opened before the result is looked at, so identical texts at verbosity 0 still
    // open it and leave it empty.
    Listing listing(output);
    const char* nameA = comparison.sideA.name.chars();
    const char* nameB = comparison.sideB.name.chars();
    if (run.quick) {
        listing.print("Files \"%s\" and \"%s\":\n", nameA, nameB);
        listing.print("%ld inserted  %ld deleted  %ld matched\n", comparison.inserted, comparison.deleted,
                      comparison.matched);
    } else if (!comparison.differ()) {
        if (run.verbosity >= 1) listing.print("Files \"%s\" and \"%s\" are identical\n", nameA, nameB);
    } else {
        listing.header(comparison);
        writeBlocks(listing, comparison);
    }
    listing.close();
}

void writeChanges(const char* output) {
    if (tracing() && output) fscPrint("[Writing what changes were made to \"%s\"]\n", output);
    const LineComparison& comparison = lineComparison();
    Listing listing(output);
    listing.header(comparison);
    long endA = 0, endB = 0;
    for (const Snake* snake = comparison.snakes; snake; snake = snake->next) {
        // The order within a gap is deletions, then insertions, then the matched run, taken from
        // side A. With both ends at 2 and a snake at a = 3, b = 4 of 5 lines, this writes A3, then
        // B3 and B4, then A4 to A8.
        changeLines(listing, comparison.sideA, endA, snake->a - endA, "|-");
        changeLines(listing, comparison.sideB, endB, snake->b - endB, "|+");
        changeLines(listing, comparison.sideA, snake->a, snake->count, "  ");
        endA = snake->a + snake->count;
        endB = snake->b + snake->count;
    }
    listing.close();
}
