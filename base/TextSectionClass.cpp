// TextSectionClass: the methods of script text sections, the class "TextSection", and the
// commands "expand_text" and "expand_file".
#include "base/TextSectionClass.h"

#include "base/ExceptionHandler.h"
#include "base/ExpandText.h"
#include "base/FileContents.h"
#include "base/PathName.h"
#include "base/TclClass.h"
#include "base/TclClassWords.h"
#include "base/TclError.h"
#include "base/TclGC.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Serves both as the registered class name and as the class named in the message of asSection.
constexpr char kTextSectionClassName[] = "TextSection";
// The variable that holds the name of the section being filled while an expansion runs.
constexpr char kCurrentSection[] = "current_section";
constexpr char kNoContext[] = "nocontext";

// The most words of "indent": sect indent sign n string.
constexpr int kIndentMostWords = 5;
// The words of the commands before their context words.
constexpr int kExpandWords = 3;

Tcl_Interp* binding() {
    return KlbTclGlobs::interp();
}

// The section object is; null after pushing ERROR 210037.
TclTextSection* asSection(TclObject* object) {
    // The object must not be null, because its name goes into the message; callers that look an
    // object up test for null first.
    auto* section = rtti_cast<TclTextSection>(object);
    if (section == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNotOfClass) << object->name()
                                                                     << kTextSectionClassName;
    }
    return section;
}

// Returns TCL_ERROR so that a method can report and leave in one statement. The second word is
// named only when there is one.
int wrongWords(int count, Tcl_Obj* const words[]) {
    ExceptionHandler::instance().add(ERROR, kMessageSectionWords)
        << wordText(words[0]) << (count > 1 ? wordText(words[1]) : "");
    return TCL_ERROR;
}

// Reads an integer word; a bad one pushes ERROR 210048 with Tcl's text.
bool readInteger(Tcl_Obj* word, int& value) {
    Tcl_Interp* interpreter = binding();
    if (Tcl_GetIntFromObj(interpreter, word, &value) == TCL_OK) return true;
    ExceptionHandler::instance().add(ERROR, kMessageTclError)
        << String(Tcl_GetStringResult(interpreter));
    // The message takes Tcl's text first, because resetting the result discards it. Afterwards the
    // error is reported on the error stack alone.
    Tcl_ResetResult(interpreter);
    return false;
}

void setSectionResult(const char* text) {
    Tcl_SetObjResult(binding(), Tcl_NewStringObj(text, -1));
}

void setSectionResult(int number) {
    Tcl_SetObjResult(binding(), Tcl_NewIntObj(number));
}

// ---- the section methods -----------------------------------------------------------------

int appendMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count < 3) return wrongWords(count, words);
    // Arguments start at index 2, behind the object and method words, and are joined without
    // separators.
    for (int index = 2; index < count; ++index) section->append(wordText(words[index]));
    return TCL_OK;
}

int appendSectMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count < 3) return wrongWords(count, words);
    // Sources are looked up and appended one at a time, so when a later name fails, the text of
    // the earlier ones stays in the section.
    for (int index = 2; index < count; ++index) {
        TclObject* other = TclObject::findObject(wordText(words[index]), 1);
        TclTextSection* source = other == nullptr ? nullptr : asSection(other);
        if (source == nullptr) return TCL_ERROR;
        section->appendSection(*source);
    }
    return TCL_OK;
}

// sect indent ?+|-? ?n? ?string?
int indentMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    // The words are read from left to right with next as the cursor. For "sect indent + 2 string"
    // the sign moves it to 3, the number to 4 and the string to 5, which equals count, and the
    // level rises by 2.
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count > kIndentMostWords) return wrongWords(count, words);
    if (count == 2) {
        setSectionResult(section->indentLevel());
        return TCL_OK;
    }
    int next = 2;
    const char* sign = wordText(words[next]);
    // The sign has to be a word of its own. A word such as "-2" is read as a number instead and
    // sets the level to -2, which writes no copies of the string.
    const bool increase = std::strcmp(sign, "+") == 0;
    const bool decrease = std::strcmp(sign, "-") == 0;
    if (increase || decrease) ++next;
    // The default applies when a sign stands alone: "sect indent +" raises the level by one.
    // Without a sign, the word at index 2 must be an integer.
    int n = 1;
    if (next < count && !readInteger(words[next++], n)) return TCL_ERROR;
    if (next < count) section->setIndentString(String(wordText(words[next++])));
    if (next < count) return wrongWords(count, words);
    if (increase) {
        section->increaseIndent(n);
    } else if (decrease) {
        section->decreaseIndent(n);
    } else {
        section->setIndentLevel(n);
    }
    return TCL_OK;
}

int indentStringMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count > 3) return wrongWords(count, words);
    if (count == 3) {
        section->setIndentString(String(wordText(words[2])));
    } else {
        // Only the query sets a result; it returns the string itself, not the indentation of the
        // current line.
        setSectionResult(section->indentString().chars());
    }
    return TCL_OK;
}

int tabWidthMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count > 3) return wrongWords(count, words);
    if (count == 2) {
        setSectionResult(section->tabWidth());
        return TCL_OK;
    }
    int width = 0;
    if (!readInteger(words[2], width)) return TCL_ERROR;
    // The section refuses widths below 1 and keeps its old one, so the modulo in its tab rule
    // never divides by zero.
    if (section->setTabWidth(width) != 0) {
        ExceptionHandler::instance().add(ERROR, kMessageTabWidth) << width;
        return TCL_ERROR;
    }
    return TCL_OK;
}

int lineNrMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count != 2) return wrongWords(count, words);
    setSectionResult(section->lineNr());
    return TCL_OK;
}

int columnNrMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count != 2) return wrongWords(count, words);
    // While the indentation is pending this is the column at its end, not 1.
    setSectionResult(section->currentColumn());
    return TCL_OK;
}

int contentsMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count != 2) return wrongWords(count, words);
    // The length is passed explicitly, so the copy does not depend on finding the terminator.
    Tcl_SetObjResult(binding(), Tcl_NewStringObj(section->contents(), section->length()));
    return TCL_OK;
}

// sect write channel: Tcl's "puts -nonewline channel text".
int writeMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count != 3) return wrongWords(count, words);
    TclWords puts;
    puts.append("puts");
    puts.append("-nonewline");
    puts.append(words[2]);
    puts.append(Tcl_NewStringObj(section->contents(), section->length()));
    Tcl_Interp* interpreter = binding();
    // Global evaluation finds the global puts even when the caller's namespace has a command of
    // that name.
    if (Tcl_EvalObjv(interpreter, puts.count(), puts.words(), TCL_EVAL_GLOBAL) != TCL_OK) {
        errorFromTcl(interpreter);
        return TCL_ERROR;
    }
    // Drops whatever puts left, so a successful write has an empty result.
    Tcl_ResetResult(interpreter);
    return TCL_OK;
}

int pushIndentMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count > 3) return wrongWords(count, words);
    // The default makes later lines start under the next character: after "ab" on a line without
    // indentation the column is 3, and following lines begin there. A number in word 2 replaces
    // it.
    int column = section->currentColumn();
    if (count == 3 && !readInteger(words[2], column)) return TCL_ERROR;
    // The limit is the end of the current prefix, not of the whole indentation. With an empty
    // prefix and level 1 of four blanks, column 3 is accepted although lines so far start at 5.
    if (section->pushIndent(column) != 0) {
        ExceptionHandler::instance().add(ERROR, kMessagePushLeftOfPrefix) << column;
        return TCL_ERROR;
    }
    return TCL_OK;
}

int popIndentMethod(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclTextSection* section = asSection(object);
    if (section == nullptr) return TCL_ERROR;
    if (count != 2) return wrongWords(count, words);
    // Fails when there are more pops than pushes; the current indentation is then left as it was.
    if (section->popIndent() != 0) {
        ExceptionHandler::instance().add(ERROR, kMessageNothingPushed) << object->name();
        return TCL_ERROR;
    }
    return TCL_OK;
}

