// stratmig: upgrades one repository of release 6.1 to release 7.1.
//   stratmig [-s server] [-h host] [-d directory] [-p crypted | -P plain | --password-file FILE]
//            databaseName repositoryDir
//   stratmig --help | --version
// It checks first what its command line names (convert/app/RunTargets.h), locks the repository
// directory against a second run (convert/app/RepositoryLock.h), checks that it may write the
// folders it writes into and that the broker answers (convert/app/BrokerCheck.h), and only then
// asks for the new database's password. It defines the repository's database server with the
// name server under the repository directory's own name (the implementation id every restored
// identifier carries), creates the new database, restores and converts the corporate tables,
// every project's tables and the final corporate tables from the dump files under
// repositoryDir, settles the server definition, disconnects the database, puts the rewritten
// 6.1 files in place and deletes the 6.1 files the conversion replaced. Until then the 6.1 tree is as it
// was: a failed run's exit deletes the rewritten files that wait beside their originals
// (convert/app/WaitingFiles.h).
// Settings on the command line (+ZQ_name=value, -ZQ_name=value) are taken by the ORB first.
//
// Every end goes through exitProgram: the error stack on the log stream (standard error), the
// message of the end and the end banner on standard output, status 0 only after a complete
// run. A run that fails after the database was made leaves it as far as it was filled: a new
// run takes a new database name (or the database is erased first). Besides the numbered
// messages, the lines on the console are fixed texts that scripts watching a run may match;
// their spelling is kept as the tool family has always printed it.
//
// Every file of the tree is read only when it is a regular file (base/FileForReading.h): any
// other kind ends the run with ERROR 195090 naming it, never a wait on it. Memory that runs out
// (std::bad_alloc) ends the run through exitProgram with ERROR 195092.
//
// SIGINT, SIGTERM and SIGHUP are only recorded (convert/app/RunSignals.h); the run ends through
// exitProgram at its next safe point (convert/SafePoint.h), or at once while it waits for a
// peer's reply, and the process then ends by the signal itself. A cache lock that the lock
// manager refuses or loses ends the run at once (convert/app/RunLockClient.h).
#include "base/Banner.h"
#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "base/PathName.h"
#include "base/String.h"
#include "convert/ConversionTotals.h"
#include "convert/SafePoint.h"
#include "convert/app/ConversionServer.h"
#include "convert/app/BrokerCheck.h"
#include "convert/app/CorporateTablePasses.h"
#include "convert/app/DamagedRows.h"
#include "convert/app/DatabaseRestore.h"
#include "convert/app/LeftDatabase.h"
#include "convert/app/OldFiles.h"
#include "convert/app/OverriddenSettings.h"
#include "convert/app/ProjectListCheck.h"
#include "convert/app/RepositoryLock.h"
#include "convert/app/RepositoryPath.h"
#include "convert/app/RepositoryTree.h"
#include "convert/app/RunLockClient.h"
#include "convert/app/RunSignals.h"
#include "convert/app/RunTargets.h"
#include "convert/app/StratmigOptions.h"
#include "convert/app/WaitingFiles.h"
#include "database/Database.h"
#include "database/SSADbHandler.h"
#include "message/Messages120.h"
#include "message/Messages195.h"
#include "orb/BOA.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_open.h"
#include "orb/WSA.h"
#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/Registration.h"
#include "repository/core/RepositoryClient.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/project/Project_proxy.h"
#include "services/Broker.h"
#include "services/Broker_proxy.h"
#include "services/LockCallBack.h"
#include "services/StubServiceSeam.h"

#include <cstdlib>
#include <iostream>
#include <new>

