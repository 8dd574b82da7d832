// The seams of the program stratmig_seamed: the program stratmig (convert/app/stratmig/main.cpp)
// built with this file, for the tests that cue from the environment what no tree can cue:
//   STRATMIG_SEAM_HOLD_LIMIT=n   files of modules larger than n bytes are not held whole
//                                (ModuleReader::lowerHoldLimitForTests); at the end the program
//                                says on standard error how many were read by their windows:
//                                "stratmig seams: N module files read by windows";
//   STRATMIG_SEAM_THROW_AT=n     the first allocation of at least n bytes through operator new
//                                throws std::bad_alloc, as when memory runs out; every other
//                                one is served;
//   STRATMIG_SEAM_SAVED_ARGUMENTS=1  at the end the program says on standard error the ORB's
//                                saved copy of its arguments (orb/ORB_open.h), which the services
//                                are sent: "stratmig seams: saved arguments: A B ...", then its
//                                command line as other users read it (/proc/self/cmdline):
//                                "stratmig seams: command line: A B ...".
// Under the sanitizers no limit of the process's memory makes an allocation throw (their
// allocator ends the process instead), so the allocation is failed here.
#include "convert/ModuleReader.h"
#include "orb/ORB_open.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The size from which an allocation throws, once; 0: none.
std::size_t throwThreshold() {
    static const std::size_t threshold = [] {
        const char* text = std::getenv("STRATMIG_SEAM_THROW_AT");
        return text == nullptr ? std::size_t{0} : static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
    }();
    return threshold;
}

std::atomic<bool> thrown{false};

void* allocate(std::size_t size) {
    const std::size_t threshold = throwThreshold();
    if (threshold != 0 && size >= threshold && !thrown.exchange(true)) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void sayWindowedFiles() {
    std::fprintf(stderr, "stratmig seams: %ld module files read by windows\n", ModuleReader::filesReadByWindows());
}

[[maybe_unused]] const bool holdLimitSet = [] {
    const char* text = std::getenv("STRATMIG_SEAM_HOLD_LIMIT");
    if (text == nullptr) return false;
    ModuleReader::lowerHoldLimitForTests(std::strtoll(text, nullptr, 10));
    std::atexit(&sayWindowedFiles);
    return true;
}();

void saySavedArguments() {
    std::fputs("stratmig seams: saved arguments:", stderr);
    char** saved = ORB_argv();
    for (int i = 0; saved != nullptr && i < ORB_argc(); ++i) std::fprintf(stderr, " %s", saved[i]);
    std::fputs("\n", stderr);
    // Each argument followed by its zero byte.
    std::fputs("stratmig seams: command line:", stderr);
    if (std::FILE* line = std::fopen("/proc/self/cmdline", "re")) {
        bool wordBegins = true;
        for (int c; (c = std::fgetc(line)) != EOF; wordBegins = c == '\0') {
            if (wordBegins) std::fputc(' ', stderr);
            if (c != '\0') std::fputc(c, stderr);
        }
        std::fclose(line);
    }
    std::fputs("\n", stderr);
}

[[maybe_unused]] const bool savedArgumentsSaid =
    std::getenv("STRATMIG_SEAM_SAVED_ARGUMENTS") != nullptr && std::atexit(&saySavedArguments) == 0;

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