// TextSection new
TclObject* makeSection(TclClass* cls, int count, Tcl_Obj* const /*words*/[]) {
    // The two words are the class and "new". Null tells the caller that no object was made and
    // that the reason is on the error stack.
    if (count != 2) {
        ExceptionHandler::instance().add(ERROR, kMessageNewTakesNoArguments) << cls->name();
        return nullptr;
    }
    return new TclTextSection(cls);
}

// ---- expansion ---------------------------------------------------------------------------

// Context words: "nocontext" alone, or name/value pairs.
bool validContext(int count, Tcl_Obj* const words[]) {
    // With count 4 the single context word must be "nocontext"; 5 gives one pair; 6 leaves a name
    // without a value and is refused. "nocontext" followed by another word is an ordinary pair
    // that sets a variable of that name.
    const int context = count - kExpandWords;
    if (context == 1) return std::strcmp(wordText(words[kExpandWords]), kNoContext) == 0;
    return context % 2 == 0;
}

// Runs the expansion with the collector suspended.
int expandSuspended(Tcl_Interp* interpreter, TclTextSection& section, const char* text) {
    // The object needs a name: an unnamed temporary would end the suspension before expandText
    // starts. It lasts until expandText has returned, whatever its code.
    const GarbageCollector::Suspension substituting;
    return expandText(interpreter, section, text);
}

// The section named by word 1, or null after pushing ERROR 210036 or 210037.
TclTextSection* namedSection(Tcl_Obj* word) {
    TclObject* object = TclObject::findObject(wordText(word), 1);
    return object == nullptr ? nullptr : asSection(object);
}

// An expansion with context words, waiting for its frame. Tcl 8.6 pushes variable frames
// only inside its own commands, so the expansion runs in the frame of an anonymous procedure
// ("apply" of a lambda without arguments, in the caller's namespace) whose body is the
// binding's command kContextCommand; that command takes the newest waiting expansion.
struct ContextExpansion {
    // Both pointers are borrowed from the running command, which must outlive the expansion.
    int count;
    Tcl_Obj* const* words;
    const char* text;
    int code;    // the expansion's code, when the frame could not carry it
    bool taken;  // kContextCommand ran for it
};

// Used as a stack. A template can itself expand with context, so several expansions may wait at
// once and the last one pushed is the innermost. The entries point to locals of expandWithContext,
// which removes its own before it returns.
std::vector<ContextExpansion*>& waitingExpansions() {
    static std::vector<ContextExpansion*> waiting;
    return waiting;
}

// Fully qualified, so the lambda finds the command from whatever namespace it runs in.
constexpr char kContextCommand[] = "::klb::expandInContext";

// Sets the context pairs and current_section in the current frame and expands. Codes other
// than ok and error cannot leave a procedure frame as they are: they are kept in the waiting
// expansion instead.
int contextCommand(void* /*clientData*/, Tcl_Interp* interpreter, int /*count*/,
                   Tcl_Obj* const /*words*/[]) {
    std::vector<ContextExpansion*>& waiting = waitingExpansions();
    // The taken mark stops a script inside the template from calling this command directly and
    // starting the same expansion again; such a call gets an ordinary Tcl error.
    if (waiting.empty() || waiting.back()->taken) {
        Tcl_SetObjResult(interpreter, Tcl_NewStringObj("no expansion is waiting", -1));
        return TCL_ERROR;
    }
    ContextExpansion& expansion = *waiting.back();
    expansion.taken = true;
    const int count = expansion.count;
    Tcl_Obj* const* words = expansion.words;
    // A single context word is "nocontext" and sets nothing. With count 7 the loop sets the pairs
    // at 3 and 5. Flags 0 select the current frame, the lambda's own, so the variables vanish with
    // it and the caller's are untouched.
    if (count - kExpandWords > 1) {
        for (int index = kExpandWords; index + 1 < count; index += 2) {
            Tcl_ObjSetVar2(interpreter, words[index], nullptr, words[index + 1], 0);
        }
    }
    TclTextSection* section = namedSection(words[1]);
    if (section == nullptr) {
        // The reason already lies on the error stack. The code travels back in the expansion and
        // finishExpansion then moves the messages into Tcl.
        expansion.code = TCL_ERROR;
        return TCL_OK;
    }
    // Set after the pairs, so a plain context variable of the same name is overwritten by the
    // section's name.
    Tcl_SetVar(interpreter, kCurrentSection, section->name(), 0);
    const int code = expandSuspended(interpreter, *section, expansion.text);
    // A break, for example, would be turned into an error by the procedure frame. It is stored
    // instead, the frame ends normally, and expandWithContext returns the break to its caller.
    if (code == TCL_OK || code == TCL_ERROR) return code;
    expansion.code = code;
    return TCL_OK;
}

