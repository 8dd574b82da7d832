// Fuzz target: the items file of a 6.1 system version ("@(#)ITEMS 1.1", the count, six lines
// per work item and the property blocks: repository/files/DeclarationsFile.h,
// repository/fileinfo/PSPropInfo.h) as the conversion reads and rewrites it
// (convert/app/ItemConverter.h), out of the version's 6.1 edit history into the compressed
// store.
//
// Input: the items file's bytes, the text of the version's edit in a history written by the
// project's history writer (support/HistoryWriter.h).
//
// Checks: the conversion answers 0, or -1 with an error on the stack, and then leaves the
// object's directory as it was and queues nothing; one that succeeded stored an items file
// (its header line first), left no working file and queued the two files of the history.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/SampleIds.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "convert/FscRun.h"
#include "convert/app/ItemConverter.h"
#include "convert/app/OldFiles.h"
#include "orb/OBID.h"
#include "orb/ORB_admin.h"
#include "repository/Registration.h"
#include "repository/files/FSName.h"
#include "repository/files/VersionStore.h"
#include "support/HistoryWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The edit-history program keeps the module's lines; the rewrite its records and blocks.
constexpr std::size_t kLengthFactor = 16;
const std::string kHeaderLine = "@(#)ITEMS 1.1\n";

std::string nameOf(const OBID& id) {
    const FSName name(id);
    return std::string(name.chars(), name.length());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::prepareProcess();
    static FILE* nothing = std::fopen("/dev/null", "r+");
    setFscStreams(nothing, nothing, nothing);
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const OBID system = fuzzsupport::fixedId("System", 1);
    const OBID version = fuzzsupport::fixedId("SystemVersion", 2);
    const std::string object = fuzzsupport::freshDirectory("items/obj");
    std::filesystem::create_directory(object + "/BACKUP");
    const std::string text = fuzzsupport::Input(data, size).rest();
    historywriter::EditHistory().edit("").edit(text, "v" + nameOf(version)).writeTo(object + "/BACKUP", nameOf(system));
    const fuzzsupport::Tree before = fuzzsupport::treeOf(object);
    OldFiles& queued = obsoleteFiles();
    queued.clear();

    ItemConverter converter(String(object.c_str()), system, version);
    if (converter.convert() != 0) {
        run.expectError("an items file that did not convert");
        fuzzsupport::checkUnchanged(object, before, "an items file that did not convert");
        fuzzsupport::check(queued.count() == 0, "an items file that did not convert queued its history");
        return 0;
    }
    const std::string working = object + "/" + nameOf(version);
    fuzzsupport::check(!std::filesystem::exists(working) && !std::filesystem::exists(working + ".new"),
                       "a converted items file left its working files");
    fuzzsupport::check(queued.count() == 2, "a converted items file did not queue its history");
    queued.clear();
    const std::string stored = fuzzsupport::scratch().file("items/stored");
    fuzzsupport::check(retrieveVersion(String((object + "/BACKUP").c_str()), FSName(system),
                                       String("V") + FSName(version), PathName(stored.c_str())) == 0,
                       "a converted items file does not retrieve");
    fuzzsupport::check(testsupport::TempDir::read(stored).compare(0, kHeaderLine.size(), kHeaderLine) == 0,
                       "a converted items file does not begin with its header line");
    return 0;
}
