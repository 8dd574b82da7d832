// Fuzz target: the stored form of a history of the compressed version store
// (repository/files/VersionStore.h): its map file (repository/files/BFCSMap.h) and its
// numbered gzip version files, read and changed by the store's operations.
//
// Input: a choice byte (bit 0 also stores, bit 1 also removes, bit 2 stores under a key of its
// own instead of the chosen one), then the chosen key, the line kPartMarker, the map file,
// and the version files "0", "1", ... each after kPartMarker.
//
// Runs, in a fresh history: the versions of the map's keys retrieved (the chosen key's too),
// then a store of a text of the input's own and a removal. Checks: every operation answers 0,
// or -1 with an error on the stack; one that failed left the history as it was and no
// retrieval target behind; after a store the stored key retrieves the bytes stored; after a
// removal the key no longer retrieves; and what the other keys retrieve did not change.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "repository/files/BFCSMap.h"
#include "repository/files/VersionStore.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kPartMarker = "\n=====\n";
constexpr const char* kHistory = "h";
// The keys whose versions are compared before and after a change.
constexpr std::size_t kComparedKeys = 8;
// The map keeps a path per entry line; zlib's streams are of a fixed size.
constexpr std::size_t kLengthFactor = 8;
// Every file read by the checks is read in blocks of this size.
constexpr std::size_t kBlock = 4096;

bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) return false;
    std::vector<char> one(kBlock);
    std::vector<char> two(kBlock);
    for (;;) {
        first.read(one.data(), kBlock);
        second.read(two.data(), kBlock);
        if (first.gcount() != second.gcount()) return false;
        if (!std::equal(one.begin(), one.begin() + first.gcount(), two.begin())) return false;
        if (first.gcount() == 0) return true;
    }
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The history of one run: its base directory, the directory targets go to.
struct Store {
    String base;
    std::string history;
    std::string out;
};

// The keys the map names, as far as it loads (its messages taken off the stack again).
std::vector<String> keysOf(const Store& store) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    std::vector<String> keys;
    BFCSMap map(store.base, kHistory);
    if (map.load() == 0) {
        ValueDictIter<String, PathName> entries = map.entryIterator();
        for (auto* entry = entries.first(); entry != nullptr && keys.size() < kComparedKeys; entry = entries.next()) {
            keys.push_back(entry->key);
        }
    }
    errors.removeFrom(mark);
    return keys;
}

// Retrieves key into target: whether it worked. A failure leaves the history as it was,
// an error on the stack and no target.
bool retrieve(const Store& store, const String& key, const std::string& target, const fuzzsupport::Run& run) {
    std::error_code error;
    std::filesystem::remove(target, error);
    const fuzzsupport::Tree before = fuzzsupport::treeOf(store.history);
    const int mark = ExceptionHandler::instance().count();
    if (retrieveVersion(store.base, kHistory, key, PathName(target.c_str())) == 0) return true;
    run.expectError("a failed retrieval", mark);
    fuzzsupport::checkUnchanged(store.history, before, "a failed retrieval");
    fuzzsupport::check(!exists(target), "a failed retrieval left its target behind");
    return false;
}

// What each of keys retrieves: the target's path, or "" when it failed.
std::vector<std::string> retrieveAll(const Store& store, const std::vector<String>& keys, const char* prefix,
                                     const fuzzsupport::Run& run) {
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string target = store.out + "/" + prefix + std::to_string(i);
        targets.push_back(retrieve(store, keys[i], target, run) ? target : "");
    }
    return targets;
}

// Every key but changed retrieves what it did before.
void checkOthersKept(const Store& store, const std::vector<String>& keys, const std::vector<std::string>& before,
                     const String& changed, const char* what, const fuzzsupport::Run& run) {
    const std::vector<std::string> after = retrieveAll(store, keys, "after", run);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == changed) continue;
        const bool same = before[i].empty() ? after[i].empty() : !after[i].empty() && sameFiles(before[i], after[i]);
        fuzzsupport::check(same, what);
    }
}

void storeText(const Store& store, const String& key, const std::string& text, const std::vector<String>& keys,
               const std::vector<std::string>& versions, const fuzzsupport::Run& run) {
    const std::string source = store.out + "/source";
    std::ofstream(source, std::ios::binary) << text;
    const fuzzsupport::Tree before = fuzzsupport::treeOf(store.history);
    const int mark = ExceptionHandler::instance().count();
    if (storeVersion(store.base, kHistory, key, PathName(source.c_str())) != 0) {
        run.expectError("a failed store", mark);
        fuzzsupport::checkUnchanged(store.history, before, "a failed store");
        return;
    }
    const std::string stored = store.out + "/stored";
    fuzzsupport::check(retrieve(store, key, stored, run), "a version just stored does not retrieve");
    fuzzsupport::check(sameFiles(source, stored), "a version just stored retrieves other bytes");
    std::filesystem::remove(stored);
    checkOthersKept(store, keys, versions, key, "a store changed the version of another key", run);
}

void remove(const Store& store, const String& key, const std::vector<String>& keys,
            const std::vector<std::string>& versions, const fuzzsupport::Run& run) {
    const fuzzsupport::Tree before = fuzzsupport::treeOf(store.history);
    const int mark = ExceptionHandler::instance().count();
    if (removeVersion(store.base, kHistory, key) != 0) {
        run.expectError("a failed removal", mark);
        fuzzsupport::checkUnchanged(store.history, before, "a failed removal");
        return;
    }
    const int afterRemoval = ExceptionHandler::instance().count();
    fuzzsupport::check(!retrieve(store, key, store.out + "/removed", run), "a removed key still retrieves");
    ExceptionHandler::instance().removeFrom(afterRemoval);
    checkOthersKept(store, keys, versions, key, "a removal changed the version of another key", run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    fuzzsupport::Input input(data, size);
    const unsigned choice = input.byte();
    const String chosen(input.upTo(kPartMarker).c_str());
    const std::vector<std::string> files = fuzzsupport::partsOf(input.rest(), kPartMarker);

    const Store store{fuzzsupport::freshDirectory("store").c_str(), fuzzsupport::scratch().file("store/h"),
                      fuzzsupport::freshDirectory("out")};
    std::filesystem::create_directory(store.history);
    fuzzsupport::scratch().write("store/h/map", files[0]);
    for (std::size_t i = 1; i < files.size(); ++i) {
        fuzzsupport::scratch().write("store/h/" + std::to_string(i - 1), files[i]);
    }

    std::vector<String> keys = keysOf(store);
    keys.push_back(chosen);
    const std::vector<std::string> versions = retrieveAll(store, keys, "before", run);
    if ((choice & 1) != 0) {
        const String key = (choice & 4) != 0 ? String("Vfuzz") : chosen;
        storeText(store, key, files.back() + "stored", keys, versions, run);
    }
    if ((choice & 2) != 0) remove(store, chosen, keys, retrieveAll(store, keys, "kept", run), run);
    return 0;
}