// The lambda {{} kContextCommand namespace} for the caller's namespace.
Tcl_Obj* contextLambda(Tcl_Interp* interpreter) {
    // The empty object is the lambda's argument list. The namespace is given because apply would
    // otherwise run the body in the global one, and commands named in the template would no longer
    // resolve as they do for the caller.
    Tcl_Obj* parts[] = {
        Tcl_NewObj(),
        Tcl_NewStringObj(kContextCommand, -1),
        Tcl_NewStringObj(Tcl_GetCurrentNamespace(interpreter)->fullName, -1),
    };
    return Tcl_NewListObj(static_cast<int>(std::size(parts)), parts);
}

int expandWithContext(Tcl_Interp* interpreter, int count, Tcl_Obj* const words[],
                      const char* text) {
    ContextExpansion expansion{count, words, text, TCL_OK, false};
    std::vector<ContextExpansion*>& waiting = waitingExpansions();
    // Must be pushed before the evaluation, since contextCommand receives no arguments and finds
    // its work only here. The pop follows for failed evaluations too, so the list never keeps a
    // pointer to this local.
    waiting.push_back(&expansion);
    TclWords call;
    call.append("apply");
    call.append(contextLambda(interpreter));
    const int code = Tcl_EvalObjv(interpreter, call.count(), call.words(), 0);
    waiting.pop_back();
    // An error of the frame itself wins. Otherwise the stored code counts, which is still TCL_OK
    // when contextCommand had nothing to store.
    return code != TCL_OK ? code : expansion.code;
}

// Expands directly in the caller's frame, so the template reads and changes the caller's
// variables. Only current_section is borrowed and put back, which lets an expansion nested in
// another section's template return to the outer name.
int expandInCallersContext(Tcl_Interp* interpreter, Tcl_Obj* const words[], const char* text) {
    TclTextSection* section = namedSection(words[1]);
    if (section == nullptr) return TCL_ERROR;
    const char* previous = Tcl_GetVar(interpreter, kCurrentSection, 0);
    // Made before the variable is set, because the string from Tcl_GetVar belongs to the variable
    // and may not outlive the change.
    const String kept(previous);
    // An array of that name stays as it is.
    if (Tcl_SetVar(interpreter, kCurrentSection, section->name(), 0) == nullptr) {
        // Leaves before the clean-up below, which would otherwise unset the whole array.
        Tcl_ResetResult(interpreter);
        return expandSuspended(interpreter, *section, text);
    }
    const int code = expandSuspended(interpreter, *section, text);
    // Runs for failed expansions as well. A variable that was unset or empty before ends up unset.
    if (kept.isEmpty()) {
        Tcl_UnsetVar(interpreter, kCurrentSection, 0);
    } else {
        Tcl_SetVar(interpreter, kCurrentSection, kept.chars(), 0);
    }
    return code;
}

// Ends an expand command: the messages pushed during it go into Tcl; success leaves an
// empty result.
int finishExpansion(Tcl_Interp* interpreter, const TclCommandScope& scope, int code) {
    // Compares with the count at the start of the command, so older messages alone do not trigger
    // the move. An error without new messages already has its text in Tcl's result, which stays;
    // codes such as break also pass with the result unchanged.
    if (code == TCL_ERROR && ExceptionHandler::instance().count() > scope.start()) {
        return moveErrorStackToTcl();
    }
    if (code == TCL_OK) Tcl_ResetResult(interpreter);
    return code;
}

