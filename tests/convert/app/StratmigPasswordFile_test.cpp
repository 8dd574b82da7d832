// The new database's password given where other local users cannot read it
// (tests/convert/app/StratmigRun.h runs the program): "--password-file FILE" takes the file's
// first line without its line end, "--password-file -" that of standard input (no terminal
// needed); a file others may read or write, an unusable line and a second channel are refused
// before anything is made. A password given with -P (or scrambled with -p) is overwritten in
// the process's command line as soon as the options are parsed: a run paused in the middle
// shows it neither in /proc/<pid>/cmdline nor in what the stand-in keeps of the run, and the
// ORB's saved copy of the arguments shows neither, nor one given after the names. Names after
// "--" stay names.
//
// The paused run writes standard error into a pipe of one page that the test stops reading at
// a line: it cannot write more than a page beyond it, and a run with many 6.1 files to delete
// at its end has far more to write, so it waits there, alive, until the test reads on.
#include "tests/convert/app/StratmigRun.h"
#include "tests/support/TerminalProgram.h"

#include "base/Scrambler.h"
#include "platform/esql/esql.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_password_file_test {

namespace {

using namespace stratmigtest;

constexpr char kSecret[] = "Filed-Secret-73";
// The bytes of a pipe that the paused run writes into.
constexpr int kPipeBytes = 4096;
// Enough 6.1 files deleted at the end that their lines fill the pipe many times over.
constexpr int kExtraVersions = 600;
constexpr char kPauseLine[] = "Converting projects ...";
// The lines under which a command-line error ends.
constexpr char kInvalidCommandLine[] = "ERROR [011042]: Invalid command line of stratmig.";
constexpr char kHelpHint[] = "Try 'stratmig --help' for the usage and the options.";

// Whether the database file accepts password for its user DBA, through the engine's client.
bool accepts(const std::string& file, const std::string& password) {
    SQLCA ca;
    db_init(&ca);
    const std::string connect = "UID=\"DBA\";PWD=\"" + password + "\";ENG=x;START=engine ;AutoStop=yes;DBN=x;DBF=\"" +
                                file + "\"";
    const bool connected = db_string_connect(&ca, connect.c_str()) != 0;
    if (connected) dbpp_rollback(&ca, 1);
    db_fini(&ca);
    return connected;
}

// The program with standard input from the file input (a shell only redirects it).
std::vector<std::string> withInput(const std::string& input, const std::vector<std::string>& arguments) {
    std::vector<std::string> line = {"/bin/sh", "-c", "exec \"$@\" < \"$0\"", input};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

struct PausedRun {
    bool sawLine = false;
    int status = -1;
    std::string errors;
};

// Runs arguments with standard error into a one-page pipe, reads it up to line, calls atLine
// with the process id while the program waits, and reads on to its end.
PausedRun runPausedAt(const std::vector<std::string>& arguments, const std::string& line, const std::string& output,
                      const std::function<void(pid_t)>& atLine) {
    PausedRun run;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return run;
    ::fcntl(ends[0], F_SETPIPE_SZ, kPipeBytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return run;
    }
    // Byte by byte up to the line, so that nothing beyond it is taken out of the pipe.
    for (char byte = 0; !run.sawLine && ::read(ends[0], &byte, 1) == 1;) {
        run.errors += byte;
        const std::string end = line + "\n";
        run.sawLine = run.errors.size() >= end.size() && run.errors.compare(run.errors.size() - end.size(), end.size(), end) == 0;
    }
    if (run.sawLine) atLine(child);
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) run.errors.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// The arguments of process pid as /proc shows them to every local user, each followed by its
// zero byte.
std::string commandLineOf(pid_t pid) {
    return testsupport::TempDir::read("/proc/" + std::to_string(pid) + "/cmdline");
}

class StratmigPasswordFileTest : public StratmigTest {
protected:
    // The conversion into databaseName with the password file file.
    std::vector<std::string> withPasswordFile(const std::string& databaseName, const std::string& file) const {
        return {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d", dir.path(), "--password-file", file,
                databaseName, repository()};
    }
    std::string passwordFile(const std::string& name, const std::string& bytes, mode_t mode) {
        const std::string path = dir.write(name, bytes);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
};

// The file's first line without its CR LF, and standard input's without its LF, become the
// password; the rest of the file is not part of it.
TEST_F(StratmigPasswordFileTest, TheFirstLineOfTheFileOrOfStandardInputIsThePassword) {
    writeSample();
    const std::string file = passwordFile("secret", std::string(kSecret) + "\r\nsecond line\n", 0600);
    const ProgramResult fromFile = testsupport::runProgram(withPasswordFile("filed", file));
    ASSERT_EQ(fromFile.status, 0) << fromFile.output << fromFile.errors;
    EXPECT_TRUE(hasLine(fromFile.errors, kSuccessLine)) << fromFile.errors;
    EXPECT_TRUE(accepts(databaseFile("filed"), kSecret));
    EXPECT_FALSE(accepts(databaseFile("filed"), std::string(kSecret) + "\r"));

    fs::remove_all(repository());
    writeSample();
    const std::string input = passwordFile("input", std::string(kSecret) + "\n", 0644);
    const ProgramResult fromInput = testsupport::runProgram(withInput(input, withPasswordFile("piped", "-")));
    ASSERT_EQ(fromInput.status, 0) << fromInput.output << fromInput.errors;
    EXPECT_TRUE(accepts(databaseFile("piped"), kSecret));
    for (const ProgramResult* run : {&fromFile, &fromInput}) {
        EXPECT_EQ(run->output.find(kSecret), std::string::npos) << run->output;
        EXPECT_EQ(run->errors.find(kSecret), std::string::npos) << run->errors;
    }
}

struct Refusal {
    const char* name;
    std::string bytes;       // the password file's
    mode_t mode;
    std::vector<std::string> before;  // words before "--password-file FILE"
    std::string line;        // a line of the error stack; "FILE" stands for the file's path
};

// Each refusal ends the run with status 1 before anything is made: no database, no server
// definition; the file's own bytes are named nowhere.
TEST_F(StratmigPasswordFileTest, AFileOthersMayReadAnUnusableLineOrASecondChannelIsRefused) {
    writeSample();
    const std::string open = "has mode %s: users other than its owner may read or write it. Make it readable by its "
                             "owner only (chmod 600 'FILE'), then run again.";
    const auto openTo = [&open](const char* mode) {
        std::string text = "ERROR [195130]: The password file 'FILE' " + open;
        text.replace(text.find("%s"), 2, mode);
        return text;
    };
    const std::vector<Refusal> cases = {
        {"readable by all", "Filed-1\n", 0644, {}, openTo("0644")},
        {"readable by the group", "Filed-2\n", 0640, {}, openTo("0640")},
        {"writable by others", "Filed-3\n", 0602, {}, openTo("0602")},
        {"an empty first line", "\nFiled-4\n", 0600, {}, "ERROR [110071]: The password of a new database must not be empty."},
        {"a line too long", std::string(128, 'x') + "\n", 0600, {},
         "ERROR [195132]: The first line of the password file 'FILE' is longer than 127 characters, the longest "
         "password a new database takes."},
        {"a character the scrambled form cannot carry", "Filed\t5\n", 0600, {},
         "ERROR [195137]: The first line of the password file 'FILE' holds a character other than the printable "
         "ASCII ones (blank to '~'), which the password's scrambled form cannot carry."},
        {"together with -P", "Filed-6\n", 0600, {"-P", "other"},
         "ERROR [195133]: The password is given twice, with --password-file and with -P: give it one way only."},
        {"together with -p", "Filed-7\n", 0600, {"-p", std::string(scramble("other").chars())},
         "ERROR [195133]: The password is given twice, with --password-file and with -p: give it one way only."},
        {"given twice", "Filed-8\n", 0600, {"--password-file", "elsewhere"},
         "ERROR [195133]: The password is given twice, with --password-file and with --password-file: give it one "
         "way only."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = passwordFile("password", c.bytes, c.mode);
        std::vector<std::string> arguments = withPasswordFile("refused", file);
        arguments.insert(arguments.begin() + 3, c.before.begin(), c.before.end());
        const ProgramResult run = testsupport::runProgram(arguments);
        EXPECT_EQ(run.status, 1) << run.errors;
        std::string line = c.line;
        for (std::size_t at = line.find("FILE"); at != std::string::npos; at = line.find("FILE")) line.replace(at, 4, file);
        EXPECT_TRUE(hasLine(run.errors, line)) << run.errors;
        // A second channel is a mistake of the command line; the other refusals are the file's
        // alone: nothing else is told, the run goes no further.
        std::vector<std::string> lines = {line};
        if (line.rfind("ERROR [195133]", 0) == 0) lines.insert(lines.end(), {kInvalidCommandLine, kHelpHint});
        EXPECT_EQ(linesOf(run.errors), lines);
        const std::string firstLine = c.bytes.substr(0, c.bytes.find('\n'));
        if (!firstLine.empty()) {
            EXPECT_EQ(run.errors.find(firstLine), std::string::npos) << run.errors;
        }
        EXPECT_FALSE(fs::exists(databaseFile("refused")));
        ServerRecord record;
        EXPECT_FALSE(definition(record));
        EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
    }
    // Without a value, and from standard input on no file at all.
    std::vector<std::string> unnamed = {stratmig(), services.brokerPortArgument(), "-d", dir.path(), "refused",
                                        repository(), "--password-file"};
    const ProgramResult noValue = testsupport::runProgram(unnamed);
    EXPECT_EQ(noValue.status, 1);
    EXPECT_TRUE(hasLine(noValue.errors, "ERROR [195134]: --password-file needs a value: the file whose first line is "
                                        "the password, or - to read it from standard input."))
        << noValue.errors;
    EXPECT_EQ(linesOf(noValue.errors).back(), kHelpHint);
    EXPECT_EQ(linesOf(noValue.errors).size(), 3u) << noValue.errors;
    EXPECT_TRUE(hasLine(noValue.errors, kInvalidCommandLine)) << noValue.errors;
    const ProgramResult missing = testsupport::runProgram(withPasswordFile("refused", dir.file("nothing")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(hasLine(missing.errors, "ERROR [195131]: The password file '" + dir.file("nothing") +
                                            "' cannot be read (No such file or directory)."))
        << missing.errors;
    EXPECT_EQ(linesOf(missing.errors).size(), 1u) << missing.errors;
    const ProgramResult special = testsupport::runProgram(withPasswordFile("refused", "/dev/null"));
    EXPECT_TRUE(hasLine(special.errors, "ERROR [195139]: The password file '/dev/null' is not a regular file: give a "
                                        "file whose first line is the password."))
        << special.errors;
    EXPECT_FALSE(fs::exists(databaseFile("refused")));
}

// On a terminal, "-" is refused rather than read where the typed password would show.
TEST_F(StratmigPasswordFileTest, StandardInputOnATerminalIsRefused) {
    writeSample();
    testsupport::TerminalProgram run(withPasswordFile("typed", "-"), testsupport::TerminalProgram::kInputAndOutput);
    ASSERT_TRUE(run.started());
    const testsupport::TerminalProgram::Result result = run.finish();
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(hasLine(result.errors,
                        "ERROR [195138]: --password-file - reads the password from standard input, which is a "
                        "terminal here, where it would show as it is typed: leave out --password-file to be asked "
                        "for it without echo."))
        << result.errors;
    EXPECT_EQ(result.terminal.find("Password"), std::string::npos) << result.terminal;
    EXPECT_FALSE(fs::exists(databaseFile("typed")));
}

// Without a terminal and without --password-file, the refusal names the file.
TEST_F(StratmigPasswordFileTest, WithoutATerminalTheRefusalNamesThePasswordFile) {
    writeSample();
    const ProgramResult run = testsupport::runProgram(
        {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d", dir.path(), "unasked", repository()});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = linesOf(run.errors);
    const auto at = std::find(lines.begin(), lines.end(),
                              "ERROR [110070]: A password is needed and there is no terminal to ask for it on: give it "
                              "with -P <password>, or scrambled with -p <scrambled password>.");
    ASSERT_NE(at, lines.end()) << run.errors;
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "Without a terminal, give the password in a file that only you can read, with "
                         "--password-file FILE, or on standard input with --password-file -.");
    // A refused password is no refused target: the run ends without "Repository not converted.".
    EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
}

// Paused after the server definition, the run's command line shows neither password, and
// what the stand-in keeps of the run (its log, its state file with the server definition,
// whose database server command line carries a scrambled password of its own) holds neither.
TEST_F(StratmigPasswordFileTest, ThePasswordsOfTheCommandLineAreHiddenOnceTheOptionsAreParsed) {
    SampleOptions options;
    options.extraDeactivatedVersions = kExtraVersions;
    writeSample(options);
    const std::string plain = "Plain-Secret-41";
    const std::string crypted = scramble("Crypted-Secret-42").chars();
    const std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d", dir.path(),
                                                "-p", crypted, "-P", plain, "hidden", repository()};
    std::string shown;
    std::string kept;
    const PausedRun run = runPausedAt(arguments, kPauseLine, dir.file("output"), [&](pid_t pid) {
        shown = commandLineOf(pid);
        ServerRecord record;
        if (definition(record)) kept = record.cmdln().chars();
        kept += "\n" + testsupport::TempDir::read(services.statePath()) + "\n" + services.errors();
    });
    ASSERT_TRUE(run.sawLine) << run.errors;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(accepts(databaseFile("hidden"), plain));
    EXPECT_NE(shown.find(std::string("\0-p\0", 4) + std::string(crypted.size(), '*') + std::string("\0-P\0", 4) +
                         std::string(plain.size(), '*') + std::string("\0hidden\0", 8)),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find(plain), std::string::npos) << shown;
    EXPECT_EQ(shown.find(crypted), std::string::npos) << shown;
    EXPECT_NE(kept.find(" hidden"), std::string::npos) << "no definition of the run: " << kept;
    EXPECT_EQ(kept.find(plain), std::string::npos) << kept;
    EXPECT_EQ(kept.find(crypted), std::string::npos) << kept;
}

// The ORB's saved copy of the arguments, which the services are sent, and the process's command
// line show neither password once the options are parsed, whether or not the command line
// parses: here at the end of a run that a missing repository ends after the parse, and of runs
// whose command line the parse refuses, passwords given after the names among them.
TEST_F(StratmigPasswordFileTest, TheORBsSavedArgumentsHideThePasswordsToo) {
    const std::string plain = "Plain-Secret-43";
    const std::string crypted = scramble("Crypted-Secret-44").chars();
    const std::string late = "Late-Secret-45";
    const std::string lateCrypted = scramble("Late-Crypted-46").chars();
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> after;  // words after the names, each password with its option
    };
    const std::vector<Case> cases = {
        {"a repository that is missing", {"saved", dir.file("missing")}, {}},
        {"a word too many", {"saved", dir.file("missing"), "extra"}, {}},
        {"one name only", {"saved"}, {}},
        // The parser reads no option after the names: the command line is refused, and the
        // passwords given there are hidden all the same.
        {"password options after the names", {"saved", dir.file("missing")}, {"-P", late, "-p", lateCrypted}},
        // After "--" every word is a name, "-P" too: the word after it is no password and stays.
        {"a name \"-P\" after the end of the options", {"--", "saved", "-P", dir.file("missing")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {stratmigSeamed(), services.brokerPortArgument(), kOrbTimeout, "-d",
                                              dir.path(), "-p", crypted, "-P", plain};
        arguments.insert(arguments.end(), c.names.begin(), c.names.end());
        arguments.insert(arguments.end(), c.after.begin(), c.after.end());
        const ProgramResult run = testsupport::runProgram(arguments, {"STRATMIG_SEAM_SAVED_ARGUMENTS=1"});
        EXPECT_EQ(run.status, 1) << run.errors;
        std::string hidden = " -p " + std::string(crypted.size(), '*') + " -P " + std::string(plain.size(), '*');
        for (const std::string& name : c.names) hidden += " " + name;
        if (!c.after.empty()) {
            hidden += " -P " + std::string(late.size(), '*') + " -p " + std::string(lateCrypted.size(), '*');
        }
        EXPECT_EQ(run.errors.find(late), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(lateCrypted), std::string::npos) << run.errors;
        // The saved copy, and the command line that other users read.
        for (const char* said : {"stratmig seams: saved arguments: ", "stratmig seams: command line: "}) {
            const std::size_t at = run.errors.find(said);
            ASSERT_NE(at, std::string::npos) << said << "\n" << run.errors;
            const std::string line = run.errors.substr(at, run.errors.find('\n', at) - at);
            EXPECT_NE((line + "\n").find(hidden + "\n"), std::string::npos) << line;
        }
        EXPECT_EQ(run.errors.find(plain), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(crypted), std::string::npos) << run.errors;
    }
}

// The names after "--" stay where they are when --password-file is taken out before it.
TEST_F(StratmigPasswordFileTest, TheNamesAfterTheEndOfTheOptionsStay) {
    writeSample();
    const std::string file = passwordFile("secret", std::string(kSecret) + "\n", 0600);
    const ProgramResult run = testsupport::runProgram({stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d",
                                                       dir.path(), "--password-file", file, "--", "ended",
                                                       repository()});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(accepts(databaseFile("ended"), kSecret));
}

// After "--" even the option's own word is a name: the database "--password-file".
TEST_F(StratmigPasswordFileTest, AfterTheEndOfTheOptionsTheOptionsWordIsAName) {
    writeSample();
    const std::string file = passwordFile("secret", std::string(kSecret) + "\n", 0600);
    const ProgramResult run = testsupport::runProgram({stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d",
                                                       dir.path(), "--password-file", file, "--", "--password-file",
                                                       repository()});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(accepts(databaseFile("--password-file"), kSecret));
}

}  // namespace

}  // namespace stratmig_password_file_test
