// The directory names of table owners. See repository/corporate/OwnerDirectory.h.
#include "repository/corporate/OwnerDirectory.h"

#include "base/FileOps.h"
#include "repository/files/FSDir.h"

#include <cstdio>

namespace {

// prefix and the table id, then "-" and the counter when it is not 0.
String candidate(const char* prefix, long tableId, int counter) {
    char text[128];
    if (counter == 0) {
        std::snprintf(text, sizeof text, "%s%03ld", prefix, tableId);
    } else {
        std::snprintf(text, sizeof text, "%s%03ld-%d", prefix, tableId, counter);
    }
    return String(text);
}

}  // namespace

int freeOwnerDirectoryName(const FSDir& parent, const char* prefix, long tableId, String& name) {
    for (int counter = 0;; ++counter) {
        name = candidate(prefix, tableId, counter);
        const int exists = isAccessible(FSDir(parent, name).path());
        if (exists == 0) return 0;
        if (exists < 0) return -1;
    }
}

bool isPlainDirectoryName(const String& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    return name.index('/') < 0 && name.index('\\') < 0;
}
