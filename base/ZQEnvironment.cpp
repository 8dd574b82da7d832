// The configuration tables: storing under the mode rules, the line grammar, configuration
// files, the base and per-user parts and the global merged table.
#include "base/ZQEnvironment.h"

#include "base/CharClass.h"
#include "base/Environ.h"
#include "base/KeyNames.h"
#include "base/ProgramHome.h"
#include "base/SettingSeparators.h"
#include "base/ZQHost.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Names that are normalised and stored begin with this prefix.
constexpr char kPrefix[] = "ZQ_";
// sizeof counts the terminating zero, so "ZQ_" gives 4 - 1 = 3.
constexpr unsigned kPrefixLength = sizeof kPrefix - 1;
// A line is read in pieces of at most this many characters (plus the terminating zero).
constexpr int kSettingLinePiece = 512;
// A table starts sized for two variables and grows as they come.
constexpr unsigned kInitialSize = 2;
// Room for an int in decimal.
constexpr int kNumberBuffer = 16;

constexpr const char* kInstallationName = "zqenv";
constexpr const char* kInstallationExtension = "zqenv";
constexpr const char* kUserFileVariable = "ZorquelUserEnv";
constexpr const char* kUserFileName = "ZorquelUserEnv";
constexpr const char* kUserFileExtension = "txt";

// The built-in defaults, all of mode RW. The keys of the family's graphical tools (printing,
// zoom and grid, fonts, colours, editors, viewers, archive commands) are not listed: this
// program reads none of them.
struct Default {
    const char* key;
    const char* value;
};
constexpr Default kDefaults[] = {
    {"ZQ_imphost", "localhost"},
    {"ZQ_orb_timeout", "60000"},  // milliseconds
    {"ZQ_orb_report", "60"},
    {"ZQ_orb_maxinstances", "-1"},
    {"ZQ_orb_maxclients", "-1"},
    {"ZQ_heartbeat_interval", "60"},
    {"ZQ_heartbeat_interval__broker", "60"},
    {"ZQ_heartbeat_interval__server", "300"},
    {"ZQ_max_missed_heartbeats", "5"},
    {"ZQ_max_missed_heartbeats__broker", "5"},
    {"ZQ_max_missed_heartbeats__server", "12"},
    {"ZQ_parent_threshold", "50"},
    {"ZQ_probe_maxdelay", "5"},
    {"ZQ_probe_control", "4 10"},
    {"ZQ_probe_timeout", "10"},
    {"ZQ_dbtracesql", "0"},
    {"ZQ_dblockmode", "0"},
    {"ZQ_orb_linger", "1"},
};

bool isSpace(char c) { return CharClass::isspace(static_cast<unsigned char>(c)); }
bool isNameChar(char c) {
    return c == '_' || CharClass::isalnum(static_cast<unsigned char>(c));
}
bool isLetter(char c) { return CharClass::isalpha(static_cast<unsigned char>(c)); }

// The text must be longer than the prefix, so a bare "ZQ_" does not count as a prefixed name.
bool hasPrefix(const char* text) {
    return std::strlen(text) > kPrefixLength && std::strncmp(text, kPrefix, kPrefixLength) == 0;
}

const char* skipSpace(const char* p) {
    while (isSpace(*p)) ++p;
    return p;
}

// One parsed line of the grammar name=value;MODE.
struct Line {
    String name;
    String value;
    int mode = ZQVar::RW;
};

// The value after '=' (white space already skipped) and the mode behind it.
void parseValueAndMode(const char* p, Line& line) {
    const char* end = std::strchr(p, kModeSeparator);
    if (end == nullptr) {
        // Without a mode the value runs to the end of the text. Trailing white space is cut here,
        // which also removes the newline that fgets leaves on a line; the mode stays RW.
        const char* last = p + std::strlen(p);
        while (last > p && isSpace(last[-1])) --last;
        line.value = String(p, static_cast<unsigned>(last - p));
        return;
    }
    // The first mode separator ends the value, so a value cannot contain one. White space before
    // it stays part of the value, unlike in the case without a mode.
    line.value = String(p, static_cast<unsigned>(end - p));
    const char* mode = skipSpace(end + 1);
    // Only the run of letters counts as the mode, so a newline or other text behind it is ignored.
    const char* modeEnd = mode;
    while (isLetter(*modeEnd)) ++modeEnd;
    line.mode = ZQVar::modeFromText(String(mode, static_cast<unsigned>(modeEnd - mode)));
}

