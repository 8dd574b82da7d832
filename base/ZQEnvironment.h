// The configuration: tables of ZQVar variables and the one global table the program reads.
//
// The global table (ZQUBEnvironment::instance) is assembled on first use from a base part
// and a per-user part, merged user part last:
//   base part: the built-in defaults (mode RW); then the process variables whose names
//              begin "ZQ_", each read as name=value;MODE; then, when no source gave
//              ZQ_home, the home found from the program's path, else the default
//              "/opt/orvane-vantrel" (base/ProgramHome.h); then the installation file
//              <ZQ_home>/etc/zqenv.zqenv;
//   user part: the file named by the process variable ZorquelUserEnv, by default
//              <home directory>/ZorquelUserEnv.txt.
//
// Modes protect variables: files, process variables and merges of RW or RO variables are
// "restricted" sets and never change an RO, PO or PW variable; the program's own sets (and
// the command line) and merges of PW or PO variables are unrestricted and change everything
// but RO and PO. A set through the global table also goes to the process environment as
// value;MODE (so child processes inherit it); only save writes a file (the per-user file).
//
// Names beginning exactly "ZQ_" are normalised by lower-casing the rest, so ZQ_HOME and
// ZQ_Home name ZQ_home; any other name (zq_home among them) is taken as written. A look-up
// for a tool tries name + "__" + tool first.
//
// Configuration files: one variable per line, name=value;MODE (";MODE" may be left out:
// RW); white space before a ";" stays in the value, trailing white space of a value without
// ";" does not. A line whose first character is '#' or '%' is a comment. Lines are read in
// pieces of at most 511 characters, each piece taken as a line of its own. Lines that do not
// parse, and names not beginning "ZQ_", are skipped without a message.
//
// No operation here reports a message. Single-threaded.
#pragma once

#include "base/HashTable.h"
#include "base/PathName.h"
#include "base/ZQVar.h"

class ZQEnvIter;

// A table of variables that it owns, keyed by the normalised name (case-sensitive).
class ZQEnvironment : private HashTable {
public:
    ZQEnvironment();
    // Copies every variable.
    ZQEnvironment(const ZQEnvironment& other);
    ZQEnvironment& operator=(const ZQEnvironment& other);
    virtual ~ZQEnvironment();

    // name with the part after a leading "ZQ_" (up to a '=') lower-cased; other names as
    // they are.
    static String normalise(const String& name);

    // The variable of the normalised name, or null.
    ZQVar* getVar(const String& name) const;
    // With a non-empty tool, the variable name + "__" + tool, else (or when that is absent)
    // the variable name; null when neither exists.
    ZQVar* getVar(const String& name, const String& tool) const;

    // The one operation that stores. An absent variable is created (modified 0) with value
    // and mode; an RO or PO variable is never changed; a PW variable only by an unrestricted
    // set; anything else gets the new value and mode. Answers the variable, or null when
    // refused.
    ZQVar* setVar(const String& name, const String& value, int mode, bool restricted);
    // setVar of every variable of other, restricted for RW and RO variables, unrestricted
    // for PW and PO ones.
    void merge(const ZQEnvironment& other);

    // An unrestricted setVar that marks the variable modified: 0, or -1 when refused.
    virtual int set(const String& name, const String& value, int mode);
    // set of name + "__" + tool.
    int setForTool(const String& name, const String& tool, const String& value, int mode);
    // set of the number in decimal ("%d").
    int setInt(const String& name, int number, int mode);
    int setIntForTool(const String& name, const String& tool, int number, int mode);

    // Loads the table again from its sources: 0, or -1 when they could not be read.
    virtual int reload() = 0;
    // Writes the variables marked modified into the per-user file (keeping the values that
    // the file holds as RO, PW or PO): 0, or -1 when the file cannot be written.
    virtual int save();

    // Reads a configuration file into this table (restricted sets): 0, or -1 when it cannot
    // be opened.
    int readFile(const PathName& path);
    // Writes every variable, sorted by name (byte order), one "name=value;RW" line each,
    // whatever its mode: 0, or -1 when the file cannot be created or written.
    int writeFile(const PathName& path) const;
    // Passes one line (name=value;MODE) through the line grammar and stores it with setVar:
    // the variable, or null when the line is rejected, the name does not begin "ZQ_", or the
    // mode refuses the set.
    ZQVar* setFromLine(const char* line, bool restricted);

