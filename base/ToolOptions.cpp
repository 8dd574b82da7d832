// ToolOptions: declaration of options and arguments, the parse of a command line into
// their targets, and the usage text.
#include "base/ToolOptions.h"

#include "base/ArgVector.h"
#include "base/CharClass.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

// The usage text is wrapped to this many columns.
constexpr int lineWidth = 79;
// Columns between the option column and its description: "  " before, " : " after.
constexpr int descriptionIndentExtra = 5;
// Applied in ToolTarget::store to cut a number down to the 16 bits a short target holds.
constexpr unsigned short16Mask = 0xFFFF;

const char* const endOfOptions = "--";

// A list shares the text of a plain string because each occurrence on the command line takes one
// string. Kind none has no text of its own and ends in the empty string.
String kindText(ToolValueKind kind) {
    switch (kind) {
        case ToolValueKind::shortInt: return Message(MESSAGE, 11049).text();
        case ToolValueKind::integer: return Message(MESSAGE, 11050).text();
        case ToolValueKind::longInt: return Message(MESSAGE, 11051).text();
        case ToolValueKind::string:
        case ToolValueKind::stringList: return Message(MESSAGE, 11052).text();
        case ToolValueKind::directory: return Message(MESSAGE, 11053).text();
        case ToolValueKind::path: return Message(MESSAGE, 11054).text();
        case ToolValueKind::none: break;
    }
    return String();
}

// The word as a number with automatic base; false unless it is non-empty, consumed whole
// and within the range of long.
bool readNumber(const String& word, long& value) {
    // On an empty word strtol would leave end on the terminator, which passes the whole-word test
    // below and would yield 0, so the word is refused first.
    if (word.isEmpty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would make
    // a good number fail.
    errno = 0;
    value = std::strtol(word.chars(), &end, 0);
    // For "12ab" end stops at 'a' and the word is refused; a word without digits leaves end at its
    // start and fails too. White space in front of the number is skipped by strtol and accepted.
    return *end == '\0' && errno != ERANGE;
}

// Leaves extended untouched when the answer is false, so the caller initialises it.
bool isHelpWord(const String& word, bool& extended) {
    if (word == "?" || word == "-help") {
        extended = false;
        return true;
    }
    if (word == "??" || word == "-exthelp") {
        extended = true;
        return true;
    }
    return false;
}

// The copy includes the terminator and comes from new[]; removeOptions puts it into a vector whose
// words the destructor frees with delete[].
char* copyWord(const char* word) {
    size_t length = std::strlen(word);
    char* copy = new char[length + 1];
    std::memcpy(copy, word, length + 1);
    return copy;
}

}  // namespace

// ---- ToolTarget ---------------------------------------------------------------------------

ToolTarget::ToolTarget(short* target) : kind(ToolValueKind::shortInt), shortTarget(target) {}
ToolTarget::ToolTarget(int* target) : kind(ToolValueKind::integer), intTarget(target) {}
ToolTarget::ToolTarget(long* target) : kind(ToolValueKind::longInt), longTarget(target) {}
ToolTarget::ToolTarget(String* target) : kind(ToolValueKind::string), stringTarget(target) {}
ToolTarget::ToolTarget(QZList<String>* target) : kind(ToolValueKind::stringList), listTarget(target) {}
// ToolDirectory exists to pick this overload: a bare String* already selects kind string, and both
// kinds end in a String pointer.
ToolTarget::ToolTarget(ToolDirectory target) : kind(ToolValueKind::directory), directoryTarget(target.target) {}
ToolTarget::ToolTarget(PathName* target) : kind(ToolValueKind::path), pathTarget(target) {}

