// The line comparison engine: line records with unique hash values, reading a side, the
// middle-snake division and the totals; the update and -cu entry points and the swap of
// sides. See convert/LineCompare.h.
#include "convert/LineCompare.h"

#include "convert/EditHistory.h"
#include "convert/FscRun.h"
#include "convert/Keywords.h"
#include "convert/RecordFile.h"
#include "convert/TrackedMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Buckets of the line-record hash table.
constexpr long kHashBuckets = 2003;
// The hash of a text: h = h * kHashFactor + c for every character.
constexpr std::uint32_t kHashFactor = 102;
// A hash that collides with another text's becomes h * kRehashFactor + 1.
constexpr std::uint32_t kRehashFactor = 1234321;
// Keeps a hash value to 31 bits.
constexpr std::uint32_t kHashMask = 0x7fffffffu;
// Entries the line table of a side starts with and grows by.
constexpr long kLineTableStep = 2000;
// Snake records taken at once.
constexpr long kSnakesPerBlock = 500;
// Traces report progress every this many lines or snakes.
constexpr long kProgressStep = 1000;
// The change-count trace of the first division is printed when count % this is 0 or 1.
constexpr long kChangeTraceStep = 100;

// The engine's working state, shared by the functions below. The buckets and the rest of the snake
// block carry over from one comparison to the next within a module, while the result and the snake
// list start afresh each time. The pointers lead into tracked memory and are valid only until
// fscCleanup.
struct Engine {
    LineComparison result;
    // kHashBuckets record chains; made at the module's first comparison.
    LineRecord** buckets = nullptr;
    // The snake block being used up.
    Snake* snakePool = nullptr;
    long snakesLeft = 0;
    Snake* lastSnake = nullptr;
    long snakeCount = 0;
    // The diagonal vectors, addressed from -L to +L.
    long* forward = nullptr;
    long* reverse = nullptr;
};

Engine& engine() {
    static Engine state;
    return state;
}

// Only forgets the pointers; the memory behind them is released afterwards by fscCleanup. The null
// buckets make the next compareFiles build a new table.
void resetEngine() { engine() = Engine(); }

// Bytes of tracked pool memory, ending the module when none can be had.
void* poolOrDie(std::size_t n) {
    void* piece = poolAlloc(n);
    if (!piece) {
        errno = ENOMEM;
        fscSysFatal(nullptr, "Malloc failed");
    }
    return piece;
}

void trace(const char* format, ...) __attribute__((format(__printf__, 1, 2)));
void trace(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(fscErr(), format, arguments);
    va_end(arguments);
}

// The record of a line text, made when the text is new to the module's comparisons.
LineRecord* recordFor(const char* text, int length) {
    // Equal texts share one record and different texts get different hash values, across both
    // sides and all comparisons of the module. Division::equal depends on this, as it compares
    // hashes alone.
    Engine& state = engine();
    long hash = lineHash(text, length);
    for (;;) {
        LineRecord** bucket = &state.buckets[hash % kHashBuckets];
        bool collided = false;
        for (LineRecord* record = *bucket; record; record = record->next) {
            if (record->hash != hash) continue;
            if (record->length == length && std::memcmp(record->text, text, static_cast<std::size_t>(length)) == 0) {
                return record;
            }
            // Another text owns this hash, so the search starts again with a new hash, usually in
            // another bucket. A later lookup of the same text takes the same steps and finds its
            // record, because records are not removed or changed while the table lives.
            hash = lineRehash(hash);
            collided = true;
            break;
        }
        if (collided) continue;
        // Record and text share one allocation, with the text right behind the record. The text is
        // copied because the line passed in may be a reader's buffer or a temporary normalised
        // string.
        auto* record = static_cast<LineRecord*>(poolOrDie(sizeof(LineRecord) + static_cast<std::size_t>(length) + 1));
        record->text = reinterpret_cast<char*>(record + 1);
        std::memcpy(record->text, text, static_cast<std::size_t>(length));
        record->text[length] = '\0';
        record->length = length;
        record->hash = hash;
        record->next = *bucket;
        *bucket = record;
        return record;
    }
}

void storeLine(CompareSide& side, LineRecord* record) {
    if (side.count == side.capacity) {
        long capacity = side.capacity + kLineTableStep;
        void* grown = cmrealloc(side.lines, static_cast<std::size_t>(capacity) * sizeof(LineRecord*));
        if (!grown) fscFatal("Realloc for file storage failed");
        side.lines = static_cast<LineRecord**>(grown);
        side.capacity = capacity;
    }
    side.lines[side.count++] = record;
}