// expand_text section text ?context ...?
int expandTextCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                      Tcl_Obj* const words[]) {
    // Must come before anything that can push a message, because finishExpansion takes its start
    // as the mark between old and new messages.
    TclCommandScope scope(interpreter);
    const GarbageCollector::WordsInUse held(count, words);
    if (count < kExpandWords) return TclException(kMessageExpandTextWords).raise();
    // A named local, since the expansion reads the characters through a plain pointer and the
    // filter's text has to live until it ends.
    const ExpTextFilter filtered(wordText(words[2]));
    return finishExpansion(interpreter, scope,
                           expandIntoSection(interpreter, count, words, filtered.text().chars()));
}

// expand_file section file ?context ...?
int expandFileCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                      Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    const GarbageCollector::WordsInUse held(count, words);
    if (count < kExpandWords) return TclException(kMessageExpandFileWords).raise();
    // Differs from expand_text only in the source of the text: word 2 names a file, and its
    // contents are passed on without ExpTextFilter.
    const FileContents file(PathName(String(wordText(words[2]))));
    return finishExpansion(interpreter, scope,
                           expandIntoSection(interpreter, count, words, file.text().chars()));
}

}  // namespace

const std::type_info& TclTextSection::typeId() const {
    return typeid(TclTextSection);
}

// The answer is an untyped pointer, so it must be the address of exactly the type asked for. The
// TextSection part may lie at another address than the object, hence the static_cast before the
// conversion; other types are left to the base class.
void* TclTextSection::castTo(const std::type_info& type) {
    if (type == typeid(TclTextSection)) return this;
    if (type == typeid(TextSection)) return static_cast<TextSection*>(this);
    return TclGCObject::castTo(type);
}

void setUpTextSectionClass() {
    static const char* const supers[] = {"GCObject", nullptr};
    // Both tables are static, so they remain valid after this function returns, and each ends with
    // a null entry in place of a length.
    static const TclClass::MethodEntry methods[] = {
        {"append", appendMethod},
        {"appendSect", appendSectMethod},
        {"indent", indentMethod},
        {"indentString", indentStringMethod},
        {"tabWidth", tabWidthMethod},
        {"lineNr", lineNrMethod},
        {"columnNr", columnNrMethod},
        {"contents", contentsMethod},
        {"write", writeMethod},
        {"pushIndent", pushIndentMethod},
        {"popIndent", popIndentMethod},
        {nullptr, nullptr},
    };
    new TclClass(kTextSectionClassName, makeSection, supers, methods, nullptr);
}

void registerExpandCommands(Tcl_Interp* interpreter) {
    Tcl_CreateObjCommand(interpreter, "expand_file", expandFileCommand, nullptr, nullptr);
    Tcl_CreateObjCommand(interpreter, "expand_text", expandTextCommand, nullptr, nullptr);
    // Not meant for scripts: it is the body of the lambda from contextLambda, and expansions with
    // context words depend on it.
    Tcl_CreateObjCommand(interpreter, kContextCommand, contextCommand, nullptr, nullptr);
}

// Needs at least three words, since word 1 is read as the section; both commands check this first.
// Three words expand in the caller's frame. More words expand in a frame of their own, where
// "nocontext" leaves current_section as the only variable set beforehand.
int expandIntoSection(Tcl_Interp* interpreter, int count, Tcl_Obj* const words[],
                      const char* text) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    // Taken before a message is added, so only this call's messages are moved into Tcl.
    const int start = stack.count();
    if (text == nullptr) {
        stack.add(ERROR, kMessageNoText) << wordText(words[0]);
        return moveErrorStackToTcl(interpreter, start);
    }
    if (count <= kExpandWords) return expandInCallersContext(interpreter, words, text);
    if (!validContext(count, words)) {
        stack.add(ERROR, kMessageContextWords) << wordText(words[0]);
        return moveErrorStackToTcl(interpreter, start);
    }
    return expandWithContext(interpreter, count, words, text);
}
