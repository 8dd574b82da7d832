// Temporary file names: the process-wide counter, the choice of the temporary directory and
// the formatting of "%s%s%08x_%x.tmp".
#include "base/TempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A caller's directory text longer than this is ignored for the system's directory.
const std::size_t kMaxDirectoryLength = 227;
const std::size_t kMaxPrefixLength = 5;
const char kDefaultPrefix[] = "orvan";
// Directory, prefix, process id, counter: "/tmp/", "orvan", process 4660 and counter 1 give
// "/tmp/orvan00001234_1.tmp".
const char kNameFormat[] = "%s%s%08x_%x.tmp";
const char kFallbackTempDirectory[] = "/tmp";
const char kHomeTempDirectory[] = "$(ZQ_HOME)/temp";

unsigned tempNameCounter = 0;

// $TMPDIR when it is set and not empty, else null.
const char* tmpdirVariable() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : nullptr;
}

// The system's temporary directory: $TMPDIR when set, else "/tmp".
String systemTempDirectory() {
    const char* fromEnvironment = tmpdirVariable();
    return String(fromEnvironment != nullptr ? fromEnvironment : kFallbackTempDirectory);
}

// The directory part of a name, ending in '/'.
String directoryWithSeparator(const char* directory) {
    String text;
    // A text of 227 characters is still used; one of 228, or null, selects the system's directory.
    if (directory == nullptr || std::strlen(directory) > kMaxDirectoryLength) {
        text = systemTempDirectory();
    } else {
        text = directory;
    }
    // Done before the test for a final slash, so a directory ending in a backslash does not get a
    // second separator.
    text = replaceChars(text, "\\", '/');
    if (text.isEmpty() || text[text.length() - 1] != '/') text += '/';
    return text;
}

bool pathExists(const char* path) {
    struct stat status;
    // lstat does not follow links, so a dangling symbolic link also counts as a taken name. Any
    // lstat failure counts as a free one.
    return lstat(path, &status) == 0;
}

// The previous result of tempFileNameText.
std::unique_ptr<char[]>& lastName() {
    // Allocated once and never destroyed, so the last name stays readable while static objects are
    // destroyed at exit.
    static std::unique_ptr<char[]>* const name = new std::unique_ptr<char[]>();
    return *name;
}

}  // namespace

// Only chooses a name and creates no file. Answers null when formatting or allocation fails.
std::unique_ptr<char[]> tempFileName(const char* directory, const char* prefix) {
    String dir = directoryWithSeparator(directory);
    String cutPrefix(prefix == nullptr ? kDefaultPrefix : prefix);
    cutPrefix.truncate(kMaxPrefixLength);
    const unsigned processId = static_cast<unsigned>(getpid());

    std::unique_ptr<char[]> name;
    // The counter advances on every pass, so a taken name is never tried twice in a row: if the
    // one ending in "_1.tmp" exists, "_2.tmp" is next.
    do {
        ++tempNameCounter;
        // With no buffer, snprintf only measures; the length excludes the terminator, hence the 1
        // added below.
        int length = std::snprintf(nullptr, 0, kNameFormat, dir.chars(), cutPrefix.chars(),
                                   processId, tempNameCounter);
        if (length < 0) return nullptr;
        name.reset(new (std::nothrow) char[static_cast<std::size_t>(length) + 1]);
        if (!name) return nullptr;
        std::snprintf(name.get(), static_cast<std::size_t>(length) + 1, kNameFormat, dir.chars(),
                      cutPrefix.chars(), processId, tempNameCounter);
    } while (pathExists(name.get()));
    return name;
}

const char* tempFileNameText(const char* directory, const char* prefix) {
    // Frees the previous result, so a pointer from an earlier call, including one made through
    // tempPathName, ends here. Neither argument may point into that text.
    lastName().reset();
    lastName() = tempFileName(directory, prefix);
    if (!lastName()) {
        std::fprintf(stderr, "cannot make temporary file name: %s\n", std::strerror(errno));
        std::exit(1);
    }
    return lastName().get();
}

PathName tempPathName(const char* prefix) {
    return PathName(tempFileNameText(nullptr, prefix));
}

PathName tempPathName(const String& directory, const char* prefix) {
    return PathName(tempFileNameText(directory.chars(), prefix));
}

namespace {

String chooseTempDirectory() {
    // $TMPDIR wins without a check that it exists; the current directory is taken only when it is
    // readable and writable.
    if (const char* fromEnvironment = tmpdirVariable()) return String(fromEnvironment);
    std::vector<char> current(PATH_MAX + 1);
    if (getcwd(current.data(), current.size()) != nullptr &&
        access(current.data(), R_OK | W_OK) == 0) {
        return String(current.data());
    }
    if (access(kHomeTempDirectory, W_OK) == 0) return String(kHomeTempDirectory);
    return dirOrDot(String());
}

}  // namespace

const String& tempDirectory() {
    // Chosen on the first call and kept: later changes of $TMPDIR or the working directory have no
    // effect here, whereas systemTempDirectory reads the variable each time.
    static const String* const chosen = new String(chooseTempDirectory());
    return *chosen;
}
