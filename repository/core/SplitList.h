// splitList: the elements of a Tcl list (braces group, backslashes escape), as Tcl's own list
// splitting reads them, with the Tcl binding's interpreter (base/TclInterp.h, possibly none)
// receiving the error text of a malformed list.
#pragma once

#include "base/String.h"
#include "templates/ORB_Sequence.h"

// out becomes the elements of text in order: 0; -1 with out empty when text is not a
// well-formed list. An empty or blank text gives 0 and no element.
int splitList(const String& text, ORB_Sequence<String>& out);
