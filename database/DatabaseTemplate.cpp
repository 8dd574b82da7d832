// DatabaseTemplate: finding, reading and expanding SQL templates, and the Tcl commands of
// their interpreters.
#include "database/DatabaseTemplate.h"

#include "base/ExceptionHandler.h"
#include "base/ExpandText.h"
#include "base/HomeFileName.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/TclError.h"
#include "base/TclInterp.h"
#include "base/TextSection.h"
#include "base/VersionInfo.h"
#include "base/ZQEnvironment.h"
#include "base/ZQ_PathName.h"
#include "database/Database.h"
#include "message/Messages110.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <cstdio>
#include <cstring>
#include <memory>

// Turns an SQL template file into one line of statement text and lets Tcl fill in its values
// before the text is run. A constructor finds and reads the file and seeds the variables from the
// configuration; the caller then sets its own variables, calls expand and hands the text to the
// database, as runTemplate does. Expansion copies the variables into Tcl globals, and the commands
// registered here run while it is under way. An invoked template works in the same interpreter as
// its invoker, so the two share those globals. Failures go to the global error stack or, inside a
// command, into the Tcl result.
const char* const DatabaseTemplate::kExtension = "dbt";

namespace {

// A command's words: its name and its one argument.
constexpr int kOneArgumentWords = 2;
constexpr char kCommentStart = '#';
constexpr char kSqlStringQuote = '\'';
constexpr char kSqlNameQuote = '"';
// Ends a statement of the expanded script (Database::runScript).
constexpr char kStatementEnd = ';';

// Tcl copies the characters, so the text may be destroyed once the object exists.
Tcl_Obj* newStringObj(const String& text) {
    return Tcl_NewStringObj(text.chars(), static_cast<int>(text.length()));
}

int failWith(Tcl_Interp* interpreter, const char* text) {
    Tcl_SetObjResult(interpreter, Tcl_NewStringObj(text, -1));
    return TCL_ERROR;
}

// The template file of name.extension: in "templates", or below it for a name with a
// relative directory.
ZQ_PathName templateFile(const String& name, const String& extension) {
    // A plain name is looked up directly. For "sub/n" the directory "sub" is joined to the
    // templates directory and "n" becomes the file name.
    if (firstSeparator(name) < 0) return ZQ_TplName(name, extension);
    String directory(ZQ_PathName::fixedDirName(ZQ_PathName::Templates));
    joinPath(directory, directoryOf(name));
    return ZQ_PathName(directory, fileOf(name), extension);
}

// Without an extension no dot is added: "n" and "dbt" give "n.dbt", "n" and an empty extension
// give "n".
String fileNameOf(const String& name, const String& extension) {
    return extension.isEmpty() ? name : name + "." + extension;
}

// The template an "invoke" argument names: an absolute path as it is, anything else as a
// template name without its extension.
std::unique_ptr<DatabaseTemplate> invokedTemplate(const String& argument, Tcl_Interp* interpreter) {
    // An absolute path must already carry its extension, because none is appended to it; "sub/n"
    // becomes "sub/n.dbt".
    if (!isRelative(argument)) {
        return std::make_unique<DatabaseTemplate>(PathName(argument), interpreter);
    }
    return std::make_unique<DatabaseTemplate>(argument, String(DatabaseTemplate::kExtension),
                                              interpreter);
}

// The client data is the template that made the interpreter, not the one being expanded: in nested
// invokes the variables and the log name still come from the outermost template.
int invokeCommand(ClientData data, Tcl_Interp* interpreter, int objc, Tcl_Obj* const objv[]) {
    if (objc != kOneArgumentWords) {
        return failWith(interpreter, "wrong # args, should be: invoke <template>");
    }
    const auto* outermost = static_cast<const DatabaseTemplate*>(data);
    TclCommandScope scope(interpreter);
    String argument;
    if (resolveHomeFileName(String(Tcl_GetString(objv[1])), argument, interpreter) != 0) {
        return TCL_ERROR;
    }
    std::unique_ptr<DatabaseTemplate> invoked = invokedTemplate(argument, interpreter);
    // A failed load has left its messages on the error stack; they are moved into the Tcl result,
    // from the scope's start on, so that the calling script sees them.
    if (!invoked->loaded()) return moveErrorStackToTcl(interpreter, scope.start());
    // Copied after loading, so the outermost template's values replace the configuration values
    // the invoked one has just read.
    invoked->copyVariablesFrom(*outermost);
    if (invoked->expand() != 0) {
        // The interpreter is shared, so its result still holds the inner error. The template's
        // name goes on a new line below it, and nested invokes add one such line per level.
        const bool hasText = *Tcl_GetStringResult(interpreter) != '\0';
        Tcl_AppendResult(interpreter, hasText ? "\n" : "", "invoked template '",
                         invoked->fileName().chars(), "' failed", static_cast<char*>(nullptr));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interpreter, newStringObj(invoked->text()));
    return TCL_OK;
}

int logCommand(ClientData data, Tcl_Interp* interpreter, int objc, Tcl_Obj* const objv[]) {
    if (objc != kOneArgumentWords) return failWith(interpreter, "wrong # args, should be: log <msg>");
    const auto* outermost = static_cast<const DatabaseTemplate*>(data);
    // With no connected database the message is dropped and the command still succeeds.
    if (Database* database = Database::connected()) {
        Message line(MESSAGE, "%1: %2");
        line << outermost->fileName() << String(Tcl_GetString(objv[1]));
        database->report(line);
    }
    // An empty result makes a log call inside a template expand to nothing instead of leaving
    // stray text in the SQL.
    Tcl_ResetResult(interpreter);
    return TCL_OK;
}

// The text between two quote characters, every quote inside doubled.
String quoted(const char* text, char quote) {
    String result(quote, 1);
    for (const char* p = text; *p != '\0'; ++p) {
        result += *p;
        if (*p == quote) result += quote;
    }
    result += quote;
    return result;
}

// Serves both sqlQuote and sqlName; the client data tells them apart.
int quoteCommand(ClientData data, Tcl_Interp* interpreter, int objc, Tcl_Obj* const objv[]) {
    const char quote = static_cast<char>(reinterpret_cast<std::intptr_t>(data));
    if (objc != kOneArgumentWords) {
        return failWith(interpreter, quote == kSqlStringQuote
                                           ? "wrong # args, should be: sqlQuote <text>"
                                           : "wrong # args, should be: sqlName <text>");
    }
    const char* text = Tcl_GetString(objv[1]);
    // The script is split at every ';', quoted or not: such a text cannot be written safely.
    if (std::strchr(text, kStatementEnd) != nullptr) {
        return failWith(interpreter, "a text holding ';' cannot be written into a template's SQL");
    }
    Tcl_SetObjResult(interpreter, newStringObj(quoted(text, quote)));
    return TCL_OK;
}

// The character itself travels in the pointer value, so nothing is allocated and the commands need
// no delete procedure.
ClientData quoteData(char quote) {
    return reinterpret_cast<ClientData>(static_cast<std::intptr_t>(quote));
}

}  // namespace

