// Splitting Tcl lists. See repository/core/SplitList.h.
#include "repository/core/SplitList.h"

#include "base/TclInterp.h"

#include <tcl.h>

#include <vector>

// out is emptied before Tcl parses the text, which is why a malformed list leaves it empty. Each
// element is then appended at the current end, so list order is kept.
int splitList(const String& text, ORB_Sequence<String>& out) {
    out = ORB_Sequence<String>();
    initialiseTcl();
    int count = 0;
    const char** elements = nullptr;
    if (Tcl_SplitList(KlbTclGlobs::interp(), text.chars(), &count, &elements) != TCL_OK) return -1;
    for (int i = 0; i < count; ++i) *out.at(out.length, 1) = String(elements[i]);
    // Tcl returns the pointer array and the strings in one block, so a single free releases both,
    // once the elements have been read.
    Tcl_Free(reinterpret_cast<char*>(elements));
    return 0;
}

String mergeList(const ORB_Sequence<String>& elements) {
    initialiseTcl();
    std::vector<const char*> words;
    for (int32_t i = 0; i < elements.length; ++i) words.push_back(elements[i].chars());
    char* merged = Tcl_Merge(static_cast<int>(words.size()), words.data());
    const String text(merged);
    Tcl_Free(merged);
    return text;
}
