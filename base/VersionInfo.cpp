// VersionInfo: the "versionInfo" command over the process-wide version values.
#include "base/VersionInfo.h"

#include "base/Banner.h"
#include "base/TclError.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <cstring>

namespace {

// The command's words: its name and the key.
constexpr int kVersionInfoWords = 2;

struct VersionKey {
    const char* key;
    const String& (*value)();
};

// The values are held as functions, so each run of the command reads the value current at that
// moment, and building this table calls none of them.
const VersionKey kVersionKeys[] = {
    {"majorVersion", majorVersion}, {"minorVersion", minorVersion},
    {"maintVersion", maintVersion}, {"dbmsInfo", dbmsInfo},
    {"versionLabel", versionLabel}, {"dateLabel", dateLabel},
};

int versionInfoCommand(ClientData, Tcl_Interp* interpreter, int objc, Tcl_Obj* const objv[]) {
    TclCommandScope scope(interpreter);
    if (objc == kVersionInfoWords) {
        // The word count is checked first, since objv[1] exists only when a key was given.
        const char* key = Tcl_GetString(objv[1]);
        for (const VersionKey& entry : kVersionKeys) {
            if (std::strcmp(entry.key, key) != 0) continue;
            const String& value = entry.value();
            Tcl_SetObjResult(interpreter,
                             Tcl_NewStringObj(value.chars(), static_cast<int>(value.length())));
            return TCL_OK;
        }
    }
    // Both a wrong word count and a key that matches no table entry end here; raise supplies the
    // command's return code.
    return TclException(kMessageVersionInfoUsage).raise();
}

}  // namespace

void registerVersionInfo(Tcl_Interp* interpreter) {
    Tcl_CreateObjCommand(interpreter, "versionInfo", versionInfoCommand, nullptr, nullptr);
}
