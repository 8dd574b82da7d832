// Test support for the external file versions: the file version fixture with the external
// versions made by the files of classes 3 and 4, the working file's path and bytes, the
// stored update time, and the upload files this process left in the temporary directory.
#pragma once

#include "repository/core/HandleAccess.h"
#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include "base/TempFile.h"
#include "repository/files/ExternalFileVersion_proxy.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fileversiontest {

inline bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

inline void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The upload files of this process left in the temporary directory.
inline std::set<std::string> uploads() {
    const std::string directory = tempPathName("upl").dir().chars();
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "upl%08x_", static_cast<unsigned>(getpid()));
    std::set<std::string> found;
    for (const std::string& name : storetest::listing(directory)) {
        if (name.rfind(prefix, 0) == 0) found.insert(name);
    }
    return found;
}

class ExternalFileVersionTest : public FileVersionTest {
protected:
    void SetUp() override {
        FileVersionTest::SetUp();
        for (int fileClass : {File_proxy::kExternalText, File_proxy::kExternalBinary}) {
            File_proxy::setVersionMaker(fileClass, &ExternalFileVersion_proxy::make);
        }
    }

    // A new external version of file, made and created by the file in a committed transaction.
    ExternalFileVersion newExternal(const File& file, const Config& configuration = Config()) {
        const FileVersion made = newVersion(file, configuration.isNull() ? config : configuration);
        return handleAs<ExternalFileVersion>(made);
    }

    static std::string working(const ExternalFileVersion& version) { return version.get()->path().fullName(); }

    static FileVersion asFileVersion(const ExternalFileVersion& version) {
        return widened<FileVersion>(version);
    }

    std::string updateTime(const ExternalFileVersion& version) {
        return rows("c_updatetime", "filev3 WHERE c_id = '" + text(handleId(version)) + "'");
    }

    // Clears the stored update time, so that a new mark shows whatever the clock says.
    void clearUpdateTime(const ExternalFileVersion& version) {
        run("UPDATE filev3 SET c_updatetime = 0 WHERE c_id = '" + text(handleId(version)) + "'");
        run("COMMIT WORK");
        version.get()->unload();
    }

    int deactivated(const ExternalFileVersion& version) {
        return inTransaction([&] { return version.get()->deactivate(); });
    }
};

}  // namespace fileversiontest