// Parses text; false when it has no name or no '=' after the name.
bool parseLine(const char* text, Line& line) {
    const char* p = skipSpace(text);
    const char* nameEnd = p;
    while (isNameChar(*nameEnd)) ++nameEnd;
    if (nameEnd == p) return false;
    line.name = String(p, static_cast<unsigned>(nameEnd - p));
    p = skipSpace(nameEnd);
    if (*p != '=') return false;
    parseValueAndMode(skipSpace(p + 1), line);
    return true;
}

// Only the first character is looked at. An indented '#' or '%' line passes this test, but
// parseLine then rejects it because neither character can begin a name.
bool isComment(const char* piece) { return piece[0] == '#' || piece[0] == '%'; }

String withTool(const String& name, const String& tool) {
    return name + kToolSeparator + tool;
}

String decimal(int number) {
    // The longest 32-bit int, "-2147483648", takes 11 characters and a zero, 12 of the 16 bytes.
    char text[kNumberBuffer];
    std::snprintf(text, sizeof text, "%d", number);
    return String(text);
}

// The closing of a FILE on every path.
struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Sets the process variable and the C library's locale category from a configuration
// value; a locale name the host lacks leaves the category as it was.
void applyLocaleVariable(const ZQEnvironment& environment, const char* key,
                         const char* processVariable, int category) {
    const ZQVar* var = environment.getVar(key);
    if (var == nullptr || var->value().isEmpty()) return;
    // The process variable is set even when the C library then rejects the locale name.
    Environ::set(processVariable, var->value());
    std::setlocale(category, var->value().chars());
}

// The variables of environment, sorted by name in byte order.
std::vector<const ZQVar*> sortedByName(const ZQEnvironment& environment) {
    // The pointers are borrowed from the table and are good only until an entry is removed or the
    // table is cleared.
    std::vector<const ZQVar*> vars;
    ZQEnvIter walk(environment);
    for (const ZQVar* var = walk.first(); var != nullptr; var = walk.next()) vars.push_back(var);
    std::sort(vars.begin(), vars.end(), [](const ZQVar* a, const ZQVar* b) {
        return std::strcmp(a->name().chars(), b->name().chars()) < 0;
    });
    return vars;
}

// Returned by reference so that instance() and setInstance() can both read and replace the one
// pointer.
ZQUBEnvironment*& globalInstance() {
    static ZQUBEnvironment* instance = nullptr;
    return instance;
}

}  // namespace

// ---- ZQEnvironment ----

ZQEnvironment::ZQEnvironment() : HashTable(kInitialSize) {}

// The entries are duplicated in this body because virtual calls made while the HashTable
// constructor runs cannot reach this class's copy().
ZQEnvironment::ZQEnvironment(const ZQEnvironment& other) : HashTable(other) {
    copyEntries(1);
}

ZQEnvironment& ZQEnvironment::operator=(const ZQEnvironment& other) {
    // Without this test, clear() would destroy the very entries that are about to be copied.
    if (this == &other) return *this;
    clear();
    HashTable::operator=(other);
    copyEntries(1);
    return *this;
}

// The entries must go here: once the HashTable destructor runs, the deleteEntry override of this
// class can no longer be called.
ZQEnvironment::~ZQEnvironment() {
    clear();
}

uint32_t ZQEnvironment::hash(const void* key) const {
    return static_cast<const String*>(key)->hash();
}

// The key lies inside the entry itself, so a variable's name must not change while it is in the
// table.
const void* ZQEnvironment::keyOf(const void* entry) const {
    return &static_cast<const ZQVar*>(entry)->name();
}

int ZQEnvironment::equal(const void* a, const void* b) const {
    return *static_cast<const String*>(a) == *static_cast<const String*>(b);
}

