// Fuzz target: the message catalogue files of an installation (base/MessageCatalogue.h),
// loaded as a module of the catalogue and used as messages are: entries looked up, their
// templates (base/MessageTemplate.h) filled with arguments and printed from the error stack.
//
// Input: kLookups pairs of bytes, the entry numbers looked up, then the catalogue file.
//
// Checks: a module that does not load leaves its reason on the stack; every entry looked up
// is found or answered with the catalogue's reason; messages built from the entries take
// their arguments and print.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/MessageCatalogue.h"
#include "base/String.h"

#include <filesystem>
#include <string>

namespace {

// The module the fuzzed file stands for: one the installation does not have.
constexpr int kModule = 990;
constexpr int kEntriesPerModule = 1000;
constexpr int kLookups = 4;
// The catalogue keeps every entry's text and fields.
constexpr std::size_t kLengthFactor = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    run.allowMissingEntries();
    fuzzsupport::Input input(data, size);
    int entries[kLookups];
    for (int& entry : entries) entry = ((input.byte() << 8) | input.byte()) % kEntriesPerModule;
    const testsupport::TempDir& scratch = fuzzsupport::scratch();
    std::filesystem::create_directories(scratch.file("message"));
    scratch.write("message/message." + std::to_string(kModule), input.rest());
    setMessageCatalogueDirectory(scratch.file("message").c_str());

    MessageModule* module = MessageModule::getModule(kModule);
    fuzzsupport::check(module != nullptr && module->module() == kModule, "no module for its number");
    if (module->status() != 0) run.expectError("a catalogue file that did not load");
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int entry : entries) {
        const int before = errors.count();
        if (module->find(entry) == nullptr) {
            run.expectError("an entry not found", before);
            continue;
        }
        errors.add(ERROR, kModule * kEntriesPerModule + entry)
            << "argument" << 42 << -7L << 2.5 << 'c' << String("%1 %% %") << 0u;
    }
    run.checkMessages();
    setMessageCatalogueDirectory(String());
    return 0;
}
