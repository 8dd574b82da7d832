// Fuzz target: the properties file ("@(#)PROPS 1.1" and one property block) as a diagram's
// property set reads it (repository/fileinfo/PSPropInfo.h: load), with its property and
// item-reference records (PSProperty.h, PSPropItemRef.h).
//
// Input: the file's bytes.
//
// Checks: the load answers 0, or -1 with an error on the stack, and leaves the directory as it
// was; a set that loaded is saved, and the saved file loads into a new set that saves the same
// bytes again (what a load made of a file is what a save writes). A set whose texts hold a CR
// at a line's end is not compared: a line end read as CR LF loses that CR.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "orb/ORB_admin.h"
#include "repository/Registration.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/fileinfo/PSPropInfo.h"

#include <cstring>
#include <string>

namespace {

// The set keeps every name, value and item type read, a record per property and reference.
constexpr std::size_t kLengthFactor = 8;

bool endsLineInCr(const String& text) {
    const char* chars = text.chars();
    for (unsigned i = 0; i < text.length(); ++i) {
        const bool lineEnd = i + 1 == text.length() || chars[i + 1] == '\n';
        if (chars[i] == '\r' && lineEnd) return true;
    }
    return false;
}

bool comparable(const PIPropInfo& set) {
    for (int i = 0; i < set.properties().count(); ++i) {
        const PIProperty* property = set.properties().at(i);
        if (endsLineInCr(property->name) || endsLineInCr(property->value)) return false;
        for (int k = 0; k < property->itemRefs.count(); ++k) {
            if (endsLineInCr(property->itemRefs.at(k)->itemType)) return false;
        }
    }
    return true;
}

// Saves set to name in the scratch directory; answers the file's bytes.
std::string saved(PSPropInfo& set, const char* name) {
    const std::string path = fuzzsupport::scratch().file(name);
    fuzzsupport::check(set.save(PathName(path.c_str())) == 0, "a property set that loaded does not save");
    return testsupport::TempDir::read(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::prepareProcess();
    // Qualifier items are made by the item class's factory, as in the program.
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const std::string directory = fuzzsupport::freshDirectory("props");
    const std::string file = fuzzsupport::scratch().write("props/diagram.props", fuzzsupport::Input(data, size).rest());
    const fuzzsupport::Tree before = fuzzsupport::treeOf(directory);
    std::string first;
    {
        PSPropInfo set;
        const int loaded = set.load(PathName(file.c_str()));
        fuzzsupport::checkUnchanged(directory, before, "loading a properties file");
        if (loaded != 0) {
            run.expectError("a properties file that did not load");
            set.clear();
            return 0;
        }
        if (!comparable(set)) {
            set.clear();
            return 0;
        }
        first = saved(set, "first.props");
        set.clear();
    }
    PSPropInfo again;
    fuzzsupport::check(again.load(PathName(fuzzsupport::scratch().file("first.props").c_str())) == 0,
                       "a saved properties file does not load");
    fuzzsupport::check(saved(again, "second.props") == first, "a saved properties file loads to another set");
    again.clear();
    return 0;
}
