// Keeps the subsystem libraries in their layers: every library links only libraries of lower
// layers (platform, base, templates, orb, then services and database side by side, then the
// object model core, the generated repository classes, convert and the conversion application
// above it), and only those it uses, either by including their headers itself or because another
// of its links already brings them.
// The links come from the build tree (library_links.txt, written by CMake).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace library_layers_test {

namespace {

namespace fs = std::filesystem;

// Each library with its layer (a library may link only libraries of a lower layer), the folder
// of its sources (under the source tree, or under the build tree for generated code) and the
// folder its headers are included from.
struct Library {
    int layer;
    std::string sources;
    bool generated;
    std::string headers;
};
const std::map<std::string, Library> kLayers = {
    {"platform", {0, "platform", false, "platform"}},
    {"base", {1, "base", false, "base"}},
    {"templates", {2, "templates", false, "templates"}},
    {"orb", {3, "orb", false, "orb"}},
    {"services", {4, "services", false, "services"}},
    {"database", {4, "database", false, "database"}},
    {"repository_core", {5, "repository/core", false, "repository/core"}},
    {"repository", {6, "generated/repository", true, "repository"}},
    {"convert", {7, "convert", false, "convert"}},
    {"conversion", {8, "convert/app", false, "convert/app"}},
};
constexpr char kLibraryPrefix[] = "stratmig_";

fs::path fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

int layerOf(const std::string& library) {
    auto found = kLayers.find(library);
    return found == kLayers.end() ? -1 : found->second.layer;
}

// Library name -> the subsystem libraries it links directly (not system libraries).
std::map<std::string, std::set<std::string>> readLinks(const fs::path& file) {
    std::map<std::string, std::set<std::string>> links;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::set<std::string>& linked = links[line.substr(0, colon)];
        std::stringstream list(line.substr(colon + 1));
        std::string item;
        while (std::getline(list, item, ';')) {
            if (item.rfind(kLibraryPrefix, 0) != 0) continue;
            const std::string name = item.substr(std::strlen(kLibraryPrefix));
            if (layerOf(name) >= 0) linked.insert(name);
        }
    }
    return links;
}

// Whether a source of folder includes a header of the library other.
bool includesFrom(const fs::path& folder, const std::string& other) {
    const std::string wanted = "#include \"" + kLayers.at(other).headers + "/";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(wanted, 0) == 0) return true;
        }
    }
    return false;
}

// Whether linking `from` reaches `target` through its links.
bool reaches(const std::map<std::string, std::set<std::string>>& links, const std::string& from,
             const std::string& target) {
    auto found = links.find(from);
    if (found == links.end()) return false;
    for (const std::string& next : found->second) {
        if (next == target || reaches(links, next, target)) return true;
    }
    return false;
}

TEST(LibraryLayers, LibrariesLinkOnlyLowerLayersTheyUse) {
    const fs::path root = fromEnvironment("STRATMIG_SOURCE_DIR");
    const fs::path build = fromEnvironment("STRATMIG_BINARY_DIR");
    ASSERT_FALSE(root.empty() || build.empty()) << "run under CTest";
    const auto links = readLinks(build / "library_links.txt");
    ASSERT_EQ(links.size(), kLayers.size()) << "no link list in " << build;
    for (const auto& [library, linked] : links) {
        for (const std::string& dependency : linked) {
            EXPECT_LT(layerOf(dependency), layerOf(library)) << library << " links " << dependency;
            bool viaOther = false;
            for (const std::string& other : linked) {
                if (other != dependency && reaches(links, other, dependency)) viaOther = true;
            }
            const Library& own = kLayers.at(library);
            const fs::path folder = (own.generated ? build : root) / own.sources;
            EXPECT_TRUE(viaOther || includesFrom(folder, dependency))
                << library << " links " << dependency << " but uses nothing of it";
        }
    }
}

}  // namespace

}  // namespace library_layers_test
