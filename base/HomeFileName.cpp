// HomeFileName: resolving a leading "~" by the program's home-directory rule.
#include "base/HomeFileName.h"

#include "base/PathName.h"
#include "base/TclInterp.h"
#include "base/ZQHost.h"

#include <tcl.h>

namespace {

// Turns a leading "~" in a file name into the home directory. resolveHomeFileName cuts out the
// text between the "~" and the first separator and hands it to expandTilde, which accepts only an
// empty user name and explains a refusal through the interpreter. The directory comes back inside
// the caller's Tcl_DString, so its text has to be copied before that buffer is freed.
constexpr char kTilde = '~';

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

void setError(Tcl_Interp* interpreter, const char* first, const char* second, const char* third) {
    if (interpreter == nullptr) return;
    Tcl_ResetResult(interpreter);
    Tcl_AppendResult(interpreter, first, second, third, static_cast<char*>(nullptr));
}

}  // namespace

const char* expandTilde(Tcl_Interp* interpreter, const char* user, Tcl_DString* buffer) {
    if (user != nullptr && *user != '\0') {
        setError(interpreter, "user \"", user, "\" doesn't exist");
        return nullptr;
    }
    const String home = ZQ_Host::computeHomeDirectory();
    if (home.isEmpty()) {
        setError(interpreter, "couldn't find HOME environment ", "variable to expand path", "");
        return nullptr;
    }
    initialiseTcl();
    const char* parts[] = {home.chars()};
    Tcl_JoinPath(1, parts, buffer);
    return Tcl_DStringValue(buffer);
}

int resolveHomeFileName(const String& name, String& result, Tcl_Interp* interpreter) {
    if (name.isEmpty() || name[0] != kTilde) {
        result = name;
        return 0;
    }
    unsigned userEnd = 1;
    while (userEnd < name.length() && !isSeparator(name[userEnd])) ++userEnd;
    // For "~bob/x" userEnd is 4 and user is "bob"; for "~/x" userEnd is 1 and user is empty.
    const String user(name.chars() + 1, userEnd - 1);

    Tcl_DString buffer;
    Tcl_DStringInit(&buffer);
    const char* home = expandTilde(interpreter, user.chars(), &buffer);
    int code = -1;
    if (home != nullptr) {
        String resolved(home);
        // "~/" has length 2, so nothing is joined and the home directory stands alone.
        if (userEnd + 1 < name.length()) joinPath(resolved, String(name.chars() + userEnd + 1));
        result = resolved;
        code = 0;
    }
    Tcl_DStringFree(&buffer);
    return code;
}