// Converts by kind, so kind and the one pointer that was set must agree, as each constructor
// ensures. The pointer itself is not tested for null.
int ToolTarget::store(const String& word) const {
    long number = 0;
    switch (kind) {
        case ToolValueKind::shortInt:
            // A number beyond 16 bits is not refused but wraps: 70000 is stored as 4464, 65535 as
            // -1. Only a word that is no number, or one beyond long, fails.
            if (!readNumber(word, number)) return -1;
            *shortTarget = static_cast<short>(static_cast<unsigned short>(number & short16Mask));
            return 0;
        case ToolValueKind::integer:
            // Unlike the short case, a number that does not fit is an error here; without the
            // range test the cast could change the value where long is wider than int.
            if (!readNumber(word, number) || number < INT_MIN || number > INT_MAX) return -1;
            *intTarget = static_cast<int>(number);
            return 0;
        case ToolValueKind::longInt:
            if (!readNumber(word, number)) return -1;
            *longTarget = number;
            return 0;
        case ToolValueKind::string: *stringTarget = word; return 0;
        case ToolValueKind::stringList: listTarget->append(new String(word)); return 0;
        case ToolValueKind::directory: *directoryTarget = dirOrDot(word); return 0;
        case ToolValueKind::path: *pathTarget = PathName(word); return 0;
        case ToolValueKind::none: return 0;
    }
    return 0;
}

// Looks at the pointers instead of the kind, so a switch declared without a number target is
// legal: it changes no variable and shows only through given().
void ToolTarget::setSwitch() const {
    if (intTarget) *intTarget = 1;
    if (shortTarget) *shortTarget = 1;
    if (longTarget) *longTarget = 1;
}

// ---- ToolOption ---------------------------------------------------------------------------

ToolOption::ToolOption(const String& name, const ToolTarget& target, int flags, const String& description)
    : name_(name), flags_(flags), description_(description), target_(target) {}

String ToolOption::usage() const {
    String text = "-" + name_;
    if (!isSwitch() && kind() != ToolValueKind::none) text += " " + kindText(kind());
    if (kind() == ToolValueKind::stringList) text = text + " [" + text + " ...]";
    return text;
}

// ---- ToolOptions: construction and declarations -------------------------------------------

ToolOptions::ToolOptions(int& argc, char**& argv) : argc_(&argc), argv_(&argv) {}

// Points argc_ and argv_ at the object's own members, so the other methods work the same way for
// both constructors. split_ stays alive with the object because ownArgv_ points to its words.
ToolOptions::ToolOptions(const String& commandLine)
    : split_(new ArgVector()), argc_(&ownArgc_), argv_(&ownArgv_) {
    ownArgc_ = splitArgs(commandLine.chars(), *split_);
    // The option set reads the words and never writes them.
    ownArgv_ = const_cast<char**>(split_->argv());
}

ToolOptions::~ToolOptions() {
    options_.clearAndDestroy();
    args_.clearAndDestroy();
    values_.clearAndDestroy();
    // Each vector removeOptions made is kept until now, since the caller's argv may still point to
    // one. Freeing starts at slot 1 because slot 0 is borrowed from the vector it replaced.
    for (char** vector : replacements_) {
        for (int k = 1; vector[k] != nullptr; ++k) delete[] vector[k];
        delete[] vector;
    }
}

// Only the number of required arguments is recorded, not which ones they are: the first
// requiredArgs_ entries of args_ count as required. Required arguments must therefore be declared
// before optional ones.
void ToolOptions::declareArg(const String& name, const ToolTarget& target, bool required) {
    args_.append(new ToolArg(name, target));
    if (required) ++requiredArgs_;
}

void ToolOptions::addArg(const String& name) { declareArg(name, ToolTarget(), true); }
void ToolOptions::addArg(const String& name, short* target) { declareArg(name, target, true); }
void ToolOptions::addArg(const String& name, int* target) { declareArg(name, target, true); }
void ToolOptions::addArg(const String& name, long* target) { declareArg(name, target, true); }
void ToolOptions::addArg(const String& name, String* target) { declareArg(name, target, true); }
void ToolOptions::addArg(const String& name, ToolDirectory target) { declareArg(name, target, true); }
void ToolOptions::addArg(const String& name, PathName* target) { declareArg(name, target, true); }

void ToolOptions::addOptionalArg(const String& name) { declareArg(name, ToolTarget(), false); }

void ToolOptions::addOptionalArg(const String& name, const ToolTarget& target) {
    declareArg(name, target, false);
}

void ToolOptions::addOption(const String& name, const ToolTarget& target, int flags,
                            const String& description) {
    options_.append(new ToolOption(name, target, flags, description));
}

void ToolOptions::addHeader(const String& text) {
    if (!header_.isEmpty()) header_ += "\n";
    header_ += text;
}

void ToolOptions::addNote(const String& text) {
    if (!notes_.isEmpty()) notes_ += "\n";
    notes_ += text;
}