// Reads the lines of an open side after its skipped lines, then closes it.
void readSide(RecordFile& file, CompareSide& side) {
    const char* name = side.name.chars();
    if (tracing()) trace("[Reading \"%s\"]\n", name);
    // A file shorter than its skip count simply has no lines.
    if (side.skip > 0) file.skipLines(side.skip);
    int keywordLines = fsc().keywordLines;
    for (;;) {
        int length = 0;
        const char* line = file.readLine(&length);
        if (!line) break;
        // A history stores text lines: a zero byte would not survive its records.
        if (std::memchr(line, '\0', static_cast<std::size_t>(length)) != nullptr) {
            fscFatal("Line %ld of \"%s\" holds a zero byte", side.count + 1, name);
        }
        String normalised;
        // Lines are counted after the skipped ones. The normalised text is what gets stored, so
        // two lines that differ only in keyword values end up with the same record, and the side's
        // lines no longer show the original values.
        if (side.count < keywordLines && rewriteKeywordLine(line, length, nullptr, normalised)) {
            line = normalised.chars();
            length = static_cast<int>(normalised.length());
        }
        storeLine(side, recordFor(line, length));
        if (tracing() && side.count % kProgressStep == 0) trace("[%ld lines]\n", side.count);
    }
    if (file.close() < 0) fscSysFatal(&file, "Read error on \"%s\"", name);
    if (tracing()) trace("[Done, %ld lines]\n", side.count);
}

void openSide(RecordFile& file, CompareSide& side, const char* name, int skip) {
    side = CompareSide();
    side.name = name;
    side.skip = skip;
    if (file.open(name, 0) < 0) fscSysFatal(&file, "Cannot read \"%s\"", name);
}

void recordSnake(long a, long b, long count) {
    Engine& state = engine();
    // A block serves 500 snakes and is then left to tracked memory; single snakes are not freed.
    // Snakes are appended at the tail, so callers must record them in file order.
    if (state.snakesLeft == 0) {
        state.snakePool = static_cast<Snake*>(allocOrDie(static_cast<std::size_t>(kSnakesPerBlock) * sizeof(Snake)));
        state.snakesLeft = kSnakesPerBlock;
    }
    Snake* snake = state.snakePool++;
    --state.snakesLeft;
    *snake = Snake{nullptr, a, b, count};
    if (state.lastSnake) {
        state.lastSnake->next = snake;
    } else {
        state.result.snakes = snake;
    }
    state.lastSnake = snake;
    ++state.snakeCount;
    if (tracing() && state.snakeCount % kProgressStep == 0) trace("[%ld snake elements]\n", state.snakeCount);
}

// The middle snake of a sub-problem: from (x, y) to (u, v), positions relative to a0, b0.
struct MiddleSnake {
    long x = 0;
    long y = 0;
    long u = 0;
    long v = 0;
};

// Finds a shortest edit script by Myers' divide-and-conquer method: it searches from both ends
// until the two paths meet, records the run of equal lines there and treats the parts before and
// after it in the same way. All levels share the two vectors, which works because a level no
// longer needs them once its middle snake is known.
class Division {
public:
    Division(const CompareSide& a, const CompareSide& b, long* forward, long* reverse)
        : a_(a.lines), b_(b.lines), forward_(forward), reverse_(reverse) {}

    // Records the snakes of (a0, n) against (b0, m) in file order.
    void split(long a0, long n, long b0, long m, int depth) {
        MiddleSnake snake;
        long changes = findMiddleSnake(a0, n, b0, m, depth, &snake);
        if (depth == 0 && tracing()) {
            trace("[%ld change%s total]\n[Finding edit path]\n", changes, changes == 1 ? "" : "s");
        }
        if (changes <= 1) {
            // With one change, the lines before the snake match except for the single extra line
            // just ahead of it, so the smaller coordinate is their number. For a, b, c against a,
            // c the snake runs from (2,1) to (3,2): y = 1 records a, then the snake records c.
            // With no change the snake starts at (0,0) and covers everything.
            long leading = m < n ? snake.y : snake.x;
            if (leading > 0) recordSnake(a0, b0, leading);
            if (snake.u - snake.x > 0) recordSnake(a0 + snake.x, b0 + snake.y, snake.u - snake.x);
            return;
        }
        // A part with no lines on one side has no matches, so it is skipped; the gap between the
        // recorded snakes stands for its insertions or deletions. The order before, snake, after
        // keeps the list in file order.
        if (snake.x > 0 && snake.y > 0) split(a0, snake.x, b0, snake.y, depth + 1);
        if (snake.u - snake.x > 0) recordSnake(a0 + snake.x, b0 + snake.y, snake.u - snake.x);
        if (n - snake.u > 0 && m - snake.v > 0) split(a0 + snake.u, n - snake.u, b0 + snake.v, m - snake.v, depth + 1);
    }

private:
    // Compares hashes without looking at the texts, which is exact because recordFor gives
    // different texts different hashes.
    bool equal(long lineA, long lineB) const { return a_[lineA]->hash == b_[lineB]->hash; }

