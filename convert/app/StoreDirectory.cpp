// The directory texts of the version readers. See convert/app/StoreDirectory.h.
#include "convert/app/StoreDirectory.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "message/Messages195.h"
#include "orb/OBID.h"
#include "repository/System.h"
#include "repository/files/FSDir.h"
#include "repository/project/System_proxy.h"

namespace {

// Turns directory paths into texts with forward slashes, where an empty text stands for the
// current directory as well as for a null system, so a caller cannot tell these two apart by the
// text.
constexpr char kBackslashText[] = "\\";
constexpr char kSeparator = '/';
constexpr char kItemsDirectory[] = "items";

}  // namespace

String storeDirectoryText(const FSDir& directory) {
    const String& path = directory.path();
    if (path == currentDirString()) return String();
    return replaceChars(path, String(kBackslashText), kSeparator);
}

String systemDirectoryText(const System& system) {
    return system.isNull() ? String() : storeDirectoryText(system.get()->directory());
}

String itemsDirectoryText(const String& directory) {
    String text = replaceChars(directory, String(kBackslashText), kSeparator);
    // The empty test must come first, since length() - 1 has no valid index there. Both a\b and
    // a/b/ give a/b/items, without a doubled separator.
    if (text.isEmpty() || text[text.length() - 1] != kSeparator) text += kSeparator;
    text += kItemsDirectory;
    return text;
}

int refusedWithoutDirectory(const OBID& version) {
    ExceptionHandler::instance().add(ERROR, kMessageVersionWithoutDirectory) << version.asString();
    return -1;
}