// ---- ToolOptions: queries -------------------------------------------------------------------

ToolOption* ToolOptions::findOption(const String& name) const {
    // With two options of the same name the first declared one hides the other.
    for (int i = 0; i < options_.count(); ++i)
        if (options_[i]->name() == name) return options_[i];
    return nullptr;
}

// The reference points into values_, which the next parse() clears and destroys, so copy the text
// to keep it longer.
const String& ToolOptions::arg(int index) const {
    if (index < 0 || index >= values_.count()) return emptyString();
    return *values_[index];
}

String ToolOptions::programName() const {
    if (*argc_ < 1 || (*argv_)[0] == nullptr) return String();
    return PathName((*argv_)[0]).nameAndExtension();
}

// Needs the values parse() collected. After "tool -v a b" with switch v, the new vector is tool,
// a, b, null and the count is 3; the two extra slots hold the program name and the closing null.
void ToolOptions::removeOptions() {
    int count = values_.count();
    char** vector = new char*[count + 2];
    vector[0] = *argc_ > 0 ? (*argv_)[0] : nullptr;
    for (int k = 0; k < count; ++k) vector[k + 1] = copyWord(values_[k]->chars());
    vector[count + 1] = nullptr;
    replacements_.push_back(vector);
    *argv_ = vector;
    *argc_ = count + 1;
}

// ---- ToolOptions: parse ---------------------------------------------------------------------

void ToolOptions::pushCommandLineError() {
    ExceptionHandler::instance().add(ERROR, 11042) << programName();
}

// Help counts only as the sole argument. With further words "-help" goes through the normal option
// scan, and as the sole argument it wins over a declared option named "help". The answer true
// makes parse() return -1 without touching a target.
bool ToolOptions::helpRequested() {
    bool extended = false;
    if (*argc_ != 2 || !isHelpWord(String((*argv_)[1]), extended)) return false;
    String text = usage(extended);
    if (!text.isEmpty()) ExceptionHandler::instance().addLiteral(MESSAGE, text);
    return true;
}

// Begins at the first optional argument because storeArguments treats only those as lists. A list
// beside other optional arguments is a mistake in the tool's declarations, not in the user's
// input, so it is reported on cerr and the parse goes on.
bool ToolOptions::checkListArguments() {
    bool hasList = false;
    for (int k = requiredArgs_; k < args_.count(); ++k) {
        if (args_[k]->kind() != ToolValueKind::stringList) continue;
        hasList = true;
        if (args_.count() - requiredArgs_ != 1)
            std::cerr << "ToolOptions: " << "only one optional argument allowed if QZList" << "\n";
    }
    return hasList;
}

// Must run before markGiven(), or the first occurrence would already count as a repeat. A repeat
// is only a warning, and the later value overwrites the earlier one; list options are exempt
// because they collect values.
void ToolOptions::repeatCheck(ToolOption* option, const String& writtenName) {
    if (!option->given() || option->kind() == ToolValueKind::stringList) return;
    ExceptionHandler& stack = ExceptionHandler::instance();
    stack.add(WARNING, 11036) << writtenName;
    stack.print();
    // The warning is already printed; clearing keeps it from being left among the reasons of a
    // later failure. This empties the whole stack, not just the warning.
    stack.clear();
}

// Shared by options and arguments; forOption picks the wording and puts the '-' back in front of
// the name, which is declared without it.
int ToolOptions::storeValue(const ToolTarget& target, const String& word, bool forOption,
                            const String& name) {
    if (target.store(word) == 0) return 0;
    pushCommandLineError();
    ExceptionHandler::instance().add(ERROR, 11035)
        << word << (forOption ? Message(MESSAGE, 11047).text() : Message(MESSAGE, 11048).text())
        << (forOption ? "-" + name : name);
    return -1;
}

// Handles a word such as "-abc" that matches no option as a whole. The first pass checks each
// letter and the second sets them, so one unknown or value-taking letter fails the group before
// any of its targets changes.
int ToolOptions::scanSwitchGroup(const String& name) {
    for (unsigned k = 0; k < name.length(); ++k) {
        ToolOption* option = findOption(String(name[k], 1));
        if (option == nullptr || !option->isSwitch()) {
            pushCommandLineError();
            ExceptionHandler::instance().add(ERROR, 11038) << name;
            return -1;
        }
    }
    for (unsigned k = 0; k < name.length(); ++k) {
        String letter(name[k], 1);
        ToolOption* option = findOption(letter);
        // A letter written twice, as in "-vv", gets the repeat warning on its second turn because
        // the first has marked it given.
        repeatCheck(option, letter);
        option->target().setSwitch();
        option->markGiven();
    }
    return 0;
}