    // Answers the number of changes of the shortest script of the sub-problem.
    long findMiddleSnake(long a0, long n, long b0, long m, int depth, MiddleSnake* snake) {
        bool debug = fsc().debug;
        if (debug) {
            trace("%*ssearching: %ld,%ld to %ld,%ld   midsnake: ", 2 * depth, "", a0, b0, a0 + n, b0 + m);
        }
        long delta = n - m;
        long odd = delta % 2 != 0 ? 1 : 0;
        // Each direction needs at most half of the n + m possible changes, rounded up. As neither
        // side is longer than L, D stays within L and the diagonals fit the vectors.
        long maxD = (n + m + 1) / 2;
        long* V = forward_;
        long* Vr = reverse_;
        // Seeds the first step: for D = 0 the forward search reads V[1] and the reverse search
        // Vr[-1], so both start at position 0 of their end.
        V[1] = 0;
        Vr[-1] = 0;
        for (long D = 0; D <= maxD; ++D) {
            long count = 2 * D - odd;
            if (depth == 0 && tracing() && count > 1 &&
                (count % kChangeTraceStep == 0 || count % kChangeTraceStep == 1)) {
                trace("[%ld changes]\n", count - odd);
            }
            for (long k = -D; k <= D; k += 2) {
                // V[k] is the furthest position in A reached on diagonal k = x - y. Coming from k
                // + 1 takes a line of B, coming from k - 1 a line of A; the further one wins, and
                // the outermost diagonals have only one neighbour to come from.
                long x = (k == -D || (k != D && V[k - 1] < V[k + 1])) ? V[k + 1] : V[k - 1] + 1;
                long y = x - k;
                long startX = x, startY = y;
                while (x < n && y < m && equal(a0 + x, b0 + y)) ++x, ++y;
                V[k] = x;
                // When n - m is odd the paths can only meet in the forward pass, against the
                // reverse results of the previous step, which cover the diagonals within D - 1 of
                // delta. For a, b, c against a, c, delta is 1: at D = 1, k = 1 reaches x = 3,
                // Vr[0] is 1, and 4 >= 3 ends the search with 2 * 1 - 1 = 1 change.
                if (odd == 1 && k >= delta - (D - 1) && k <= delta + (D - 1) && Vr[k - delta] + x >= n) {
                    *snake = MiddleSnake{startX, startY, x, y};
                    if (debug) trace("%ld,%ld to %ld,%ld (odd)\n", startX, startY, x, y);
                    return 2 * D - 1;
                }
            }
            for (long k = -D; k <= D; k += 2) {
                long x = (k == D || (k != -D && Vr[k + 1] < Vr[k - 1])) ? Vr[k - 1] : Vr[k + 1] + 1;
                // The reverse search counts x and y from the ends of both sides, so its diagonals
                // run the other way and y is x + k.
                long y = x + k;
                long startX = x;
                while (x < n && y < m && equal(a0 + n - x - 1, b0 + m - y - 1)) ++x, ++y;
                Vr[k] = x;
                if (odd == 0 && k + delta >= -D && k + delta <= D && V[delta + k] + x >= n) {
                    // Turns the reverse positions into forward ones. The last coordinate follows
                    // from the others because a snake stays on its diagonal and covers as many
                    // lines in B as in A.
                    long fromX = n - x;
                    long fromY = m - y;
                    long toX = n - startX;
                    *snake = MiddleSnake{fromX, fromY, toX, toX + fromY - fromX};
                    if (debug) trace("%ld,%ld to %ld,%ld (even)\n", fromX, fromY, toX, snake->v);
                    return 2 * D;
                }
            }
        }
        fscFatal("Middle snake procedure failed!!");
    }

    LineRecord* const* a_;
    LineRecord* const* b_;
    long* forward_;
    long* reverse_;
};

// Lines between the end of one snake and the start of the next are deleted when in A and inserted
// when in B. For a, b, c against a, c the snakes (0,0,1), (2,1,1) and (3,2,0) give 1 deleted, 0
// inserted and 2 matched.
void sumTotals(LineComparison& result) {
    result.inserted = result.deleted = result.matched = 0;
    long endA = 0, endB = 0;
    for (const Snake* snake = result.snakes; snake; snake = snake->next) {
        result.deleted += snake->a - endA;
        result.inserted += snake->b - endB;
        result.matched += snake->count;
        endA = snake->a + snake->count;
        endB = snake->b + snake->count;
    }
}

