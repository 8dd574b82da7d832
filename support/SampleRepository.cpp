// Writing the sample 6.1 repository (support/SampleRepository.h): its directories, its dumps,
// its histories and its working files.
#include "support/SampleRepository.h"

#include "support/DumpWriter.h"
#include "support/HistoryWriter.h"
#include "support/SampleFiles.h"
#include "support/SampleLayouts.h"
#include "support/SampleTables.h"
#include "support/SampleTreePaths.h"
#include "support/VersionStoreWriter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sample {

namespace {

constexpr mode_t kDirectoryMode = 0755;
constexpr char kDumpDir[] = "DBDUMP";
constexpr char kDumpExtension[] = ".tbl";
// The field a dump of another layout holds after a row's columns.
constexpr std::int32_t kSurplusField = 7;
constexpr char kTmp[] = "tmp";
// The extensions of a 6.1 edit history's two files.
constexpr char kHistoryExtension[] = ".e";
constexpr char kSourceExtension[] = ".s";
// The edit name of a stored version: "V" and the version's name, which the edit-history
// program keeps in lower case; the store's key.
constexpr char kEditNamePrefix[] = "v";
constexpr char kKeyPrefix[] = "V";
// The place of the first count in a history's header line "H first latest 0 offset", which
// the damaged variant spoils.
constexpr std::size_t kHeaderCountAt = 2;
constexpr char kDamagedCount[] = "first!";
// The header tag of a dump of another release.
constexpr char kForeignTag[] = "Vexlar-3.0/01";
// The one field of the short row that the damaged variant ends a dump with.
constexpr char kShortRowId[] = "short row";

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool isEmptyDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
    }
    ::closedir(dir);
    return empty;
}

// The directory, made with its parents when missing; refused when it is something else or
// holds anything.
bool prepareRoot(const std::string& path, std::string& error) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            error = path + ": exists and is not a directory";
            return false;
        }
        if (!isEmptyDirectory(path)) {
            error = path + ": the directory exists and is not empty";
            return false;
        }
        return true;
    }
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), kDirectoryMode) != 0 && errno != EEXIST) {
            error = systemError("cannot make", parent);
            return false;
        }
    }
    if (::mkdir(path.c_str(), kDirectoryMode) != 0 && errno != EEXIST) {
        error = systemError("cannot make", path);
        return false;
    }
    return true;
}

// Compares two paths as the conversion orders the files it deletes: byte by byte in upper
// case, the shorter first when one begins the other.
bool deletedBefore(const std::string& left, const std::string& right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) < std::toupper(static_cast<unsigned char>(b));
    });
}

// One history of the store and the versions it holds, in the order given.
struct History {
    std::string directory;
    std::string name;
    bool compressed;
    std::vector<const StoredVersion*> versions;
};

std::vector<History> historiesOf(const SampleFileStore& store) {
    std::vector<History> histories;
    for (const StoredVersion& version : store.versions) {
        auto found = std::find_if(histories.begin(), histories.end(), [&](const History& h) {
            return h.directory == version.historyDir && h.name == version.history && h.compressed == version.compressed;
        });
        if (found == histories.end()) {
            histories.push_back(History{version.historyDir, version.history, version.compressed, {}});
            found = histories.end() - 1;
        }
        found->versions.push_back(&version);
    }
    return histories;
}

class SampleWriter {
public:
    SampleWriter(std::string root, const SampleOptions& options, std::string& error)
        : root_(std::move(root)), options_(options), error_(error) {}

    bool write() {
        return makeDirectories() && writeDumps(kDumpDir, 0, corporateTables(), corporateRows(options_)) &&
               writeProjectDumps() && writeFileStore();
    }

    SampleManifest manifest;

private:
    std::string path(const std::string& relative) const { return joined(root_, relative); }

    bool makeDirectory(const std::string& relative) {
        if (::mkdir(path(relative).c_str(), kDirectoryMode) == 0) return true;
        error_ = systemError("cannot make", path(relative));
        return false;
    }

    bool writeFile(const std::string& relative, const std::string& bytes) {
        if (dumpwriter::writeBytes(path(relative), bytes)) return true;
        error_ = systemError("cannot write", path(relative));
        return false;
    }

    bool makeDirectories() {
        std::vector<std::string> directories = {kDumpDir, kBackup, kTmp};
        if (!options_.withoutProjects) {
            for (const std::string& object : {projectOneDir(), configDir(), phaseDir(), systemDir(), projectTwoDir()}) {
                directories.push_back(object);
                directories.push_back(joined(object, kBackup));
            }
            directories.push_back(joined(projectOneDir(), kDumpDir));
            directories.push_back(joined(projectTwoDir(), kDumpDir));
            directories.push_back(joined(systemDir(), kItems));
            directories.push_back(joined(joined(systemDir(), kItems), kBackup));
        }
        std::sort(directories.begin(), directories.end());
        for (const std::string& directory : directories) {
            if (!makeDirectory(directory)) return false;
        }
        return true;
    }