void* ZQEnvironment::copy(void* entry, int) {
    return new ZQVar(*static_cast<const ZQVar*>(entry));
}

void ZQEnvironment::deleteEntry(void* entry, int) {
    delete static_cast<ZQVar*>(entry);
}

// Mode 1 makes the table delete its ZQVar objects. Pointers obtained from getVar or setVar must
// not be used after this, nor after a reload or an assignment, which both clear first.
void ZQEnvironment::clear() {
    HashTable::clear(1);
}

// Lower-cases what follows the prefix and stops at '=', because readProcessVariables passes whole
// entries: "ZQ_Home=/Opt" becomes "ZQ_home=/Opt". The prefix is matched exactly, so "zq_Home"
// comes back unchanged.
String ZQEnvironment::normalise(const String& name) {
    if (!hasPrefix(name.chars())) return name;
    String normal(name);
    for (unsigned i = kPrefixLength; i < normal.length() && normal[i] != '='; ++i) {
        normal[i] = static_cast<char>(CharClass::toLower(static_cast<unsigned char>(normal[i])));
    }
    return normal;
}

ZQVar* ZQEnvironment::getVar(const String& name) const {
    String normal = normalise(name);
    return static_cast<ZQVar*>(entryAt(find(&normal)));
}

// The variable of the tool wins over the general one, which serves as the fallback. For a prefixed
// name the tool part is lower-cased too, since getVar normalises the joined name.
ZQVar* ZQEnvironment::getVar(const String& name, const String& tool) const {
    if (tool.isEmpty()) return getVar(name);
    if (ZQVar* var = getVar(withTool(name, tool))) return var;
    return getVar(name);
}

// Stores without checking modes and without normalising, so the caller must pass a name already in
// normal form; otherwise getVar would not find it. The slot from find is used before anything else
// can change the table.
ZQVar* ZQEnvironment::insert(const String& name, const String& value, int mode) {
    unsigned slot = find(&name);
    if (auto* existing = static_cast<ZQVar*>(entryAt(slot))) {
        existing->setValue(value, mode);
        return existing;
    }
    auto* var = new ZQVar(name, value, mode);
    insertAt(slot, var);
    return var;
}

// Applies the mode rules. An absent name is always stored; an RO or PO variable refuses every
// change, a PW one only restricted changes, and an RW one none. A successful change also replaces
// the mode, so a source read early can lock a variable against later ones. Null means refused.
ZQVar* ZQEnvironment::setVar(const String& name, const String& value, int mode, bool restricted) {
    String normal = normalise(name);
    ZQVar* var = getVar(normal);
    if (var == nullptr) return insert(normal, value, mode);
    if (var->mode() == ZQVar::RO || var->mode() == ZQVar::PO) return nullptr;
    if (var->mode() == ZQVar::PW && restricted) return nullptr;
    var->setValue(value, mode);
    return var;
}

void ZQEnvironment::merge(const ZQEnvironment& other) {
    ZQEnvIter walk(other);
    for (ZQVar* var = walk.first(); var != nullptr; var = walk.next()) {
        // The mode of the incoming variable decides its rights: RW and RO count as restricted and
        // cannot replace a PW variable here, while PW and PO can.
        bool restricted = var->mode() == ZQVar::RW || var->mode() == ZQVar::RO;
        setVar(var->name(), var->value(), var->mode(), restricted);
    }
}

int ZQEnvironment::set(const String& name, const String& value, int mode) {
    ZQVar* var = setVar(name, value, mode, false);
    if (var == nullptr) return -1;
    // This mark is what save() looks for. Values arriving through setFromLine or merge do not pass
    // here.
    var->setModified(1);
    return 0;
}

int ZQEnvironment::setForTool(const String& name, const String& tool, const String& value,
                              int mode) {
    return set(withTool(name, tool), value, mode);
}

int ZQEnvironment::setInt(const String& name, int number, int mode) {
    return set(name, decimal(number), mode);
}

int ZQEnvironment::setIntForTool(const String& name, const String& tool, int number, int mode) {
    return setInt(withTool(name, tool), number, mode);
}

