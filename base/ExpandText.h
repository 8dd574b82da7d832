// ExpandText: template expansion into a text section, and the filter that removes the
// common indentation of a template text written inside a script.
//
// expandText copies a template text into a TextSection and replaces embedded Tcl
// substitutions as it goes:
//   "~$name", "~${name}", "~$array(index)"  the value of the Tcl variable (Tcl's rules for a
//                                           variable reference, the index substituted too);
//   "~[command ...]"                        the result of the Tcl command, up to the
//                                           matching ']' by Tcl's rules for bracketed
//                                           commands (nested brackets, braces and quotes);
//   "\~" and "\\"                           a plain '~' and one backslash;
// every other character, a backslash before anything else and a '~' before anything else
// included, is copied as it is. Values and results are appended like any text, so their
// line ends get the section's indentation.
#pragma once

#include "base/String.h"

struct Tcl_Interp;
class TextSection;

// Expands text (zero-terminated) into section with interpreter, at the interpreter's current
// variable level. Answers Tcl's code: 0 when the whole text was expanded. At the first
// substitution that fails it stops and answers that code, with the error in the
// interpreter's result; what was appended before stays in the section. A failing command
// also pops the section's innermost pushed indentation (when there is one); a failing
// variable reference does not.
int expandText(Tcl_Interp* interpreter, TextSection& section, const char* text);

// A text with its common indentation removed: one '\n' at the very start is dropped, then
// every line loses the leading blanks and tabs up to the smallest indentation of the lines
// that hold anything else (a blank counts 1, a tab moves to the next multiple of 8; a tab
// that crosses that width is removed whole). When no line holds anything else, all leading
// blanks and tabs go.
class ExpTextFilter {
public:
    explicit ExpTextFilter(const char* text);

    const String& text() const { return text_; }

private:
    String text_;
};