// Scans the options from argument 1; answers the index where the scan stopped, or -1.
int ToolOptions::scanOptions() {
    int argc = *argc_;
    char** argv = *argv_;
    int i = 1;
    for (; i < argc; ++i) {
        String word(argv[i]);
        // The scan ends at the first word without '-', so options after a positional argument are
        // taken as values. A positional value such as "-5" needs "--" in front of it.
        if (word == endOfOptions || word[0] != '-') break;
        String name(word.chars() + 1);
        // The whole name is tried before the switch group, so an option named "abc" wins over the
        // switches a, b and c.
        ToolOption* option = findOption(name);
        if (option == nullptr) {
            if (scanSwitchGroup(name) < 0) return -1;
            continue;
        }
        repeatCheck(option, name);
        if (option->isSwitch()) {
            option->target().setSwitch();
            option->markGiven();
            continue;
        }
        // The next word is taken as the value whatever it looks like, so "--" directly after such
        // an option is its value and does not end the options. Only the end of the vector counts
        // as a missing value.
        if (i + 1 >= argc) {
            pushCommandLineError();
            ExceptionHandler::instance().add(ERROR, 11037) << name;
            return -1;
        }
        if (storeValue(option->target(), String(argv[i + 1]), true, name) < 0) return -1;
        option->markGiven();
        // Steps over the value; the loop's own increment then passes to the next option.
        ++i;
    }
    return i;
}

// Checks before any positional value is stored, so a wrong count leaves the argument targets
// unchanged. Too few values are reported with the names of all required arguments.
int ToolOptions::checkCounts(bool hasList) {
    int count = values_.count();
    if (count < requiredArgs_) {
        String names;
        for (int k = 0; k < requiredArgs_; ++k) names += (k > 0 ? ", " : "") + args_[k]->name();
        pushCommandLineError();
        ExceptionHandler::instance().add(ERROR, 11039) << names;
        return -1;
    }
    if (extraArgs_ == -1) return 0;
    int limit = args_.count() + extraArgs_ - (hasList ? 1 : 0);
    if (count <= limit) return 0;
    pushCommandLineError();
    ExceptionHandler::instance().add(ERROR, 11040) << limit;
    return -1;
}

// Goes through all options before failing, so one run reports each missing one.
int ToolOptions::checkRequiredOptions() {
    int missing = 0;
    for (int i = 0; i < options_.count(); ++i) {
        ToolOption* option = options_[i];
        if (!option->isRequired() || option->given()) continue;
        pushCommandLineError();
        ExceptionHandler::instance().add(ERROR, 11041) << option->name();
        ++missing;
    }
    return missing > 0 ? -1 : 0;
}

// Pairs values with declarations by position. A value that does not convert stops the loop, but
// the targets before it have already been written.
int ToolOptions::storeArguments() {
    for (int k = 0; k < args_.count(); ++k) {
        ToolArg* declared = args_[k];
        // The list takes the values after the required ones: with one required argument and the
        // values a, b, c it receives b and c. Returning here means that declarations behind the
        // list get nothing.
        if (k >= requiredArgs_ && declared->kind() == ToolValueKind::stringList) {
            for (int v = requiredArgs_; v < values_.count(); ++v)
                declared->target().store(*values_[v]);
            return 0;
        }
        // An optional argument that was not given leaves its target alone, so the caller's initial
        // value serves as the default.
        if (k >= values_.count()) continue;
        if (storeValue(declared->target(), *values_[k], false, declared->name()) < 0) return -1;
    }
    return 0;
}