// Reads the user's file afresh and lays the changed variables over it, so settings already in the
// file survive. Comment lines do not, as the file is rewritten from the table.
int ZQEnvironment::save() {
    ZQUserEnvPart saved;
    saved.reload();  // a missing file leaves the part empty
    ZQEnvIter walk(*this);
    for (ZQVar* var = walk.first(); var != nullptr; var = walk.next()) {
        // The change is restricted, so a variable the file holds as RO, PO or PW keeps the file's
        // value.
        if (var->modified() == 1) saved.setVar(var->name(), var->value(), ZQVar::RW, true);
    }
    return saved.writeFile(saved.file());
}

// Null covers three cases: a line that does not parse, a name without the prefix, and a change
// refused by the mode rules.
ZQVar* ZQEnvironment::setFromLine(const char* text, bool restricted) {
    Line line;
    if (!parseLine(text, line) || !hasPrefix(line.name.chars())) return nullptr;
    return setVar(line.name, line.value, line.mode, restricted);
}

int ZQEnvironment::readFile(const PathName& path) {
    File file(std::fopen(path.fullName(), "r"));
    if (!file) return -1;
    char piece[kSettingLinePiece];
    while (std::fgets(piece, sizeof piece, file.get()) != nullptr) {
        // A line that is rejected or refused does not stop the reading; the result tells only
        // whether the file could be opened.
        if (!isComment(piece)) setFromLine(piece, true);
    }
    return 0;
}

// Opening with "w" empties the file at once, so whatever is to be kept must be in the table
// beforehand. Modes are not preserved: each variable is written as RW.
int ZQEnvironment::writeFile(const PathName& path) const {
    File file(std::fopen(path.fullName(), "w"));
    if (!file) return -1;
    for (const ZQVar* var : sortedByName(*this)) {
        std::fprintf(file.get(), "%s=%s;RW\n", var->name().chars(), var->value().chars());
    }
    // The error flag is read while the stream is still open. release() then keeps FileCloser from
    // closing it a second time, and the result of fclose counts because buffered text may fail
    // only when flushed there.
    bool failed = std::ferror(file.get()) != 0;
    return std::fclose(file.release()) != 0 || failed ? -1 : 0;
}

// ---- ZQEnvIter ----

ZQEnvIter::ZQEnvIter(const ZQEnvironment& environment) : walk_(environment) {}

ZQVar* ZQEnvIter::first() {
    return static_cast<ZQVar*>(walk_.first());
}

ZQVar* ZQEnvIter::next() {
    return static_cast<ZQVar*>(walk_.next());
}

ZQVar* ZQEnvIter::current() const {
    return static_cast<ZQVar*>(walk_.current());
}

// ---- ZQFileEnvironment ----

ZQFileEnvironment::ZQFileEnvironment(const PathName& file) : file_(file) {}

int ZQFileEnvironment::reload() {
    // Cleared before the file is tried, so a file that cannot be opened leaves the part empty.
    clear();
    return readFile(file_);
}

// ---- ZQUserEnvPart ----

ZQUserEnvPart::ZQUserEnvPart() : ZQFileEnvironment(userFile()) {}

PathName ZQUserEnvPart::userFile() {
    // The process variable takes precedence over the file in the home directory. The constructor
    // calls this once, so an existing part keeps its path even if the variable changes later.
    if (const char* named = Environ::get(kUserFileVariable)) return PathName(named);
    return PathName(dirOrDot(ZQ_Host::homeDirectory()), kUserFileName, kUserFileExtension);
}

int ZQUserEnvPart::set(const String& name, const String& value, int mode) {
    if (ZQEnvironment::set(name, value, mode) != 0) return -1;
    // The text has the form of the line grammar after '=', so readProcessVariables can take value
    // and mode back from it. Nothing is exported when the change was refused.
    Environ::set(name, value + kModeSeparator + ZQVar::modeText(mode));
    return 0;
}

// ---- ZQBaseEnvPart ----

ZQBaseEnvPart::ZQBaseEnvPart(const ZQUBEnvironment* owner) : owner_(owner) {}