    // The number of variables.
    using HashTable::count;
    // Deletes every variable.
    void clear();

protected:
    // Stores the variable under its name as given (no normalisation, no mode check); an
    // existing one of that name takes the value and mode.
    ZQVar* insert(const String& name, const String& value, int mode);

private:
    friend class ZQEnvIter;

    // Keys are the variables' names (String); entries are owned ZQVar objects.
    uint32_t hash(const void* key) const override;
    const void* keyOf(const void* entry) const override;
    int equal(const void* a, const void* b) const override;
    void* copy(void* entry, int mode) override;
    void deleteEntry(void* entry, int mode) override;
};

// A walk over the variables of a table, in table order. Copyable; valid while the table is
// unchanged.
class ZQEnvIter {
public:
    // Positioned on the first variable.
    explicit ZQEnvIter(const ZQEnvironment& environment);

    // The first variable, or null when the table is empty.
    ZQVar* first();
    // The next variable, or null at the end (where it stays).
    ZQVar* next();
    // The variable at the position, or null at the end.
    ZQVar* current() const;

private:
    HashTableIter walk_;
};

// A table read from one file.
class ZQFileEnvironment : public ZQEnvironment {
public:
    explicit ZQFileEnvironment(const PathName& file);

    const PathName& file() const { return file_; }
    // Clears the table and reads the file: 0, or -1 when it cannot be opened.
    int reload() override;

private:
    PathName file_;
};

// The per-user part: the table of the per-user file, which is named by the process
// variable ZorquelUserEnv (a path text) or else is ZorquelUserEnv.txt in the user's home
// directory ("." when that is unknown), as found when the object is made.
class ZQUserEnvPart : public ZQFileEnvironment {
public:
    ZQUserEnvPart();

    // The per-user file as the environment names it now.
    static PathName userFile();

    // ZQEnvironment::set on this table; when accepted, the process variable of the name is
    // set to value + ";" + the mode's text. 0, or -1 when refused.
    int set(const String& name, const String& value, int mode) override;
};

class ZQUBEnvironment;

// The base part: defaults, process variables, the home default and the installation file.
class ZQBaseEnvPart : public ZQEnvironment {
public:
    // owner: the global table whose user part supplies ZQ_home when this part has none.
    explicit ZQBaseEnvPart(const ZQUBEnvironment* owner);
    ZQBaseEnvPart(const ZQBaseEnvPart&) = delete;
    ZQBaseEnvPart& operator=(const ZQBaseEnvPart&) = delete;

    // The built-in default of ZQ_home on this platform.
    static const char* defaultHome();
    // The installation file under the home directory text home ("." when empty).
    static PathName installationFile(const String& home);

    // Rebuilds the part (defaults, process variables, home default) and reads the
    // installation file: the result of reading that file.
    int reload() override;

private:
    void insertDefaults();
    void readProcessVariables();
    String homeValue();

    const ZQUBEnvironment* owner_;
};

// The global table: the merge of its base and user parts.
class ZQUBEnvironment : public ZQEnvironment {
public:
    // Both parts empty; the user part finds its file now. Call reload to load.
    ZQUBEnvironment();
    ZQUBEnvironment(const ZQUBEnvironment&) = delete;
    ZQUBEnvironment& operator=(const ZQUBEnvironment&) = delete;
    ~ZQUBEnvironment() override;

    // The process-wide table: on the first call it is made, loaded and its locale settings
    // applied (ZQ_lc_ctype and ZQ_lc_collate, when not empty, become LC_CTYPE and
    // LC_COLLATE in the process environment and in the C library's locale; a locale the
    // host does not have leaves the C library's locale unchanged).
    static ZQUBEnvironment* instance();
    // Makes environment (owned by the caller; null: made again on next use) the global
    // table; answers the previous one, which is not deleted.
    static ZQUBEnvironment* setInstance(ZQUBEnvironment* environment);

    const ZQBaseEnvPart& basePart() const { return base_; }
    const ZQUserEnvPart& userPart() const { return user_; }

    // ZQEnvironment::set on the merged table and, when accepted, the user part's set (which
    // also sets the process variable); answers the user part's result (-1 when refused).
    int set(const String& name, const String& value, int mode) override;
    // Reloads the user part, then the base part, and merges base, then user into this
    // table, dropping every unsaved set. 0 when at least one of the two files was read, -1
    // when neither could be opened.
    int reload() override;
    // Applies ZQ_lc_ctype and ZQ_lc_collate as instance describes.
    void applyLocale() const;

private:
    ZQBaseEnvPart base_;
    ZQUserEnvPart user_;
};
