// Fuzz target: the edit-history files of the 6.1 file store (a module's history ".e" and
// source ".s"), read by the edit-history program (convert/FscMain.h) along the paths the
// conversion takes and the listing.
//
// Input: one choice byte for the edit extracted by number, then the history, the line
// kSourceMarker, the source file, the line kSourceMarker again, and the working file that
// the update stores.
//
// Runs, each as the conversion runs the program (-p the storage directory, -v 0): the latest
// edit and the chosen one extracted (-e ... -o ... -fw), the listing (-l), the update with a
// name (-u -i ... -name ...), then the new edit extracted by its name. Checks: every run ends
// with 0, or with 1 or -1 and an error on the stack; after an update that succeeded, the new
// edit extracts, and the edit that was the latest extracts by number as it did before.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "convert/FscMain.h"
#include "convert/FscRun.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kSourceMarker = "\n=====\n";
constexpr const char* kModule = "m";
constexpr const char* kUpdateName = "Vfuzz";
// The program keeps the texts of a module in tracked memory: lines and their copies, the
// edits composed, a position table entry per edit.
constexpr std::size_t kLengthFactor = 16;

// The program's streams: nothing to read, nothing shown.
void quietStreams() {
    static FILE* nothing = std::fopen("/dev/null", "r+");
    setFscStreams(nothing, nothing, nothing);
}

// Runs the program on the module with arguments, "-p" the store and "-v" "0".
int runModule(const std::string& store, std::vector<std::string> arguments, const fuzzsupport::Run& run) {
    arguments.insert(arguments.begin(), {"fsc", kModule});
    arguments.insert(arguments.end(), {"-p", store, "-v", "0"});
    std::vector<char*> vector;
    for (std::string& argument : arguments) vector.push_back(&argument[0]);
    vector.push_back(nullptr);
    const int before = ExceptionHandler::instance().count();
    const int status = fscMain(static_cast<int>(arguments.size()), vector.data());
    fuzzsupport::check(status == 0 || status == 1 || status == -1, "a run ended with a status it does not give");
    if (status != 0) run.expectError("a failed run", before);
    return status;
}

// The text of the edit spec names ("" for the latest), or false when its extraction failed.
bool extract(const std::string& store, const std::string& spec, std::string& text, const fuzzsupport::Run& run) {
    const std::string target = fuzzsupport::scratch().file("extracted");
    std::remove(target.c_str());
    std::vector<std::string> arguments = {"-e"};
    if (!spec.empty()) arguments.push_back(spec);
    arguments.insert(arguments.end(), {"-o", target, "-fw"});
    if (runModule(store, arguments, run) != 0) return false;
    text = testsupport::TempDir::read(target);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    quietStreams();
    fuzzsupport::Input input(data, size);
    const int chosen = input.byte();
    const std::string history = input.upTo(kSourceMarker);
    const std::string source = input.upTo(kSourceMarker);
    const std::string working = input.rest();

    const testsupport::TempDir& scratch = fuzzsupport::scratch();
    const std::string store = scratch.file("store");
    std::filesystem::remove_all(store);
    std::filesystem::create_directory(store);
    scratch.write(std::string("store/") + kModule + ".e", history);
    scratch.write(std::string("store/") + kModule + ".s", source);
    const std::string workingFile = scratch.write("working", working);

    std::string latest;
    const bool hadLatest = extract(store, "", latest, run);
    std::string older;
    extract(store, std::to_string(chosen % 8 + 1), older, run);
    runModule(store, {"-l", "-o", scratch.file("listing")}, run);

    if (runModule(store, {"-u", "-i", workingFile, "-name", kUpdateName}, run) != 0) return 0;
    std::string stored;
    fuzzsupport::check(extract(store, kUpdateName, stored, run), "the edit just stored does not extract");
    if (hadLatest) {
        // "-1": the edit before the latest, which the update made of the former latest one.
        std::string again;
        fuzzsupport::check(extract(store, "-1", again, run),
                           "the edit that was the latest does not extract after the update");
        fuzzsupport::check(again == latest, "the edit that was the latest changed with the update");
    }
    return 0;
}
