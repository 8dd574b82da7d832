// KnownSettings: the framework's key names and the module names, looked up normalised.
#include "base/KnownSettings.h"

#include "base/KeyNames.h"
#include "base/SettingSeparators.h"
#include "base/ZQEnvironment.h"

#include <cstring>
#include <string>

namespace {

bool onList(const char* name, const char* const* first, const char* const* last) {
    for (const char* const* each = first; each != last; ++each) {
        if (std::strcmp(*each, name) == 0) return true;
    }
    return false;
}

}  // namespace

const std::vector<const char*>& KnownSettings::moduleNames() {
    // Each is read by the module named beside it; keep this list in step with the code.
    static const std::vector<const char*> names = {
        "ZQ_debug_dumponfile",                   // base: the dump-on file
        "ZQ_scrambler_key",                      // base: the password scrambler
        "ZQ_scrambler_keynumber",                // base: the password scrambler
        "ZQ_logger_key",                         // orb: the ORB log
        "ZQ_orb_silencetimeout",                 // orb and the stand-in: idle connections
        "ZQ_broker_id",                          // services: the broker's identifier
        "ZQ_nameserver_id",                      // services: the name server's identifier
        "ZQ_lockmanager_id",                     // services: the lock manager's identifier
        "ZQ_dbowner",                            // database: the owner prefix of table names
        "ZQ_dbtooldir",                          // database: where the engine tools are
        "ZQ_dbinitialpassword",                  // the SQL client: a new database's password
        "ZQ_verbose_exceptions",                 // repository: server messages
        "ZQ_transobject_id",                     // repository: the transaction record
        "ZQ_network_repository_drive_unc_path",  // repository: the corporate's paths
        "ZQ_reposerver_program",                 // repository: the server definition
        "ZQ_reposerver_host",                    // repository: the server definition
        "ZQ_services_state",                     // the stand-in: its state file
        "ZQ_services_maxlocks",                  // the stand-in: its lock bound
        "ZQ_services_stopafter",                 // the stand-in: a stop on cue, for tests
        "ZQ_services_refuselocksafter",          // the stand-in: refused locks, for tests
        "ZQ_progress_delay",                     // convert: the progress display on a terminal
    };
    return names;
}

bool KnownSettings::isKnown(const String& name) {
    String normal = ZQEnvironment::normalise(name);
    const char* text = normal.chars();
    const char* tool = std::strstr(text, kToolSeparator);
    const std::string base = tool == nullptr ? std::string(text) : std::string(text, tool);
    const std::vector<const char*>& modules = moduleNames();
    return onList(base.c_str(), ZQKey::all.data(), ZQKey::all.data() + ZQKey::all.size()) ||
           onList(base.c_str(), modules.data(), modules.data() + modules.size());
}
