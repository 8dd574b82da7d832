// splitList: the elements of a Tcl list (braces group, backslashes escape), as Tcl's own list
// splitting reads them, with the Tcl binding's interpreter (base/TclInterp.h, possibly none)
// receiving the error text of a malformed list; mergeList: the list text of elements, which
// splitList reads back as the same elements.
#pragma once

#include "base/String.h"
#include "templates/ORB_Sequence.h"

// out becomes the elements of text in order: 0; -1 with out empty when text is not a
// well-formed list. An empty or blank text gives 0 and no element.
int splitList(const String& text, ORB_Sequence<String>& out);
// The Tcl list of elements in order: plain words joined by single blanks, an element holding
// blanks, braces, quotes or backslashes quoted so that it stays one element; "" for none.
String mergeList(const ORB_Sequence<String>& elements);
