// ProgramHome: <root>/home beside <root>/bin, else the built-in default.
#include "base/ProgramHome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

// Locates the installation home by testing candidate directories for a message catalogue. The path
// of the running program passes from runningProgram through found() to forProgram, which derives
// the sibling candidate by text alone and lets holdsCatalogue accept or reject it. An empty text
// stands for failure at every step.
constexpr char kBuiltInDefault[] = "/opt/orvane-vantrel";
constexpr char kExecutableLink[] = "/proc/self/exe";
constexpr char kProgramDirectory[] = "bin";
constexpr char kHomeDirectory[] = "home";
constexpr char kCatalogueDirectory[] = "/etc/message";
constexpr char kNoCatalogue[] =
    "(Message not available: no message catalogue was found; ZQ_HOME must name the installation home)";

// The directory part of path (no trailing '/'), or "" when it has none.
std::string parentOf(const std::string& path) {
    // "/prog" also gives "", because the slash at position 0 leaves an empty prefix.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string runningProgram() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so the text is built from the returned length.
    const ssize_t length = ::readlink(kExecutableLink, path, sizeof path - 1);
    if (length <= 0) return std::string();
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

const char* ProgramHome::builtInDefault() {
    return kBuiltInDefault;
}

bool ProgramHome::holdsCatalogue(const String& directory) {
    struct stat status;
    const std::string catalogue = std::string(directory.chars()) + kCatalogueDirectory;
    // Without the isEmpty test, an empty directory would probe "/etc/message" at the file system
    // root.
    return !directory.isEmpty() && ::stat(catalogue.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

String ProgramHome::forProgram(const String& programPath) {
    const std::string directory = parentOf(programPath.chars());
    // "/a/bin/prog" has the directory "/a/bin", so the candidate is "/a/home".
    if (lastComponent(directory) == kProgramDirectory) {
        const String beside((parentOf(directory) + "/" + kHomeDirectory).c_str());
        if (holdsCatalogue(beside)) return beside;
    }
    return holdsCatalogue(kBuiltInDefault) ? String(kBuiltInDefault) : String();
}

const String& ProgramHome::found() {
    // Even an empty answer is kept, so a catalogue installed later goes unnoticed until restart.
    static const String* home = new String(forProgram(String(runningProgram().c_str())));
    return *home;
}

const char* ProgramHome::noCatalogueText() {
    return kNoCatalogue;
}