DatabaseTemplate::DatabaseTemplate(const String& name, const String& extension,
                                   Tcl_Interp* interpreter)
    : name_(name),
      extension_(extension),
      fileName_(fileNameOf(name, extension)),
      variables_(hashString),
      interpreter_(interpreter) {
    const ZQ_PathName file = templateFile(name, extension);
    // Returning here leaves loaded_ at 0 and the text empty; callers must test loaded(), since a
    // constructor returns no status.
    if (!file.found()) {
        ExceptionHandler::instance().add(ERROR, kMessageTemplateNotFound) << fileName_;
        return;
    }
    load(String(file.fullName()));
}

DatabaseTemplate::DatabaseTemplate(const PathName& path, Tcl_Interp* interpreter)
    : fileName_(path.fullName()), variables_(hashString), interpreter_(interpreter) {
    String resolved;
    // If the home directory cannot be resolved, the path is tried as given, and load reports it if
    // it cannot be opened.
    if (resolveHomeFileName(fileName_, resolved) != 0) resolved = fileName_;
    load(resolved);
}

DatabaseTemplate::~DatabaseTemplate() {
    // A borrowed interpreter, as in an invoked template, is still in use by its owner and must
    // stay.
    if (ownsInterpreter_) deleteTclInterp(interpreter_);
}

void DatabaseTemplate::load(const String& path) {
    std::FILE* file = std::fopen(path.chars(), "r");
    if (file != nullptr) {
        readLines(file);
        // The error flag has to be read before fclose, which ends the stream's life.
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (!failed) {
            setConfigurationVariables();
            loaded_ = 1;
            return;
        }
        // Drops the lines read before the error, so a half-read script is never left behind.
        text_ = String();
    }
    ExceptionHandler& stack = ExceptionHandler::instance();
    stack.add(Message::systemError());
    stack.add(ERROR, 10201) << path;
}

void DatabaseTemplate::readLines(std::FILE* file) {
    String line;
    for (;;) {
        // A nonzero answer can still come with text: for a file ending in "b" without a line end,
        // "b" is added and the loop then stops.
        const bool complete = line.readLine(file) == 0;
        if (!complete && line.isEmpty()) return;
        addLine(line);
        if (!complete) return;
    }
}

