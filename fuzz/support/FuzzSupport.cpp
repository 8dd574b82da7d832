// The shared checks of the fuzz targets. See fuzz/support/FuzzSupport.h.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <cstdio>
#include <cstdlib>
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

bool watching = false;
std::size_t largest = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (watching && size > largest) largest = size;
}
void onFree(const volatile void*) {}

void installHooks() {
    if (__sanitizer_install_malloc_and_free_hooks != nullptr) {
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
    }
}

}  // namespace

void fail(const std::string& what) {
    std::cerr << "fuzz check failed: " << what << "\nerror stack:\n";
    ExceptionHandler::instance().printTo(std::cerr);
    std::cerr.flush();
    std::abort();
}

void prepareProcess() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    setenv("ZQ_HOME", STRATMIG_SOURCE_DIR "/home", 0);
    installHooks();
}

const testsupport::TempDir& scratch() {
    static const testsupport::TempDir directory;
    return directory;
}

std::string Input::upTo(const std::string& marker) {
    const std::string all(data_ + at_, size_ - at_);
    const std::size_t found = all.find(marker);
    if (found == std::string::npos) {
        at_ = size_;
        return all;
    }
    at_ += found + marker.size();
    return all.substr(0, found);
}

Run::Run(std::size_t size, std::size_t lengthFactor) {
    prepareProcess();
    ExceptionHandler::instance().clear();
    start_ = ExceptionHandler::instance().count();
    bound_ = kAllocationSlack + lengthFactor * size;
    largest = 0;
    watching = true;
}

Run::~Run() {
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
    for (int i = from < 0 ? start_ : from; i < errors.count(); ++i) {
        if (errors.at(i).severity() >= ERROR) return;
    }
    fail(std::string(what) + " without an error on the stack");
}

void Run::checkMessages() const {
    const ExceptionHandler& errors = ExceptionHandler::instance();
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
