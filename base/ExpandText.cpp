// ExpandText: the template expander over Tcl 8.6's parser (Tcl_ParseVarName and
// Tcl_ParseCommand find where a substitution ends; the parsed variable reference and the
// bracketed script are evaluated as Tcl itself would), and the indentation filter.
#include "base/ExpandText.h"

#include "base/TextSection.h"

#include <tcl.h>

#include <climits>
#include <cstring>

namespace {

// The width a tab counts in ExpTextFilter.
constexpr int kFilterTabWidth = 8;

int remaining(const char* from, const char* end) {
    return static_cast<int>(end - from);
}

// Substitutes the variable reference that begins at dollar; *after is set behind it.
int substituteVariable(Tcl_Interp* interpreter, TextSection& section, const char* dollar,
                       const char* end, const char** after) {
    Tcl_Parse parse;
    if (Tcl_ParseVarName(interpreter, dollar, remaining(dollar, end), &parse, 0) != TCL_OK) {
        return TCL_ERROR;
    }
    const Tcl_Token& reference = parse.tokenPtr[0];
    *after = reference.start + reference.size;
    const int code = Tcl_EvalTokensStandard(interpreter, parse.tokenPtr, parse.numTokens);
    Tcl_FreeParse(&parse);
    if (code == TCL_OK) section.append(Tcl_GetStringResult(interpreter));
    return code;
}

// Finds the ']' that closes the bracketed command whose script begins at script, by Tcl's
// rules for command substitution; *close is set to it.
int findCloseBracket(Tcl_Interp* interpreter, const char* script, const char* end,
                     const char** close) {
    const char* position = script;
    for (;;) {
        Tcl_Parse parse;
        if (Tcl_ParseCommand(interpreter, position, remaining(position, end), 1, &parse) !=
            TCL_OK) {
            return TCL_ERROR;
        }
        const char* next = parse.commandStart + parse.commandSize;
        const bool closed = parse.term < end && *parse.term == ']' && !parse.incomplete;
        const char* term = parse.term;
        Tcl_FreeParse(&parse);
        if (closed) {
            *close = term;
            return TCL_OK;
        }
        if (next >= end || next <= position) {
            Tcl_SetObjResult(interpreter, Tcl_NewStringObj("missing close-bracket", -1));
            return TCL_ERROR;
        }
        position = next;
    }
}

// Substitutes the result of the bracketed command whose '[' is at open; *after is set
// behind its ']'.
int substituteCommand(Tcl_Interp* interpreter, TextSection& section, const char* open,
                      const char* end, const char** after) {
    const char* script = open + 1;
    const char* close = nullptr;
    int code = findCloseBracket(interpreter, script, end, &close);
    if (code == TCL_OK) code = Tcl_EvalEx(interpreter, script, remaining(script, close), 0);
    if (code != TCL_OK) {
        section.popIndent();
        return code;
    }
    *after = close + 1;
    section.append(Tcl_GetStringResult(interpreter));
    return TCL_OK;
}

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

int widthAfter(int width, char c) {
    return c == '\t' ? width + kFilterTabWidth - width % kFilterTabWidth : width + 1;
}

// The smallest indentation width of the lines that hold more than blanks and tabs, or -1.
int commonIndentation(const char* text) {
    int smallest = -1;
    for (const char* line = text; *line != '\0';) {
        int width = 0;
        const char* p = line;
        for (; isBlankOrTab(*p); ++p) width = widthAfter(width, *p);
        if (*p != '\n' && *p != '\0' && (smallest < 0 || width < smallest)) smallest = width;
        while (*p != '\n' && *p != '\0') ++p;
        line = *p == '\n' ? p + 1 : p;
    }
    return smallest;
}

}  // namespace

int expandText(Tcl_Interp* interpreter, TextSection& section, const char* text) {
    const char* end = text + std::strlen(text);
    for (const char* p = text; p < end;) {
        const char next = p[1];
        if (*p == '\\' && (next == '~' || next == '\\')) {
            section.appendChar(next);
            p += 2;
        } else if (*p == '~' && next == '$') {
            const int code = substituteVariable(interpreter, section, p + 1, end, &p);
            if (code != TCL_OK) return code;
        } else if (*p == '~' && next == '[') {
            const int code = substituteCommand(interpreter, section, p + 1, end, &p);
            if (code != TCL_OK) return code;
        } else {
            section.appendChar(*p);
            ++p;
        }
    }
    return TCL_OK;
}

ExpTextFilter::ExpTextFilter(const char* text) {
    if (text == nullptr) return;
    if (*text == '\n') ++text;
    const int smallest = commonIndentation(text);
    const int limit = smallest < 0 ? INT_MAX : smallest;
    for (const char* line = text; *line != '\0';) {
        int width = 0;
        const char* p = line;
        while (isBlankOrTab(*p) && width < limit) width = widthAfter(width, *p++);
        const char* lineEnd = p;
        while (*lineEnd != '\n' && *lineEnd != '\0') ++lineEnd;
        if (*lineEnd == '\n') ++lineEnd;
        text_ += String(p, static_cast<unsigned>(lineEnd - p));
        line = lineEnd;
    }
}