const char* ZQBaseEnvPart::defaultHome() {
    return ProgramHome::builtInDefault();
}

PathName ZQBaseEnvPart::installationFile(const String& home) {
    return PathName(dirOrDot(home) / ZQDir::etc, kInstallationName, kInstallationExtension);
}

void ZQBaseEnvPart::insertDefaults() {
    // insert skips the mode rules, which is fine on the table reload() has just cleared. Being RW,
    // each default can be replaced by the sources read next.
    for (const Default& entry : kDefaults) insert(entry.key, entry.value, ZQVar::RW);
}

// Every process variable "ZQ_<name>=<value>;<mode>", its name normalised, through the line
// grammar (restricted).
void ZQBaseEnvPart::readProcessVariables() {
    EnvironIter walk;
    for (const char* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        if (!hasPrefix(entry)) continue;
        setFromLine(normalise(entry).chars(), true);
    }
}

// ZQ_home of this part, else of the owner's user part, else the home found from the
// program's own path, else the built-in default (set here).
String ZQBaseEnvPart::homeValue() {
    if (const ZQVar* home = getVar(ZQKey::home)) return home->value();
    if (owner_ != nullptr) {
        if (const ZQVar* home = owner_->userPart().getVar(ZQKey::home)) return home->value();
    }
    const String& found = ProgramHome::found();
    const String home = found.isEmpty() ? String(defaultHome()) : found;
    // Stored as RW, so the installation file read next may still set another home; that does not
    // change which file is read. A home taken from the user part is not stored here.
    setVar(ZQKey::home, home, ZQVar::RW, true);
    return home;
}

// Each source may override the one before unless a mode forbids it. With the default
// ZQ_orb_timeout of 60000, a process variable giving 5000 as RO makes a later 9000 in the
// installation file ineffective. The result reports the installation file only; defaults and
// process variables stay when it is missing.
int ZQBaseEnvPart::reload() {
    clear();
    insertDefaults();
    readProcessVariables();
    return readFile(installationFile(homeValue()));
}

// ---- ZQUBEnvironment ----

ZQUBEnvironment::ZQUBEnvironment() : base_(this) {}

ZQUBEnvironment::~ZQUBEnvironment() = default;

ZQUBEnvironment* ZQUBEnvironment::instance() {
    ZQUBEnvironment*& global = globalInstance();
    if (global == nullptr) {
        // The pointer is set before reload(), so a call of instance() made during loading would
        // get this object instead of building another.
        global = new ZQUBEnvironment;
        global->reload();
        global->applyLocale();
    }
    return global;
}

// The previous object is not deleted but handed to the caller. After a null is set, the next
// instance() builds and loads a new environment.
ZQUBEnvironment* ZQUBEnvironment::setInstance(ZQUBEnvironment* environment) {
    ZQUBEnvironment*& global = globalInstance();
    ZQUBEnvironment* previous = global;
    global = environment;
    return previous;
}

int ZQUBEnvironment::set(const String& name, const String& value, int mode) {
    // The merged table decides first; a refusal there leaves the user part and the process
    // variable untouched.
    if (ZQEnvironment::set(name, value, mode) != 0) return -1;
    return user_.set(name, value, mode);
}

int ZQUBEnvironment::reload() {
    clear();
    // The user part must be loaded before the base part, whose homeValue() may take ZQ_home from
    // it to find the installation file.
    int user = user_.reload();
    int base = base_.reload();
    // The base goes in first, so the user's values replace its RW variables, while its RO and PO
    // ones hold, and its PW ones yield only to a user variable of mode PW or PO.
    merge(base_);
    merge(user_);
    // One readable file is enough for success.
    return user == 0 || base == 0 ? 0 : -1;
}

// Works on the merged table, so it must follow reload(). A later reload() does not apply the
// locale again by itself.
void ZQUBEnvironment::applyLocale() const {
    applyLocaleVariable(*this, ZQKey::lc_ctype, "LC_CTYPE", LC_CTYPE);
    applyLocaleVariable(*this, ZQKey::lc_collate, "LC_COLLATE", LC_COLLATE);
}