void DatabaseTemplate::addLine(const String& line) {
    String content = line;
    // A last line without a line end still carries the CR of a CRLF file.
    if (!content.isEmpty() && content[content.length() - 1] == '\r') {
        content.truncate(content.length() - 1);
    }
    // Tested after the CR is cut, so a lone CR counts as empty. Only the first character is
    // checked: a '#' after a blank stays in the text.
    if (content.isEmpty() || content[0] == kCommentStart) return;
    text_ += content;
    // The blank keeps the last word of one line apart from the first word of the next.
    text_ += ' ';
}

// Runs during loading, before a caller can set anything, so a caller's variable of the same name
// wins.
void DatabaseTemplate::setConfigurationVariables() {
    ZQEnvIter walk(*ZQUBEnvironment::instance());
    for (ZQVar* var = walk.first(); var != nullptr; var = walk.next()) {
        variables_.insert(var->name(), var->value());
    }
}

void DatabaseTemplate::setVariable(const char* name, const String& value) {
    variables_.insert(String(name), value);
}

void DatabaseTemplate::setVariable(const char* name, int value) {
    // Three digits per byte cover any int, plus the sign and the terminator: 14 characters for a
    // 4-byte int, where -2147483648 needs 12.
    char text[sizeof(int) * 3 + 2];
    std::snprintf(text, sizeof text, "%d", value);
    setVariable(name, String(text));
}

const String* DatabaseTemplate::variable(const char* name) const {
    return variables_.lookup(String(name));
}

void DatabaseTemplate::copyVariablesFrom(const DatabaseTemplate& other) {
    ValueDictIter<String, String> walk(other.variables_);
    for (ValueAssoc<String, String>* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        variables_.insert(entry->key, entry->value);
    }
}

Tcl_Interp* DatabaseTemplate::interpreter() {
    if (interpreter_ != nullptr) return interpreter_;
    interpreter_ = createTclInterp();
    ownsInterpreter_ = 1;
    // The commands keep a pointer to this template. It stays valid because the class cannot be
    // copied and the destructor deletes the interpreter it made.
    Tcl_CreateObjCommand(interpreter_, "invoke", invokeCommand, this, nullptr);
    Tcl_CreateObjCommand(interpreter_, "log", logCommand, this, nullptr);
    Tcl_CreateObjCommand(interpreter_, "sqlQuote", quoteCommand, quoteData(kSqlStringQuote), nullptr);
    Tcl_CreateObjCommand(interpreter_, "sqlName", quoteCommand, quoteData(kSqlNameQuote), nullptr);
    registerVersionInfo(interpreter_);
    return interpreter_;
}

int DatabaseTemplate::setTclVariables(Tcl_Interp* interpreter) {
    ValueDictIter<String, String> walk(variables_);
    for (ValueAssoc<String, String>* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        // Set as globals because an invoke may run inside a Tcl procedure. On failure Tcl leaves
        // the reason in the result, where expand picks it up.
        if (Tcl_SetVar2(interpreter, entry->key.chars(), nullptr, entry->value.chars(),
                        TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
            return TCL_ERROR;
        }
    }
    return TCL_OK;
}

int DatabaseTemplate::expand() {
    // A text without '~' or '\\' on one line expands to itself: it needs no interpreter,
    // which costs more to make than most scripts take to run.
    if (std::strpbrk(text_.chars(), "~\\\n") == nullptr) {
        expanded_ = 1;
        return 0;
    }
    Tcl_Interp* tcl = interpreter();
    int code = setTclVariables(tcl);
    TextSection section;
    // Skipped when a variable could not be set, so that the first error is the one reported.
    if (code == TCL_OK) code = expandText(tcl, section, text_.chars());
    // Only a complete expansion counts: a break, continue or return that ends it early fails.
    if (code != TCL_OK) {
        ExceptionHandler& stack = ExceptionHandler::instance();
        stack.add(ERROR, kMessageTclError) << String(Tcl_GetStringResult(tcl));
        stack.add(ERROR, kMessageTemplateFailed) << fileName_;
        return -1;
    }
    // The expansion was collected apart, so a failure above leaves the text as it was. From here
    // on the source is gone: another expand would work on the expanded script.
    text_ = section.contents();
    expanded_ = 1;
    return 0;
}

int runTemplate(Database& database, const char* name, const char* extension, const String& value) {
    DatabaseTemplate script{String(name), String(extension)};
    if (!script.loaded()) {
        // The early exits never reach runScript, so they record the failure in the database's
        // status themselves.
        database.setStatus(-1);
        return -1;
    }
    // Set after construction and before expand, so they replace configuration variables of the
    // same names and reach the interpreter.
    script.setVariable("databaseName", value);
    script.setVariable("tableName", value);
    if (script.expand() != 0) {
        database.setStatus(-1);
        return -1;
    }
    return database.runScript(script.text(), 0);
}
