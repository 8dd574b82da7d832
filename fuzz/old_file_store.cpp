// Fuzz target: an object's directory in the file store of a 6.1 repository as the conversion
// reads it (convert/app/OldFSDir.h: retrieveVersion in both history forms) and as the end of
// a run judges its queued edit histories before deleting them (convert/app/OldFiles.h).
//
// Input: a choice byte (bit 0: the compressed form instead of the edit history), then the
// parts of the history, each after the first following kPartMarker: for an edit history its
// history file and its source file, for a compressed history its map file and the version
// files "0", "1", ...
//
// Checks: the retrieval answers 0, or -1 with an error on the stack and the directory as it
// was (no working file left); after an edit history's retrieval, the queued history is either
// kept whole or deleted whole (both of its files), and no other file of the directory changes.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "convert/FscRun.h"
#include "convert/app/OldFSDir.h"
#include "convert/app/OldFiles.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPartMarker = "\n=====\n";
// The history's name and the version's, as on-disk names are.
constexpr const char* kName = "0a1b2c3d4e5f6g7h8i9j";
constexpr const char* kVersion = "k0l1m2n3o4p5q6r7s8t9";
// The edit-history program keeps the module's lines and their copies.
constexpr std::size_t kLengthFactor = 16;

void writeHistory(const std::string& history, bool compressed, const std::vector<std::string>& parts) {
    const testsupport::TempDir& scratch = fuzzsupport::scratch();
    if (!compressed) {
        scratch.write("old/obj/BACKUP/" + std::string(kName) + ".e", parts[0]);
        scratch.write("old/obj/BACKUP/" + std::string(kName) + ".s", parts.size() > 1 ? parts[1] : "");
        return;
    }
    std::filesystem::create_directory(history + "/" + kName);
    scratch.write("old/obj/BACKUP/" + std::string(kName) + "/map", parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        scratch.write("old/obj/BACKUP/" + std::string(kName) + "/" + std::to_string(i - 1), parts[i]);
    }
}

// The queued history judged and deleted or kept: both of its files or neither, nothing else.
void checkQueuedHistory(const std::string& object, const fuzzsupport::Tree& before) {
    const std::string history = object + "/BACKUP/" + kName;
    OldFiles queued;
    queued.addHistory(String((object + "/BACKUP").c_str()), kName, kVersion);
    std::ostringstream printed;
    std::streambuf* shown = std::cerr.rdbuf(printed.rdbuf());
    queued.removeAll();
    std::cerr.rdbuf(shown);
    const bool kept = std::filesystem::exists(history + ".e");
    fuzzsupport::check(kept == std::filesystem::exists(history + ".s"), "one file of a queued history was deleted");
    if (kept) {
        fuzzsupport::checkUnchanged(object, before, "a kept history changed");
        return;
    }
    fuzzsupport::Tree rest = before;
    rest.erase(std::string("BACKUP/") + kName + ".e");
    rest.erase(std::string("BACKUP/") + kName + ".s");
    fuzzsupport::checkUnchanged(object, rest, "deleting a queued history changed another file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::prepareProcess();
    static FILE* nothing = std::fopen("/dev/null", "r+");
    setFscStreams(nothing, nothing, nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    fuzzsupport::Input input(data, size);
    const bool compressed = (input.byte() & 1) != 0;
    const std::vector<std::string> parts = fuzzsupport::partsOf(input.rest(), kPartMarker);
    const std::string object = fuzzsupport::freshDirectory("old/obj");
    std::filesystem::create_directory(object + "/BACKUP");
    writeHistory(object + "/BACKUP", compressed, parts);
    const fuzzsupport::Tree before = fuzzsupport::treeOf(object);

    const OldFSDir directory(String(object.c_str()));
    const PathName working((object + "/" + kVersion).c_str());
    const int form = compressed ? OldFSDir::kCompressed : OldFSDir::kEditHistory;
    if (directory.retrieveVersion(working, kName, kVersion, form, 1) != 0) {
        run.expectError("a version that was not retrieved");
        fuzzsupport::checkUnchanged(object, before, "a version that was not retrieved");
        return 0;
    }
    fuzzsupport::check(std::filesystem::exists(working.fullName()), "a retrieved version left no working file");
    if (compressed) return 0;
    std::filesystem::remove(working.fullName());
    checkQueuedHistory(object, before);
    return 0;
}