namespace {

constexpr char kProgramName[] = "stratmig";
// The end of a run whose repository was not converted: after a refused target, and when the
// corporate cannot be restored or its project list is wrong. Scripts may match it.
constexpr char kNotConverted[] = "Repository not converted.";
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// The existing-database flag of the restore steps: this program always makes a new database.
constexpr int kNewDatabase = 0;

// The socket layer's start-up, held for the whole run.
WSA theWSA;

ExceptionHandler& errors() { return ExceptionHandler::instance(); }

// A banner between empty lines on standard output.
void printBanner(const String& banner) {
    std::cout << "\n" << banner << "\n" << std::endl;
}

// Ends the process with code: the lock call-back undone, the exit told to the broker (when
// the ORB bound one), the error stack printed on the log stream (not cleared), message (when
// given) and the end banner on standard output.
// Both calls fail quietly: with the services gone (the reason of many a failed run) their
// messages would only bury the ones that tell why the run ended. After a stop taken while a
// peer did not answer, neither is made: the services would not answer them either.
// A stop signal recorded before any end, or during those calls, is named on the stack,
// whichever way the run ends; a failure once the database exists ends the stack with the line
// that names the file and its dberase (convert/app/LeftDatabase.h).
[[noreturn]] void exitProgram(int code, const char* message) {
    RunSignals::beginExit();
    const String databaseFile = LeftDatabase::file();
    const bool databaseMade = LeftDatabase::made();
    static_cast<void>(RunSignals::pushStop(databaseFile, databaseMade));
    const int before = errors().count();
    if (!RunSignals::stoppedWhileWaiting()) {
        static_cast<void>(LockCallBack::uninstall());
        const Broker broker = Broker::narrow(ORB_admin::instance()->broker());
        if (!broker.isNull()) broker->reportServerExit(code);
    }
    errors().removeFrom(before);
    static_cast<void>(RunSignals::pushStop(databaseFile, databaseMade));
    LeftDatabase::nameAtExit(code != kSuccess, RunSignals::converted());
    errors().print();
    if (message != nullptr) std::cout << message << std::endl;
    printBanner(endBanner(kProgramName));
    std::cerr.flush();
    // A process ended by its signal runs no destructor: the waiting files go here.
    if (RunSignals::pending() != 0) waitingFiles().discardAll();
    RunSignals::endProcess(code);
}

// The end of a run that cannot go on: its cache lock the lock manager refused or lost, or a
// row it restored names no object where one is required.
[[noreturn]] void endAtOnce() {
    exitProgram(kFailure, nullptr);
}

// The safe point of this program: a recorded stop signal ends the run.
void stopIfSignalled() {
    if (RunSignals::pending() != 0) exitProgram(kFailure, nullptr);
}

// Without a broker, the line that says what to start (120096) is the first one printed: the
// stack prints newest first, and the ORB's lines below it say which call failed.
void noBrokerFirst() {
    for (int at = errors().count() - 1; at >= 0; --at) {
        if (errors().at(at).number() != kMessageNoBroker) continue;
        errors().add(errors().at(at));
        errors().removeAt(at);
        return;
    }
}

// Sets the error stack's mark to its size and answers it. The driver keeps its own copy: the
// layers below move the stack's mark for their own checks.
int markStack() {
    errors().setMark(errors().count());
    return errors().mark();
}

// Ends the run with status 1 when the error stack holds more messages than mark.
void checkStack(int mark) {
    if (errors().count() > mark) exitProgram(kFailure, nullptr);
}

// Converts every project of corporate, in its list's order, once every row of the project
// table is among them; any message left on the stack since mark ends the run after the
// project.
void convertProjects(const Corporate& corporate, const String& repositoryDir, int mark) {
    ORB_Sequence<Project> projects = corporate->projects();
    std::cerr << "Converting projects ..." << std::endl;
    if (checkProjectList(projects) != 0) exitProgram(kFailure, kNotConverted);
    for (int index = 0; index < projects.length; ++index) {
        std::cout << std::endl;
        const Project project = *projects.at(index, 1);
        if (project.isNull()) exitProgram(kFailure, "Error initializing project.");
        std::cerr << "Converting project '" << project->name() << "'" << std::endl;
        if (convertProject(repositoryDir, project, kNewDatabase) == -1) {
            exitProgram(kFailure, "Error converting project tables.");
        }
        checkStack(mark);
        safePoint();
    }
}

}  // namespace

