// ToolOptions: the declarative command-line parser of the console tools.
//
// A tool declares its options (a name, a target variable, flag bits and a description) and
// its positional arguments (a name and a target, required ones first), then calls parse().
// parse() answers a help request ("?" or "-help", "??" or "-exthelp" as the only argument)
// with the usage text, recognises the options in front of the positional arguments
// (switch groups such as "-abc", "--" ending the options), checks the counts and the
// required options, converts and stores every value into its target, and reports each
// failure as numbered messages on the error stack (ERROR 11042 naming the program first).
//
//     ToolOptions options(argc, argv);
//     options.addArg("databaseName", &databaseName);
//     options.addOption("v", &verbose, switchOption, "print every step");
//     if (options.parse() < 0) { ... the error stack says why ... }
//
// Number values are read with automatic base ("0x1F" is 31, "017" is 15) and must be
// consumed whole. Targets are the caller's; a list target receives new Strings that the
// caller owns. Not thread-safe.
#pragma once

#include "base/QZList.h"
#include "base/String.h"

#include <memory>
#include <vector>

class ArgVector;
class PathName;

// The kind of value an option or argument takes, by its target.
enum class ToolValueKind : int {
    none = 0,        // arguments only: the value stays in the positional list
    shortInt = 1,    // int16 target; the low 16 bits of the number are kept
    integer = 2,     // int target (also the target of a switch)
    longInt = 3,     // long target
    string = 4,      // String target
    stringList = 5,  // QZList<String> target: every value appended as a new String
    directory = 6,   // String target holding a directory text; an empty value becomes "."
    path = 7         // PathName target parsed from the value
};

// Option flag bits.
enum ToolOptionFlag : int {
    switchOption = 1,    // takes no value; its int target is set to 1 when present
    requiredOption = 2,  // must be given
    extendedHelp = 4     // listed only in the extended help
};

// Marks a String target as a directory (kind directory rather than string).
struct ToolDirectory {
    explicit ToolDirectory(String* directory) : target(directory) {}
    String* target;
};

// The target of an option or argument: the one pointer of its kind is set.
struct ToolTarget {
    ToolValueKind kind = ToolValueKind::none;
    short* shortTarget = nullptr;
    int* intTarget = nullptr;
    long* longTarget = nullptr;
    String* stringTarget = nullptr;
    QZList<String>* listTarget = nullptr;
    String* directoryTarget = nullptr;
    PathName* pathTarget = nullptr;

    ToolTarget() = default;
    ToolTarget(short* target);
    ToolTarget(int* target);
    ToolTarget(long* target);
    ToolTarget(String* target);
    ToolTarget(QZList<String>* target);
    ToolTarget(ToolDirectory target);
    ToolTarget(PathName* target);

    // Converts and stores word; -1 (nothing stored) when a number does not convert.
    int store(const String& word) const;
    // Sets a switch's number target to 1.
    void setSwitch() const;
};

class ToolOption {
public:
    ToolOption(const String& name, const ToolTarget& target, int flags, const String& description);

    ToolValueKind kind() const { return target_.kind; }
    const String& name() const { return name_; }
    int flags() const { return flags_; }
    const String& description() const { return description_; }
    const ToolTarget& target() const { return target_; }
    bool isSwitch() const { return (flags_ & switchOption) != 0; }
    bool isRequired() const { return (flags_ & requiredOption) != 0; }
    bool isExtended() const { return (flags_ & extendedHelp) != 0; }
    // 0 until the option is seen on the command line.
    int given() const { return given_; }
    void markGiven() { given_ = 1; }

    // "-" and the name; unless a switch, " " and the text of the value kind; a list option
    // shows that, then " [", the same again and " ...]".
    String usage() const;

private:
    String name_;
    int flags_;
    String description_;
    ToolTarget target_;
    int given_ = 0;
};

class ToolArg {
public:
    ToolArg(const String& name, const ToolTarget& target) : name_(name), target_(target) {}

    ToolValueKind kind() const { return target_.kind; }
    const String& name() const { return name_; }
    const ToolTarget& target() const { return target_; }

private:
    String name_;
    ToolTarget target_;
};

class ToolOptions {
public:
    // Works on the caller's argument count and vector; removeOptions may replace them.
    ToolOptions(int& argc, char**& argv);
    // Splits commandLine into words (at most 1000) into a vector of its own.
    explicit ToolOptions(const String& commandLine);
    ToolOptions(const ToolOptions&) = delete;
    ToolOptions& operator=(const ToolOptions&) = delete;
    virtual ~ToolOptions();

    // Declares a required argument (there is no required list argument).
    void addArg(const String& name);
    void addArg(const String& name, short* target);
    void addArg(const String& name, int* target);
    void addArg(const String& name, long* target);
    void addArg(const String& name, String* target);
    void addArg(const String& name, ToolDirectory target);
    void addArg(const String& name, PathName* target);
    // Declares an optional argument; a list argument takes every remaining value.
    void addOptionalArg(const String& name);
    void addOptionalArg(const String& name, const ToolTarget& target);
    // Declares an option named without its '-' (case-sensitive).
    void addOption(const String& name, const ToolTarget& target, int flags, const String& description);

    // How many undeclared positional arguments are accepted (0 after construction, -1: any).
    void setExtraArgs(int count) { extraArgs_ = count; }
    // Append a text above the usage line or below the option list ("\n" between texts).
    void addHeader(const String& text);
    void addNote(const String& text);

    // 0 on success; -1 after any failure (the error stack holds the reasons) and after a
    // help request (the usage text is on the error stack as a MESSAGE).
    virtual int parse();

    // The usage text; extended lists the options marked extendedHelp too. No newline ends it.
    String usage(bool extended) const;

    // The first option, in declaration order, whose name is exactly name; null if none.
    ToolOption* findOption(const String& name) const;
    // The positional value at index, or the empty string for an index out of range.
    const String& arg(int index) const;
    // The number of positional values found by parse.
    int argCount() const { return values_.count(); }
    // The index of the first positional argument in the vector; -1 before parse.
    int firstArgIndex() const { return firstArg_; }
    // The name and extension of argument 0 ('/' and '\' separate directories).
    String programName() const;

    // Replaces the caller's vector by argument 0 and copies of the positional values, and
    // the count by their number + 1. The replacement belongs to this option set and stays
    // valid while it lives; the old vector is left as it was.
    void removeOptions();

private:
    void declareArg(const String& name, const ToolTarget& target, bool required);
    bool helpRequested();
    bool checkListArguments();
    int scanOptions();
    int scanSwitchGroup(const String& name);
    void repeatCheck(ToolOption* option, const String& writtenName);
    int storeValue(const ToolTarget& target, const String& word, bool forOption, const String& name);
    int checkCounts(bool hasList);
    int checkRequiredOptions();
    int storeArguments();
    void pushCommandLineError();
    String argumentSummary() const;
    int listedWidth(bool extended) const;
    String wrappedDescription(const ToolOption& option, int width) const;

    // The count and vector in use when working on a command-line text.
    int ownArgc_ = 0;
    char** ownArgv_ = nullptr;
    // The words split from a command-line text (null when the caller's are used).
    std::unique_ptr<ArgVector> split_;
    int* argc_;
    char*** argv_;
    int requiredArgs_ = 0;
    int extraArgs_ = 0;
    String header_;
    String notes_;
    QZList<ToolOption> options_;
    QZList<ToolArg> args_;
    QZList<String> values_;
    int firstArg_ = -1;
    // Vectors made by removeOptions, with their copied words (slot 0 is not owned).
    std::vector<char**> replacements_;
};
