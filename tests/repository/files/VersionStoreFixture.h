// Helpers of the compressed version store's tests: the messages a step pushed, byte patterns,
// directory listings, the count of open descriptors, a umask held for a scope, and a child process with a small file-size
// limit in which writes fail as on a full disk, the temporary files this process left, and a
// guard whose doors give owners.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/TreeDoor.h"
#include "base/String.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace storetest {

using Pushed = std::vector<std::string>;

inline ExceptionHandler& stack() {
    return ExceptionHandler::instance();
}

inline std::string str(const String& s) {
    return std::string(s.chars(), s.length());
}

// The messages pushed since index from, oldest first: "SYSERR" for a system error, the number
// for every other message.
inline Pushed pushedSince(int from) {
    Pushed result;
    for (int i = from; i < stack().count(); ++i) {
        const Message& message = stack().at(i);
        result.push_back(message.severity() == SYSERR ? std::string("SYSERR")
                                                      : std::to_string(message.number()));
    }
    return result;
}

inline std::string textAt(int index) {
    return str(stack().at(index).text());
}

inline std::string joined(const Pushed& pushed) {
    std::string text;
    for (const std::string& item : pushed) text += (text.empty() ? "" : " ") + item;
    return text;
}

// count bytes running through every byte value.
inline std::string allByteValues(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
    return bytes;
}

// count bytes that no compressor shrinks (xorshift), the same for every seed.
inline std::string incompressibleBytes(std::size_t count, std::uint32_t seed = 2463534242u) {
    std::string bytes(count, '\0');
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

inline bool pathExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The entry names of a directory ("." and ".." left out), sorted.
inline std::set<std::string> listing(const std::string& directory) {
    std::set<std::string> names;
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr) return names;
    while (dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(stream);
    return names;
}

// How many descriptors this process holds open (the listing's own among them, every time).
inline std::size_t openDescriptors() {
    return listing("/proc/self/fd").size();
}

// The temporary files of this process left in the system's temporary directory (the names
// tempPathName makes: "orvan", the process id in 8 hex digits, "_").
inline std::set<std::string> leftTemporaries() {
    const char* base = std::getenv("TMPDIR");
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "orvan%08x_", static_cast<unsigned>(getpid()));
    std::set<std::string> found;
    for (const std::string& name : listing(base != nullptr && *base != '\0' ? base : "/tmp")) {
        if (name.rfind(prefix, 0) == 0) found.insert(name);
    }
    return found;
}

// Runs body in a child process whose files may grow to at most limit bytes (SIGXFSZ ignored,
// so that a write past it fails with EFBIG) and answers what body returned.
inline std::string runWithFileSizeLimit(rlim_t limit, const std::function<std::string()>& body) {
    return testsupport::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small = {limit, limit};
        return setrlimit(RLIMIT_FSIZE, &small) == 0 ? body() : std::string("setrlimit failed");
    });
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(umask(mask)) {}
    ~Umask() { umask(previous_); }

private:
    mode_t previous_;
};

// A guard whose doors give what they make the owner of what it replaces (or of its folder), as
// a root run's in another account's tree; it refuses links silently.
class OwnerGivingGuard : public TreeGuard {
public:
    void refuseLink(const TreeDoor& /*door*/) const override {}
    bool givesOwner() const override { return true; }
};

// Where putALinkInPlaceOfTheNewFolder puts a link to.
inline std::string& newFolderLinkTarget() {
    static std::string target;
    return target;
}

// A seam for TreeDoor::setBeforeOwnerGiven: the folder just made is moved aside
// ("<name>.aside") and a link to newFolderLinkTarget() takes its name.
inline void putALinkInPlaceOfTheNewFolder(const TreeDoor& door) {
    const std::string at(door.path().fullName());
    ASSERT_EQ(::rename(at.c_str(), (at + ".aside").c_str()), 0);
    ASSERT_EQ(::symlink(newFolderLinkTarget().c_str(), at.c_str()), 0);
}

// A fresh error stack and a temporary directory per test, with the catalogue texts of the
// store's modules loaded before any child process runs.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack().clear();
        Message preload11(ERROR, 11030);
        Message preload117(ERROR, 117003);
    }
    void TearDown() override { stack().clear(); }

    PathName path(const std::string& name) const { return PathName(dir_.file(name).c_str()); }
    String text(const std::string& name) const { return String(dir_.file(name).c_str()); }
    std::string read(const std::string& name) const {
        return testsupport::TempDir::read(dir_.file(name));
    }

    testsupport::TempDir dir_;
};

}  // namespace storetest
