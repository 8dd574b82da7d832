// The warning for settings of the environment that the installation's file replaced. See
// convert/app/OverriddenSettings.h.
#include "convert/app/OverriddenSettings.h"

#include "base/Environ.h"
#include "base/KeyNames.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "message/Messages195.h"

#include <cstring>

namespace {

// The value variable has in table, or null when the table has none.
const String* valueIn(const ZQEnvironment& table, const String& variable) {
    const ZQVar* found = table.getVar(variable);
    return found == nullptr ? nullptr : &found->value();
}

}  // namespace

int OverriddenSettings::warn() {
    const ZQUBEnvironment& settings = *ZQUBEnvironment::instance();
    const ZQVar* home = settings.getVar(ZQKey::home);
    const PathName file = ZQBaseEnvPart::installationFile(home != nullptr ? home->value() : String());
    int warned = 0;
    EnvironIter walk;
    for (const char* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        // The entry as the configuration read it, alone in a table of its own.
        ZQFileEnvironment own{PathName()};
        const ZQVar* given = own.setFromLine(ZQEnvironment::normalise(entry).chars(), false);
        if (given == nullptr) continue;
        const String* base = valueIn(settings.basePart(), given->name());
        const String* inForce = valueIn(settings, given->name());
        if (base == nullptr || inForce == nullptr || *base == given->value() || *inForce != *base) continue;
        const String written(entry, static_cast<unsigned>(std::strcspn(entry, "=")));
        Messenger::report(Message::warning(kMessageOverridden) << written << given->value() << *inForce << file);
        ++warned;
    }
    return warned;
}
