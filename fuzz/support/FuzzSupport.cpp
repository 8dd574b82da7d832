// The shared checks of the fuzz targets. See fuzz/support/FuzzSupport.h.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

// The sanitizers' allocator calls these hooks on every allocation; absent from a build
// without them, where the allocation bound goes unchecked.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace fuzzsupport {

namespace {

// The catalogue's own reasons for a message number without an entry.
constexpr int kModuleNotLoaded = 1004;
constexpr int kNoSuchEntry = 1005;

// Run's constructor resets both values and its destructor stops the watch, while the malloc hook
// reads and updates them in between. They describe one Run at a time.
bool watching = false;
std::size_t largest = 0;

// This keeps the largest single request, not a sum: two allocations of 600 bytes leave 600. It
// runs inside the allocator, so it must not allocate itself.
void onMalloc(const volatile void*, std::size_t size) {
    if (watching && size > largest) largest = size;
}
void onFree(const volatile void*) {}

void installHooks() {
    // An undefined weak function has a null address, so calling it untested would crash a build
    // without the sanitizers.
    if (__sanitizer_install_malloc_and_free_hooks != nullptr) {
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
    }
}

}  // namespace

void fail(const std::string& what) {
    std::cerr << "fuzz check failed: " << what << "\nerror stack:\n";
    ExceptionHandler::instance().printTo(std::cerr);
    std::cerr.flush();
    // Aborting runs no destructors: a failure inside a run never reaches ~Run, and the scratch
    // directory stays on disk.
    std::abort();
}

void prepareProcess() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // The last argument 0 keeps a ZQ_HOME that the caller's environment already sets.
    setenv("ZQ_HOME", STRATMIG_SOURCE_DIR "/home", 0);
    installHooks();
}

const testsupport::TempDir& scratch() {
    static const testsupport::TempDir directory;
    return directory;
}

std::string freshDirectory(const std::string& name) {
    const std::string path = scratch().file(name);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    std::filesystem::create_directories(path);
    return path;
}

namespace {

// A mark no file's bytes can be mistaken for: it is not what treeOf records for a file.
const char kDirectoryMark[] = "<directory>";
const char kLinkMark[] = "<link> ";
const char kOtherMark[] = "<other>";

std::string entryOf(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    // Links are tested first because the two tests below follow them: a link to a directory would
    // otherwise be recorded as a directory.
    if (entry.is_symlink(error)) return kLinkMark + std::filesystem::read_symlink(entry.path(), error).string();
    if (entry.is_directory(error)) return kDirectoryMark;
    if (entry.is_regular_file(error)) return "<file> " + testsupport::TempDir::read(entry.path().string());
    return kOtherMark;
}

}  // namespace

Tree treeOf(const std::string& directory) {
    Tree tree;
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) return tree;
    // The root's own entry tells an existing empty directory (one entry) from a missing one (an
    // empty tree).
    tree[""] = kDirectoryMark;
    for (std::filesystem::recursive_directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        tree[std::filesystem::relative(it->path(), directory).string()] = entryOf(*it);
    }
    return tree;
}

void checkUnchanged(const std::string& directory, const Tree& before, const char* what) {
    const Tree after = treeOf(directory);
    if (after == before) return;
    auto was = before.begin();
    auto now = after.begin();
    // Both maps are sorted by path, so the walk stops at the first difference. With "a", "c"
    // before and "a", "b", "c" after, it stops at "c" against "b", and the smaller path, "b", is
    // the one added. Since the trees differ, at most one iterator is at its end.
    while (was != before.end() && now != after.end() && *was == *now) {
        ++was;
        ++now;
    }
    const std::string path = was == before.end() ? now->first
                             : now == after.end() ? was->first
                                                  : std::min(was->first, now->first);
    fail(std::string(what) + ": " + directory + "/" + path + " changed");
}

// The marker must not be empty, or the search would never advance. "a--b--" cut at "--" gives "a",
// "b" and an empty last part; an empty text gives one empty part.
std::vector<std::string> partsOf(const std::string& text, const std::string& marker) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + marker.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

std::string Input::upTo(const std::string& marker) {
    const std::string all(data_ + at_, size_ - at_);
    const std::size_t found = all.find(marker);
    if (found == std::string::npos) {
        at_ = size_;
        return all;
    }
    // The match position counts from at_, not from the start of the input: at offset 2 with
    // "ab|cd" left and marker "|", found is 2 and at_ becomes 5.
    at_ += found + marker.size();
    return all.substr(0, found);
}

Run::Run(std::size_t size, std::size_t lengthFactor) {
    prepareProcess();
    ExceptionHandler::instance().clear();
    start_ = ExceptionHandler::instance().count();
    // With a size of 100 and a factor of 8 the bound is 1048576 + 800 = 1049376 bytes; an
    // allocation of exactly that size passes.
    bound_ = kAllocationSlack + lengthFactor * size;
    largest = 0;
    watching = true;
}

Run::~Run() {
    // Watching stops first because the checks below allocate for their own printing. The stack is
    // cleared last, so that a failing check can still print it.
    watching = false;
    checkMessages();
    if (largest > bound_) {
        fail("an allocation of " + std::to_string(largest) + " bytes, above the bound " +
             std::to_string(bound_) + " for the input");
    }
    ExceptionHandler::instance().clear();
}

void Run::expectError(const char* what, int from) const {
    const ExceptionHandler& errors = ExceptionHandler::instance();
    // Passing the stack's count from just before a call as `from` keeps an earlier error from
    // satisfying the check.
    for (int i = from < 0 ? start_ : from; i < errors.count(); ++i) {
        if (errors.at(i).severity() >= ERROR) return;
    }
    fail(std::string(what) + " without an error on the stack");
}

void Run::checkMessages() const {
    const ExceptionHandler& errors = ExceptionHandler::instance();
    // Without this, a stack shorter than at the start would leave the loop nothing to look at and
    // pass.
    check(errors.count() >= start_, "the error stack lost messages it held before the run");
    for (int i = start_; i < errors.count(); ++i) {
        const Message& message = errors.at(i);
        check(message.severity() >= MESSAGE && message.severity() <= FATAL, "a message of no known severity");
        check(missingEntriesAllowed_ || (message.number() != kModuleNotLoaded && message.number() != kNoSuchEntry),
              "a message number without a catalogue entry");
    }
    std::ostringstream printed;
    errors.printTo(printed);
    check(errors.count() == start_ || !printed.str().empty(), "pushed messages print nothing");
}

}  // namespace fuzzsupport
