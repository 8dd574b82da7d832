// DatabaseTemplate: an SQL script kept with the installation, whose values the Tcl
// interpreter fills in before the statements run.
//
// A template named n is the file templates/n.dbt under the first home root that holds it
// (base/ZQ_PathName.h); a name with a relative directory ("sub/n") lies below "templates".
// The file is read as lines: an empty line, or one whose first character is '#', is left
// out, and every other line is appended followed by one blank, so the whole text is one line.
// CRLF files read like LF files, and a last line without a line end is read like the others.
// Every configuration variable (base/ZQEnvironment.h) starts as a template variable of the
// same name; callers set their own with setVariable, call expand and hand text() to
// Database::runScript, which splits it at ';'.
//
// Expansion (base/ExpandText.h) sets every variable as a global Tcl variable of the
// template's interpreter and replaces "~$name" and "~[command]" by their values; a text
// without '~' or '\' is its own expansion and needs no interpreter. The
// interpreter is made on first use and owned by the template; it has, besides Tcl's
// built-in commands:
//     invoke <template>   the expanded text of another template (a name without ".dbt",
//                         relative to "templates", or an absolute path); the other template
//                         shares this interpreter and gets this template's variables
//     log <message>       writes "<file name>: <message>" to the log stream as a MESSAGE of
//                         the connected database; nothing without one
//     versionInfo <key>   the program's version information (base/VersionInfo.h)
//     sqlQuote <text>     the text as an SQL string literal: '...' with every ' doubled
//     sqlName <text>      the text as a quoted SQL identifier: "..." with every " doubled
// A value that comes from outside the program (the database name of the command line) is
// written into SQL only through sqlQuote or sqlName. Both refuse a text that holds ';'
// (a Tcl error): the script is split at every ';', inside quotes too.
#pragma once

#include "base/String.h"
#include "base/ValueDict.h"

struct Tcl_Interp;
class Database;
class PathName;

class DatabaseTemplate {
public:
    // The extension of template files, "dbt".
    static const char* const kExtension;

    // Finds name.extension under the "templates" directories and reads it. Not found:
    // ERROR 110027 with the file name. Not readable: the system error and ERROR 10201 with
    // the path. Either way loaded() is 0 and the text empty. interpreter (not owned; null:
    // made on first use and owned) expands the template; the commands above are registered
    // only on an interpreter the template makes itself ("invoke" hands its own on).
    DatabaseTemplate(const String& name, const String& extension,
                     Tcl_Interp* interpreter = nullptr);
    // Reads the file at path (a leading "~" resolved); name() and extension() stay empty.
    explicit DatabaseTemplate(const PathName& path, Tcl_Interp* interpreter = nullptr);
    DatabaseTemplate(const DatabaseTemplate&) = delete;
    DatabaseTemplate& operator=(const DatabaseTemplate&) = delete;
    // Deletes the interpreter when the template made it.
    ~DatabaseTemplate();

    const String& name() const { return name_; }
    const String& extension() const { return extension_; }
    // The name, "." and the extension, or the path's full text: how messages and "log"
    // lines name the template.
    const String& fileName() const { return fileName_; }
    // 1 once the file was read.
    int loaded() const { return loaded_; }
    // 1 after a successful expansion.
    int expanded() const { return expanded_; }
    // The statement text: the file's, then the expanded one.
    const String& text() const { return text_; }

    // Sets one variable (a later set of the same name replaces the value).
    void setVariable(const char* name, const String& value);
    // The value formatted with "%d".
    void setVariable(const char* name, int value);
    // The value of a variable, or null.
    const String* variable(const char* name) const;
    // Sets every variable of other in this template.
    void copyVariablesFrom(const DatabaseTemplate& other);

    // Expands the text: 0, and text() is the expanded script; or -1 with ERROR 210048 (the
    // Tcl error text) and ERROR 110030 (the file name) pushed, and the text unchanged.
    int expand();

    // The interpreter that expands this template, made on first use.
    Tcl_Interp* interpreter();

private:
    void load(const String& path);
    void readLines(std::FILE* file);
    void addLine(const String& line);
    void setConfigurationVariables();
    int setTclVariables(Tcl_Interp* interpreter);

    String name_;
    String extension_;
    String fileName_;
    int loaded_ = 0;
    ValueDict<String, String> variables_;
    String text_;
    int expanded_ = 0;
    Tcl_Interp* interpreter_ = nullptr;
    int ownsInterpreter_ = 0;
};

// Expands the template name.extension with the variables databaseName and tableName both
// set to value, and runs it on database as a script (stopping at the first failing
// statement). 0, or -1 with database's status -1 when the template was not found or did not
// expand; otherwise the result of Database::runScript.
int runTemplate(Database& database, const char* name, const char* extension, const String& value);