void compareSnakes() {
    Engine& state = engine();
    LineComparison& result = state.result;
    if (tracing()) trace("[Beginning comparisons]\n");
    long L = std::max(result.sideA.count, result.sideB.count);
    std::size_t vectorBytes = static_cast<std::size_t>(2 * L + 1) * sizeof(long);
    // The vectors have 2 * L + 1 entries and the pointers are moved to the middle, so indexes from
    // -L to +L are valid. For 3 lines against 2 that is -3 to 3.
    state.forward = static_cast<long*>(allocOrDie(vectorBytes)) + L;
    state.reverse = static_cast<long*>(allocOrDie(vectorBytes)) + L;
    if (result.sideA.count > 0 && result.sideB.count > 0) {
        Division(result.sideA, result.sideB, state.forward, state.reverse)
            .split(0, result.sideA.count, 0, result.sideB.count, 0);
    }
    // An empty snake at the end of both sides closes the list. It makes sumTotals count the lines
    // after the last match, and it is the only entry when a side is empty.
    recordSnake(result.sideA.count, result.sideB.count, 0);
    if (tracing()) trace("[Comparisons complete]\n");
    if (fsc().debug) {
        trace(" line1  line2  count\n");
        for (const Snake* snake = result.snakes; snake; snake = snake->next) {
            trace("%5ld %6ld %6ld\n", snake->a, snake->b, snake->count);
        }
        trace("\n");
    }
    sumTotals(result);
    result.done = true;
}

void traceComparing(const char* first, const char* second) {
    if (tracing()) fscPrint("[Comparing files \"%s\" and \"%s\"]\n", first, second);
}

}  // namespace

const LineComparison& lineComparison() { return engine().result; }

long lineHash(const char* text, int length) {
    std::int32_t hash = 0;
    for (int i = 0; i < length; ++i) {
        std::uint32_t next = static_cast<std::uint32_t>(hash) * kHashFactor +
                             static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
        hash = static_cast<std::int32_t>(next);
        // Folds a negative value into 31 bits, so the remainder that picks a bucket is never
        // negative.
        if (hash < 0) hash = static_cast<std::int32_t>((static_cast<std::uint32_t>(hash) + 1u) & kHashMask);
    }
    return hash;
}

long lineRehash(long hash) {
    return static_cast<long>((static_cast<std::uint32_t>(hash) * kRehashFactor + 1u) & kHashMask);
}

void compareFiles(const char* nameA, int skipA, const char* nameB, int skipB) {
    // Registered before the engine takes any tracked memory, so a fatal error in the middle of a
    // comparison also clears its pointers.
    fscOnModuleReset(resetEngine);
    Engine& state = engine();
    LineComparison& result = state.result;
    result.done = false;
    result.snakes = nullptr;
    state.lastSnake = nullptr;
    state.snakeCount = 0;
    RecordFile fileA;
    RecordFile fileB;
    // Both files are opened before either is read, so an unreadable second file ends the module
    // before any line is processed.
    openSide(fileA, result.sideA, nameA, skipA);
    openSide(fileB, result.sideB, nameB, skipB);
    if (!state.buckets) {
        state.buckets = static_cast<LineRecord**>(cmcalloc(static_cast<std::size_t>(kHashBuckets), sizeof(LineRecord*)));
        if (!state.buckets) fscFatal("Cannot allocate memory for hash table");
    }
    readSide(fileA, result.sideA);
    readSide(fileB, result.sideB);
    compareSnakes();
}

void compareForStore(const char* input) {
    FscRun& run = fsc();
    traceComparing(input, run.sourcePath.chars());
    // The input is side A here and the stored source side B, so the deleted lines are those found
    // only in the input. compareForUpdate uses the opposite order. In both, the first line of the
    // source file is left out of the comparison.
    compareFiles(input, 0, run.sourcePath.chars(), 1);
}

int compareForUpdate(const char* input) {
    FscRun& run = fsc();
    readHistoryHeader(0);
    run.history.close();
    traceComparing(run.sourcePath.chars(), input);
    compareFiles(run.sourcePath.chars(), 1, input, 0);
    return lineComparison().differ() ? 1 : 0;
}

void swapCompareSides() {
    LineComparison& result = engine().result;
    std::swap(result.sideA, result.sideB);
    // Swapping each pair of positions is enough: the snakes rise in both files, so their order in
    // the list stays valid, and the matched total is the same from either side.
    for (Snake* snake = result.snakes; snake; snake = snake->next) std::swap(snake->a, snake->b);
    std::swap(result.inserted, result.deleted);
}