int main(int argc, char** argv) try {
    StratmigOptions options(theDatabase(), argc, argv);
    if (options.answerRequest()) return kSuccess;
    RunSignals::install();
    LeftDatabase::watchImmediateEnds();
    FileForReading::reportRefusalsWith(kMessageNotRegularFile);
    setSafePointAction(&stopIfSignalled);
    printBanner(startBanner(kProgramName));
    if (theWSA.start() != 0) exitProgram(kFailure, "Can't find usable WINSOCK.DLL");
    services_setUp();
    repository_registerClasses();
    FSActionLogFile::setUp();
    if (ORB_open(argc, argv) != 0) exitProgram(kFailure, "Error opening ORB");
    OverriddenSettings::warn();
    const RunLockClient lockClient(&endAtOnce);
    const DamagedRows damagedRows(&endAtOnce);

    // Everything that needs no password is checked before it is asked for.
    if (options.parse() != 0) exitProgram(kFailure, nullptr);
    if (checkRepositoryPath(options.repositoryDir()) != 0) exitProgram(kFailure, nullptr);
    // A directory written with trailing separators (as shell completion writes it) is the
    // same directory; its own name names the server.
    const String repositoryDir = withoutTrailingSeparators(options.repositoryDir());
    if (options.checkTargets(repositoryDir) != 0) exitProgram(kFailure, kNotConverted);
    // Held to the end of the process: a second run on the directory ends here.
    RepositoryLock lock;
    if (lock.acquire(repositoryDir) != 0) exitProgram(kFailure, nullptr);
    // A folder the run could not write, or no broker, would end the run only after the password.
    if (RunTargets::checkFolders(theDatabase(), repositoryDir) != 0) exitProgram(kFailure, kNotConverted);
    if (checkBroker() != 0) {
        noBrokerFirst();
        exitProgram(kFailure, nullptr);
    }
    // Nothing is written outside the directory (convert/app/RepositoryTree.h): it is opened
    // once, here, and every folder the run writes in is reached from it.
    RepositoryTree::setRoot(repositoryDir);
    if (RepositoryTree::openRoot() != 0) exitProgram(kFailure, nullptr);
    if (options.askPassword() != 0) exitProgram(kFailure, nullptr);

    BOA::pushContext(new RepositoryClient());
    const String serverName = ConversionServer::nameOf(repositoryDir);
    markStack();
    ConversionServer server;
    if (server.define(serverName) != 0) {
        noBrokerFirst();
        exitProgram(kFailure, nullptr);
    }

    const Corporate corporate = restoreCorporate(repositoryDir, kNewDatabase);
    if (corporate.isNull()) {
        server.cancel();
        exitProgram(kFailure, kNotConverted);
    }
    LeftDatabase::setRestored();
    const int mark = markStack();
    server.acknowledge();
    checkStack(mark);

    convertProjects(corporate, repositoryDir, mark);
    if (finishCorporateTables(dumpDirectoryOf(repositoryDir)) == -1) exitProgram(kFailure, nullptr);
    // The final pass's readers may leave what failed on the stack without failing the pass.
    checkStack(mark);

    if (server.share() == -1) exitProgram(kFailure, "Faild to adjust server definition.");
    if (SSADbHandler::of(theDatabase())->disconnect() == -1) exitProgram(kFailure, "Error disconnecting database.");
    // Everything the run wrote into the tree is on disk before the first 6.1 file goes.
    if (RepositoryTree::syncWritten() != 0) exitProgram(kFailure, nullptr);
    std::cerr << "Convertion was succesfull, cleaning up ..." << std::endl;
    RunSignals::setConverted();
    if (waitingFiles().placeAll() != 0) exitProgram(kFailure, nullptr);
    obsoleteFiles().removeAll();
    std::cerr << ConversionTotals::summary() << std::endl;
    exitProgram(kSuccess, nullptr);
} catch (const std::bad_alloc&) {
    // The frames in between are unwound, their scopes ended; the end is any failed run's.
    errors().add(ERROR, kMessageMemoryRanOut);
    exitProgram(kFailure, nullptr);
}
