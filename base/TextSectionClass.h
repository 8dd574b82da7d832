// TextSectionClass: text sections (base/TextSection.h) as collectable objects of the Tcl
// class binding, and the commands that expand templates into them.
//
// The class "TextSection" (super "GCObject"):
//     TextSection new                        a new empty section (a collectable name)
//     sect append text ...                   appends each text
//     sect appendSect sect2 ...              appends the contents of each section
//     sect indent ?+|-? ?n? ?string?         sets, raises or lowers the indentation count
//                                            (n defaults to 1), and the indentation string;
//                                            alone, answers the count
//     sect indentString ?string?             sets or answers the indentation string
//     sect tabWidth ?n?                      sets (n >= 1) or answers the tab width
//     sect lineNr | columnNr | contents      answers the line, the column or the text
//     sect write channel                     writes the text on a Tcl channel (no line end)
//     sect pushIndent ?column? | popIndent   pushes an indentation at column (default: the
//                                            current column) or pops it
//
// The commands:
//     expand_text sect text ?nocontext | name value ...?
//     expand_file sect file ?nocontext | name value ...?
// expand a template text (the text with its common indentation removed, or the file's
// contents; a missing file expands as an empty text) into the section (base/ExpandText.h).
// Without context words the expansion sees the caller's variables, and "current_section"
// holds the section's name during it (its previous value comes back afterwards). With
// context words it runs in a new procedure-level frame holding the pairs as variables and
// "current_section"; the frame and its variables go when the expansion ends. The collector
// is suspended while an expansion runs.
#pragma once

#include "base/TclGCObject.h"
#include "base/TextSection.h"

struct Tcl_Interp;
struct Tcl_Obj;

class TclTextSection : public TclGCObject, public TextSection {
public:
    explicit TclTextSection(TclClass* cls) : TclGCObject(cls) {}

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
};

// Makes the class "TextSection"; needs the set-up of "GCObject".
void setUpTextSectionClass();
// Creates "expand_file" and "expand_text" on interpreter.
void registerExpandCommands(Tcl_Interp* interpreter);

// The common part of the two commands: expands text (null raises ERROR 210058) into the
// section named by word 1, with the context words from word 3 on. Answers the Tcl code of
// the expansion; when the section is missing, 1 with the messages on the error stack.
int expandIntoSection(Tcl_Interp* interpreter, int count, Tcl_Obj* const words[],
                      const char* text);
