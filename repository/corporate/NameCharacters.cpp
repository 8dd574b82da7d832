// Name characters. See repository/corporate/NameCharacters.h.
#include "repository/corporate/NameCharacters.h"

#include "base/Message.h"
#include "message/Messages112.h"
#include "repository/core/ServerMessages.h"

#include <cstring>
#include <utility>

int checkNameCharacters(const String& kind, const String& name) {
    // Where this function raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";
    static constexpr int kLineSlash = 209;
    static constexpr int kLineBackslash = 213;
    const char* text = name.chars();
    for (const auto& [character, line] : {std::pair<const char*, int>{"/", kLineSlash}, {"\\", kLineBackslash}}) {
        if (std::strchr(text, character[0]) == nullptr) continue;
        raiseServerError(kMessageBadCharacter, kModule, line) << character << kind << name;
        return -1;
    }
    return 0;
}