    bool writeProjectDumps() {
        if (options_.withoutProjects) return true;
        const TableRows own = projectOneOwnRows(options_);
        const CopiedRows copies(own, options_);
        const TableRows added = addedFileRows(options_);
        return writeDumps(joined(projectOneDir(), kDumpDir), kProjectOneTable, projectTables(), own, &copies, &added) &&
               writeDumps(joined(projectTwoDir(), kDumpDir), kProjectTwoTable, projectTables(),
                          projectTwoRows(options_));
    }

    // One dump per table: the header, then the table's rows, its copies and the rows after
    // them (when given). Each row is encoded and written as it comes.
    bool writeDumps(const std::string& directory, std::uint32_t tableId, const std::vector<std::string>& tables,
                    const TableRows& rows, const CopiedRows* copies = nullptr, const TableRows* after = nullptr) {
        for (const std::string& table : tables) {
            const std::string dump = table + std::to_string(tableId);
            const std::string file = joined(directory, dump + kDumpExtension);
            dumpwriter::DumpFileStream out(path(file), options_.foreignTagDump == dump ? kForeignTag : dumpwriter::kTag);
            bool surplus = dump == options_.surplusFieldDump;
            auto put = [&](const Row& row) {
                dumpwriter::DumpRecord record;
                if (!layoutOf(table)->encode(row, record, error_)) return false;
                if (surplus) record.integer(kSurplusField);
                surplus = false;
                out.record(record);
                return true;
            };
            auto putAll = [&](const TableRows& from) {
                const auto found = from.find(table);
                if (found == from.end()) return true;
                for (const Row& row : found->second) {
                    if (!put(row)) return false;
                }
                return true;
            };
            if (!putAll(rows)) return false;
            for (int n = 1; copies != nullptr && n <= copies->count(table); ++n) {
                if (!put(copies->copy(table, n))) return false;
            }
            if (after != nullptr && !putAll(*after)) return false;
            if (options_.shortRowDump == table + std::to_string(tableId)) out.record(shortRow());
            if (!out.close()) {
                error_ = systemError("cannot write", path(file));
                return false;
            }
            manifest.dumpFiles.push_back(path(file));
        }
        return true;
    }

    bool writeFileStore() {
        const SampleFileStore store = sampleFileStore(options_);
        for (const History& history : historiesOf(store)) {
            if (!(history.compressed ? writeCompressed(history) : writeEditHistory(history))) return false;
        }
        for (const StoredVersion& version : store.versions) {
            StoredVersion full = version;
            full.historyDir = path(version.historyDir);
            manifest.storedVersions.push_back(full);
        }
        for (const WorkingFile& file : store.workingFiles) {
            if (!writeFile(file.path, file.bytes)) return false;
            manifest.workingFiles.push_back(WorkingFile{path(file.path), file.bytes, file.converted});
        }
        std::sort(manifest.obsoleteFiles.begin(), manifest.obsoleteFiles.end(), deletedBefore);
        return true;
    }

    bool writeCompressed(const History& history) {
        versionstorewriter::CompressedHistory compressed;
        for (const StoredVersion* version : history.versions) compressed.version(kKeyPrefix + version->version, version->bytes);
        if (compressed.writeTo(path(history.directory), history.name)) return true;
        error_ = systemError("cannot write", path(joined(history.directory, history.name)));
        return false;
    }

    // The history as "-create" began it (an empty first edit), then one named edit per version.
    bool writeEditHistory(const History& history) {
        historywriter::EditHistory edits;
        edits.edit("");
        for (const StoredVersion* version : history.versions) edits.edit(version->bytes, kEditNamePrefix + version->version);
        std::string bytes = edits.historyBytes();
        if (options_.damagedSystemItems && isSystemItems(history)) bytes.replace(kHeaderCountAt, std::strlen(kDamagedCount), kDamagedCount);
        if (!edits.writeTo(path(history.directory), history.name, bytes)) {
            error_ = systemError("cannot write", path(joined(history.directory, history.name)));
            return false;
        }
        const std::string module = path(joined(history.directory, history.name));
        manifest.obsoleteFiles.push_back(module + kSourceExtension);
        manifest.obsoleteFiles.push_back(module + kHistoryExtension);
        return true;
    }

    // A row of one field, the identifier every layout begins with.
    static dumpwriter::DumpRecord shortRow() { return dumpwriter::DumpRecord().string(kShortRowId); }

    static bool isSystemItems(const History& history) {
        return history.directory == joined(joined(systemDir(), kItems), kBackup) && history.name == onDiskName(Object::System);
    }

    std::string root_;
    const SampleOptions& options_;
    std::string& error_;
};

// The directory text without trailing separators ("/" stays "/").
std::string withoutTrailingSlashes(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}

}  // namespace

bool writeSampleRepository(const std::string& directory, const SampleOptions& options, SampleManifest* manifest,
                           std::string& error) {
    const std::string root = withoutTrailingSlashes(directory);
    if (root.empty()) {
        error = "no directory given";
        return false;
    }
    if (!prepareRoot(root, error)) return false;
    SampleWriter writer(root, options, error);
    if (!writer.write()) return false;
    if (manifest != nullptr) *manifest = std::move(writer.manifest);
    return true;
}

}  // namespace sample
