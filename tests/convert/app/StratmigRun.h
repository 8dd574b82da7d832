// The program stratmig of this build run on a sample 6.1 repository (support/SampleRepository.h)
// in a temporary directory, beside the stand-in server (tests/support/ServicesProcess.h), into
// a new database made by the engine tools, and looked at from outside: the console streams,
// the database through the stock sqlite3 client, the converted histories through zlib, and the
// server definition through the stand-in's name server, which the test process reaches as a
// client of its own.
#pragma once

#include "support/SampleRepository.h"
#include "tests/repository/corporate/StandInOrb.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServicesProcess.h"
#include "tests/support/TempDir.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/OBID.h"
#include "orb/ServerRecord.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace stratmigtest {

namespace fs = std::filesystem;
using sample::SampleManifest;
using sample::SampleOptions;
using testsupport::ProgramResult;

constexpr char kPassword[] = "sample";
constexpr char kRepositoryName[] = "acme";
constexpr char kSuccessLine[] = "Convertion was succesfull, cleaning up ...";
// The empty lines the two banners put on standard output.
constexpr int kBannerEmptyLines = 4;
// How long a call of the program's ORB may wait for its reply.
constexpr char kOrbTimeout[] = "-ZQ_orb_timeout=20000";

// A program of the build's bin folder.
inline std::string builtProgram(const char* name) {
    return std::string(std::getenv("STRATMIG_BINARY_DIR")) + "/bin/" + name;
}
inline std::string stratmig() { return builtProgram("stratmig"); }
// The program built with the test seams (tests/convert/app/stratmig/StratmigSeams.cpp).
inline std::string stratmigSeamed() { return builtProgram("stratmig_seamed"); }
inline std::string dberase() { return builtProgram("dberase"); }

// A UDP port on 127.0.0.1 that nothing listens on (it was free a moment ago).
inline int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& each : linesOf(text)) {
        if (each == line) return true;
    }
    return false;
}

inline int emptyLines(const std::string& text) {
    int count = 0;
    for (const std::string& line : linesOf(text)) count += line.empty() ? 1 : 0;
    return count;
}

// The paths of the "removing file " lines, in their order.
inline std::vector<std::string> removedFiles(const std::string& errors) {
    const std::string prefix = "removing file ";
    std::vector<std::string> paths;
    for (const std::string& line : linesOf(errors)) {
        if (line.compare(0, prefix.size(), prefix) == 0) paths.push_back(line.substr(prefix.size()));
    }
    return paths;
}

// What the compressed history of a stored version holds under "V" + its name, read from the
// store's own format (a map file of "file|key" lines after the counter, a gzip file per
// version), or "<none>".
inline std::string storedBytes(const sample::StoredVersion& version) {
    const std::string history = version.historyDir + "/" + version.history;
    const std::string key = "V" + version.version;
    std::vector<std::string> map = linesOf(testsupport::TempDir::read(history + "/map"));
    for (std::size_t i = 1; i < map.size(); ++i) {
        const std::size_t bar = map[i].find('|');
        if (bar == std::string::npos || map[i].substr(bar + 1) != key) continue;
        const std::string path = history + "/" + map[i].substr(0, bar);
        if (fs::file_size(path) == 0) return "";
        gzFile file = gzopen(path.c_str(), "rb");
        if (file == nullptr) return "<none>";
        std::string bytes;
        char buffer[4096];
        for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
        gzclose(file);
        return bytes;
    }
    return "<none>";
}

// The corporate's "phases" working file of a written sample (it lies in the repository
// directory itself), which a complete run rewrites and puts in place; empty when none.
inline std::string corporatePhasesFile(const SampleManifest& manifest, const std::string& repository) {
    for (const sample::WorkingFile& file : manifest.workingFiles) {
        if (fs::path(file.path).parent_path() == fs::path(repository) && file.bytes != file.converted) return file.path;
    }
    return "";
}

class StratmigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(services.start()) << services.errors();
        ExceptionHandler::instance().clear();
        ASSERT_EQ(corporatetest::openStandInOrb(services, "stratmig_test"), 0) << stackText();
    }
    void TearDown() override {
        corporatetest::closeStandInOrb();
        ExceptionHandler::instance().clear();
        if (services.running()) {
            EXPECT_EQ(services.stop(), 0) << services.errors();
        }
    }

    static std::string stackText() {
        std::ostringstream text;
        ExceptionHandler::instance().printTo(text);
        return text.str();
    }

    std::string repository() const { return dir.file(kRepositoryName); }

    SampleManifest writeSample(const SampleOptions& options = SampleOptions()) {
        SampleManifest manifest;
        std::string error;
        EXPECT_TRUE(sample::writeSampleRepository(repository(), options, &manifest, error)) << error;
        return manifest;
    }

    // The program's arguments for repositoryDir and the database databaseName of the
    // temporary directory.
    std::vector<std::string> conversion(const std::string& databaseName, const std::string& repositoryDir) const {
        return {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d", dir.path(),
                "-P", kPassword, databaseName, repositoryDir};
    }
    // The program run on repositoryDir into the database databaseName.
    ProgramResult convert(const std::string& databaseName, const std::string& repositoryDir) {
        return testsupport::runProgram(conversion(databaseName, repositoryDir));
    }

    std::string databaseFile(const std::string& databaseName) const { return dir.file(databaseName + ".db"); }
    std::string sql(const std::string& databaseName, const std::string& statement) const {
        return testsupport::sqlite3Output(databaseFile(databaseName), statement);
    }
    int rows(const std::string& databaseName, const std::string& table) const {
        return std::atoi(sql(databaseName, "SELECT count(*) FROM " + table).c_str());
    }
    // The implementation id the identifier of the corporate row carries.
    implemId_t corporateImplemId(const std::string& databaseName) const {
        std::string text = sql(databaseName, "SELECT c_id FROM corporate0");
        if (!text.empty() && text.back() == '\n') text.pop_back();
        OBID id;
        return id.fromString(String(text.c_str())) == 0 ? id.implemId : 0;
    }

    // The definition the stand-in holds under the repository's name: false when it holds none.
    bool definition(ServerRecord& record) {
        const int mark = ExceptionHandler::instance().count();
        const bool found = nameServerHandle()->getServerByName(kRepositoryName, record) == 0;
        ExceptionHandler::instance().removeFrom(mark);
        return found;
    }

    // The exit reports with code that the stand-in logged.
    int exitReports(int code) const {
        const std::string report = "reported its exit with code " + std::to_string(code) + "\n";
        const std::string log = services.errors();
        int count = 0;
        for (std::size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) ++count;
        return count;
    }
    // Whether the stand-in logs count exit reports with code within kReportPatienceMs (the
    // report is a call without reply).
    bool awaitExitReports(int code, int count) const {
        for (int waited = 0; waited < kReportPatienceMs; waited += kReportPollMs) {
            if (exitReports(code) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kReportPollMs));
        }
        return exitReports(code) >= count;
    }

    static constexpr int kReportPatienceMs = 5000;
    static constexpr int kReportPollMs = 20;

    testsupport::TempDir dir;
    testsupport::ServicesProcess services;
};

// The command line of a definition ends with the database it was made or last changed for.
inline bool namesDatabase(const ServerRecord& record, const std::string& databaseName) {
    const std::string line = record.cmdln().chars();
    const std::string end = " " + databaseName;
    return line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
}

// The line a failed run ends its error stack with once it made databaseFile: ERROR 195140
// before the conversion was complete, 195141 after it, with the build's dberase.
inline std::string leftDatabaseLine(const std::string& databaseFile, bool complete) {
    const std::string eraser = dberase();
    const int number = complete ? 195141 : 195140;
    Message line(ERROR, number);
    line << String(databaseFile.c_str()) << String(eraser.c_str());
    return "ERROR [" + std::to_string(number) + "]: " + line.text().chars();
}

// The lines a run may end with on standard output, above the end banner.
inline const std::vector<std::string>& endMessages() {
    static const std::vector<std::string> messages = {"Repository not converted.",
                                                      "Error initializing project.",
                                                      "Error converting project tables.",
                                                      "Faild to adjust server definition.",
                                                      "Error disconnecting database.",
                                                      "Error opening ORB",
                                                      "Can't find usable WINSOCK.DLL"};
    return messages;
}

// Whether output ends with the end banner between its empty lines after one of the end
// messages, whichever.
inline bool endsWithEndMessage(const std::string& output) {
    for (const std::string& message : endMessages()) {
        const std::string end = "\n" + message + "\n\nStratmig V7.1.1-F finished\n\n";
        if (output.size() >= end.size() && output.compare(output.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

// Whether output ends with the end banner between its empty lines, after the line message when
// one is given; without one, after a line that is none of the end messages, so that a message
// printed where none belongs is seen.
inline bool endsWithEndBanner(const std::string& output, const std::string& message = "") {
    const std::string banner = "\n\nStratmig V7.1.1-F finished\n\n";
    const std::string end = (message.empty() ? "" : "\n" + message) + banner;
    if (output.size() < end.size() || output.compare(output.size() - end.size(), end.size(), end) != 0) return false;
    if (!message.empty()) return true;
    return !endsWithEndMessage(output);
}

}  // namespace stratmigtest
