// ServicesProcess: the stand-in server zqservices of this build as a real process for one test:
// started with broker port 0 (any free port) and a state file in a temporary directory of its
// own, its ready line awaited for a bounded time, its ports read from that line, and stopped
// with SIGTERM (its exit status waited for, also bounded). Its standard error goes to a file
// the test can read (errors()). A child still running when the object goes is killed.
#pragma once

#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

namespace testsupport {

class ServicesProcess {
public:
    // How long start waits for the ready line and stop for the exit.
    static constexpr int kReadyTimeoutMs = 10000;
    static constexpr int kExitTimeoutMs = 10000;

    ServicesProcess();
    ~ServicesProcess();
    ServicesProcess(const ServicesProcess&) = delete;
    ServicesProcess& operator=(const ServicesProcess&) = delete;

    // The program of this build (STRATMIG_BINARY_DIR/bin/zqservices).
    static std::string program();
    // The state file the next start uses (default: "definitions" in the object's directory).
    void setStatePath(const std::string& path) { statePath_ = path; }
    const std::string& statePath() const { return statePath_; }

    // Starts the program with -ZQ_brokerport=0, -ZQ_services_state and the extra arguments
    // (a later setting overrides an earlier one), and waits at most kReadyTimeoutMs for its
    // ready line: true once it came (the ports are read); false when the program ended first
    // (its status in exitStatus()), printed something else or stayed silent (it is killed),
    // with what it printed in output() and errors().
    bool start(const std::vector<std::string>& extra = {});
    // SIGTERM (or signalNumber), then its exit status (waited for at most kExitTimeoutMs; -1
    // when it did not end in time, and it is killed). -1 when nothing runs.
    int stop(int signalNumber = SIGTERM);
    // The exit status of a program that ends by itself, waited for at most ms; -1 when it has
    // not ended by then (it keeps running). Once it ended, exitStatus().
    int waitForExit(int ms);
    // The status the program ended with (128 + signal when killed by one), -1 while it runs,
    // was never started or did not end in time.
    int exitStatus() const { return exitStatus_; }
    // A started program, before its exit was collected.
    bool running() const { return pid_ > 0; }
    // Its process id while running, else -1.
    pid_t pid() const { return pid_; }

    unsigned short brokerPort() const { return brokerPort_; }
    unsigned short nameServerPort() const { return nameServerPort_; }
    unsigned short lockManagerPort() const { return lockManagerPort_; }
    // "-ZQ_brokerport=<broker port>", the command-line setting (ORB_open) that points an ORB at
    // this broker.
    std::string brokerPortArgument() const;

    // What the program wrote on standard output (up to the ready line) and standard error.
    const std::string& output() const { return output_; }
    std::string errors() const;

private:
    // Collects the exit status within ms: the status (128 + signal for a killed program), or
    // -1 when it is still running.
    int reap(int ms);
    void kill();
    void closeOutput();
    bool parseReadyLine(const std::string& line);

    TempDir directory_;
    std::string statePath_;
    std::string errorPath_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    int outputFd_ = -1;
    std::string output_;
    unsigned short brokerPort_ = 0;
    unsigned short nameServerPort_ = 0;
    unsigned short lockManagerPort_ = 0;
};

}  // namespace testsupport
