// The server definition of a conversion run. See convert/app/ConversionServer.h.
#include "convert/app/ConversionServer.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "orb/ProcessImplemId.h"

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

ExceptionHandler& errors() { return ExceptionHandler::instance(); }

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
    return notDefined();
}

int ConversionServer::takeOver() {
    errors().clear();
    implemId_t id = 0;
    if (RepositoryServerDefinition::fetch(name_, id) != 0) {
        errors().addLiteral(ERROR, String(kNotFetched));
        return -1;
    }
    if (id == 0) return notDefined();
    theImplemId = id;
    return 0;
}

void ConversionServer::cancel() {
    if (definedHere_) definition_.cancel();
}

void ConversionServer::acknowledge() {
    if (definedHere_) static_cast<void>(definition_.acknowledge());
}

int ConversionServer::share() {
    if (definedHere_) return 0;
    return RepositoryServerDefinition::changeToShared(theImplemId, name_);
}