// The order matters: the options must be scanned first to know where the positional values start,
// and the counts and required options are checked before those are stored. Option targets are
// written during the scan, so they may have changed even when parse() fails.
int ToolOptions::parse() {
    if (helpRequested()) return -1;
    bool hasList = checkListArguments();
    int stop = scanOptions();
    if (stop < 0) return -1;
    int argc = *argc_;
    // For "tool -v -- a b" with switch v the scan stops at index 2, the "--"; the first argument
    // is then index 3 and the values are a and b.
    firstArg_ = (stop < argc && String((*argv_)[stop]) == endOfOptions) ? stop + 1 : stop;
    // A repeated parse() starts with an empty value list instead of appending to the old one.
    values_.clearAndDestroy();
    for (int k = firstArg_; k < argc; ++k) values_.append(new String((*argv_)[k]));
    if (checkCounts(hasList) < 0 || checkRequiredOptions() < 0) return -1;
    return storeArguments();
}

// ---- ToolOptions: usage text ----------------------------------------------------------------

String ToolOptions::argumentSummary() const {
    std::ostringstream text;
    for (int k = 0; k < args_.count(); ++k) {
        if (k > 0) text << " ";
        if (k >= requiredArgs_) text << "[";
        text << args_[k]->name();
    }
    if (extraArgs_ != 0) {
        if (args_.count() > 0) text << " ";
        text << "...";
    }
    for (int k = requiredArgs_; k < args_.count(); ++k) text << "]";
    return String(text.str().c_str());
}

// Must skip the same options as usage(): the padding there is width minus the length of the text,
// an unsigned difference that would become huge for an option left out here.
int ToolOptions::listedWidth(bool extended) const {
    int width = 0;
    for (int i = 0; i < options_.count(); ++i) {
        const ToolOption* option = options_[i];
        if (!extended && option->isExtended()) continue;
        int length = static_cast<int>(option->usage().length());
        if (length > width) width = length;
    }
    return width;
}

String ToolOptions::wrappedDescription(const ToolOption& option, int width) const {
    String text = option.description();
    if (option.isRequired()) text += " (" + Message(MESSAGE, 11046).text() + ")";
    const int indent = width + descriptionIndentExtra;
    // Short text is returned as it stands, its own spacing included. With width 10 the indent is
    // 15, so up to 63 characters stay on the line.
    if (indent + static_cast<int>(text.length()) < lineWidth) return text;
    std::ostringstream out;
    int column = indent;
    const char* at = text.chars();
    while (*at != '\0') {
        while (*at != '\0' && CharClass::isspace(static_cast<unsigned char>(*at))) ++at;
        const char* start = at;
        while (*at != '\0' && !CharClass::isspace(static_cast<unsigned char>(*at))) ++at;
        int length = static_cast<int>(at - start);
        // Only trailing white space was left, so there is no further word to write.
        if (length == 0) break;
        // The 1 reserves the space in front of the word. Words are never cut, so one longer than
        // the available columns still runs past the limit.
        if (length + column + 1 > lineWidth) {
            out << "\n" << std::string(indent, ' ');
            column = indent;
        }
        // No space is written at the start of a line, where the indent already stands.
        if (column > indent) {
            out << " ";
            ++column;
        }
        out.write(start, length);
        column += length;
    }
    return String(out.str().c_str());
}

String ToolOptions::usage(bool extended) const {
    std::ostringstream text;
    if (!header_.isEmpty()) text << header_ << "\n\n";
    text << Message(MESSAGE, 11045).text() << " " << programName() << " ";
    int width = listedWidth(extended);
    // Without a listed option both the option placeholder in the usage line and the option list
    // below are dropped.
    bool anyListed = false;
    for (int i = 0; i < options_.count(); ++i)
        if (extended || !options_[i]->isExtended()) anyListed = true;
    if (anyListed) text << "[" << Message(MESSAGE, 11044).text() << "] ";
    text << argumentSummary();
    if (anyListed) {
        text << "\n\n" << Message(MESSAGE, 11043).text() << "\n";
        bool first = true;
        for (int i = 0; i < options_.count(); ++i) {
            const ToolOption* option = options_[i];
            if (!extended && option->isExtended()) continue;
            if (!first) text << "\n";
            first = false;
            String shown = option->usage();
            // The two spaces, the padded option and " : " take width + 5 columns, which is the
            // indent wrappedDescription uses for continued lines.
            text << "  " << shown << std::string(width - shown.length(), ' ') << " : "
                 << wrappedDescription(*option, width);
        }
    }
    if (!notes_.isEmpty()) text << "\n\n" << notes_;
    return String(text.str().c_str());
}
