// Two conversions of two repositories by one user at the same time, each through
// scripts/with-services.sh on the same state file, as two terminals of one account run them
// with the default one. The first run's command waits until the second run has converted its
// repository beside the same stand-in and ended; then the first converts its own, which only
// succeeds when the second run's end left that stand-in serving. A rerun of the first
// repository through the script afterwards takes over the definition the first run left, so
// its identifiers keep their implementation id. HOME is an empty directory and stays empty;
// no stand-in is left running.
#include "tests/convert/app/StratmigRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_shared_services_test {

namespace {

using namespace stratmigtest;

constexpr auto kStartPatience = std::chrono::seconds(60);
constexpr auto kPollStep = std::chrono::milliseconds(50);

std::string withServicesScript() {
    return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/scripts/with-services.sh";
}

bool awaitFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

// Whether a process holds the lock of the state file, as a stand-in serving it does.
bool stateInUse(const std::string& statePath) {
    const int fd = ::open((statePath + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

class StratmigSharedServicesTest : public StratmigTest {
protected:
    void SetUp() override {
        StratmigTest::SetUp();
        fs::create_directory(home());
    }

    std::string home() const { return dir.file("home"); }
    std::string statePath() const { return dir.file("state/definitions"); }
    std::string repositoryOf(const std::string& name) const { return dir.file(name); }

    void writeRepository(const std::string& name) {
        std::string error;
        ASSERT_TRUE(sample::writeSampleRepository(repositoryOf(name), SampleOptions(), nullptr, error)) << error;
    }

    // The script running, in front of command, the program on repository name into database.
    std::vector<std::string> throughScript(const std::vector<std::string>& command, const std::string& database,
                                           const std::string& name) const {
        std::vector<std::string> arguments = {"/bin/bash", withServicesScript()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const std::vector<std::string> program = {stratmig(), kOrbTimeout, "-d", dir.path(),
                                                  "-P", kPassword, database, repositoryOf(name)};
        arguments.insert(arguments.end(), program.begin(), program.end());
        return arguments;
    }
    std::vector<std::string> environment() const {
        return {"HOME=" + home(), "ZQSERVICES=" + testsupport::ServicesProcess::program(),
                "ZQ_services_state=" + statePath()};
    }
    const std::vector<std::string> unset = {"HOME",          "ZQSERVICES",        "ZQ_services_state",
                                            "ZQ_SERVICES_STATE", "ZQ_brokerport", "ZQ_BROKERPORT"};
};

TEST_F(StratmigSharedServicesTest, TwoRunsOnTwoRepositoriesAtOnceBothConvertAndARerunKeepsItsDefinition) {
    writeRepository("one");
    writeRepository("two");
    const std::string started = dir.file("first started");
    const std::string go = dir.file("first may go on");
    // The first run's command: says it started, waits for the word, then runs the program.
    const std::vector<std::string> gate = {
        "/bin/bash", "-c", "touch \"$0\"; until [ -e \"$1\" ]; do sleep 0.05; done; shift; exec \"$@\"", started, go};
    testsupport::RunningProgram first(throughScript(gate, "one", "one"), environment(), unset);
    ASSERT_TRUE(awaitFile(started));

    const ProgramResult second = testsupport::runProgram(throughScript({}, "two", "two"), environment(), unset);
    EXPECT_EQ(second.status, 0) << second.output << second.errors;
    EXPECT_TRUE(stateInUse(statePath())) << "the second run's end stopped the stand-in the first one uses";

    std::ofstream(go).close();
    const ProgramResult firstResult = first.finish();
    EXPECT_EQ(firstResult.status, 0) << firstResult.output << firstResult.errors;
    EXPECT_FALSE(stateInUse(statePath())) << "a stand-in is left serving";

    const ProgramResult rerun = testsupport::runProgram(throughScript({}, "again", "one"), environment(), unset);
    EXPECT_EQ(rerun.status, 0) << rerun.output << rerun.errors;
    const implemId_t one = corporateImplemId("one");
    EXPECT_NE(one, 0u);
    EXPECT_NE(corporateImplemId("two"), 0u);
    EXPECT_NE(corporateImplemId("two"), one);
    EXPECT_EQ(corporateImplemId("again"), one);

    EXPECT_TRUE(fs::is_empty(home()));
    EXPECT_FALSE(stateInUse(statePath()));
}

}  // namespace

}  // namespace stratmig_shared_services_test
