// The server definition of a conversion run. See convert/app/ConversionServer.h.
#include "convert/app/ConversionServer.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "convert/app/ServiceAddress.h"
#include "orb/ProcessImplemId.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"

#include <filesystem>
#include <system_error>

namespace {

// The name server holds a definition under the name already.
constexpr int kNameTaken = 120069;
// The repository's server could not be defined.
constexpr int kNotDefined = 112116;

// The names that stand for a directory relative to the one they are in.
constexpr char kCurrent[] = ".";
constexpr char kParent[] = "..";

// The name server could not be reached in a step.
constexpr int kNameServerLost = 195063;

// ERROR 195063 (the step, the server name, the name server's address) when the messages from
// index from on tell of a name server that could not be reached.
void reportWhenLost(int from, const char* step, const String& name) {
    if (!peerLost(from)) return;
    const NameServer names = nameServerHandle();
    errors().add(ERROR, kNameServerLost) << step << name << serviceAddress(names.isNull() ? OBID::nil() : names.get()->id());
}

// ERROR 112116; -1.
int notDefined() {
    errors().add(ERROR, kNotDefined);
    return -1;
}

}  // namespace

String ConversionServer::nameOf(const String& repositoryDir) {
    const String name = fileOf(withoutTrailingSeparators(repositoryDir));
    if (name != String(kCurrent) && name != String(kParent)) return name;
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(repositoryDir.chars(), failed);
    if (failed) return name;
    const String resolved = fileOf(withoutTrailingSeparators(String(absolute.lexically_normal().c_str())));
    return resolved.isEmpty() ? name : resolved;
}

int ConversionServer::define(const String& name) {
    name_ = name;
    definedHere_ = 0;
    const int before = errors().count();
    const implemId_t id = definition_.define(name);
    if (errors().count() == before && id != 0) {
        definedHere_ = 1;
        return 0;
    }
    if (errors().contains(kNameTaken)) return takeOver();
    reportWhenLost(before, "define", name);
    return notDefined();
}

int ConversionServer::takeOver() {
    errors().clear();
    implemId_t id = 0;
    if (RepositoryServerDefinition::fetch(name_, id) != 0) {
        reportWhenLost(0, "fetch", name_);
        errors().addLiteral(ERROR, String(kNotFetched));
        return -1;
    }
    if (id == 0) return notDefined();
    theImplemId = id;
    return 0;
}

void ConversionServer::cancel() {
    if (!definedHere_) return;
    const int before = errors().count();
    definition_.cancel();
    reportWhenLost(before, "cancel", name_);
}

void ConversionServer::acknowledge() {
    if (!definedHere_) return;
    const int before = errors().count();
    static_cast<void>(definition_.acknowledge());
    reportWhenLost(before, "acknowledge", name_);
}

// A name server that could not be reached fails the change whatever the call answered.
int ConversionServer::share() {
    if (definedHere_) return 0;
    const int before = errors().count();
    const int result = RepositoryServerDefinition::changeToShared(theImplemId, name_);
    if (result != -1 && !peerLost(before)) return result;
    reportWhenLost(before, "change", name_);
    return -1;
}
