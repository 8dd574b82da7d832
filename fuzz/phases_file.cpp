// Fuzz target: the "phases" custom file of a 6.1 repository as the conversion rewrites it
// (convert/app/FileConverter.h: convertPhaseNames), read with the custom-file reader.
//
// Input: the file's bytes.
//
// Checks: the rewrite answers 0, or -1 with an error on the stack and the directory as it
// was; after a rewrite the directory holds the one file, with its permission bits, and the
// custom-file reader reads from it exactly the phase names of the original file, each with
// its '/' turned into '_'.
#include "fuzz/support/FuzzSupport.h"

#include "base/CustomFileInput.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "convert/app/FileConverter.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// The reader keeps one field; the rewrite the new text and its escapes.
constexpr std::size_t kLengthFactor = 8;
constexpr mode_t kMode = 0640;

// The one-field records of path as the rewrite reads them; false when they do not read whole.
bool namesOf(const std::string& path, std::vector<std::string>& names) {
    CustomInputFile in{String(path.c_str())};
    while (in.good()) {
        String field;
        in >> field;
        if (in.fail()) break;
        names.emplace_back(field.chars(), field.length());
        in >> endRecord;
        if (in.fail()) break;
    }
    return in.eof() && !in.fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const std::string directory = fuzzsupport::freshDirectory("phases");
    const std::string path = fuzzsupport::scratch().write("phases/phases", fuzzsupport::Input(data, size).rest());
    chmod(path.c_str(), kMode);
    const fuzzsupport::Tree before = fuzzsupport::treeOf(directory);
    std::vector<std::string> expected;
    const int mark = ExceptionHandler::instance().count();
    const bool readable = namesOf(path, expected);
    ExceptionHandler::instance().removeFrom(mark);

    if (FileConverter::convertPhaseNames(PathName(path.c_str())) != 0) {
        run.expectError("a phases file that was not rewritten");
        fuzzsupport::checkUnchanged(directory, before, "a phases file that was not rewritten");
        return 0;
    }
    fuzzsupport::check(readable, "a phases file the reader does not read was rewritten");
    for (std::string& name : expected) {
        for (char& c : name) {
            if (c == '/') c = '_';
        }
    }
    struct stat status;
    fuzzsupport::check(stat(path.c_str(), &status) == 0 && (status.st_mode & 07777) == kMode,
                       "a rewritten phases file lost its permission bits");
    fuzzsupport::check(fuzzsupport::treeOf(directory).size() == 2, "a rewrite left a file beside the phases file");
    std::vector<std::string> names;
    fuzzsupport::check(namesOf(path, names), "a rewritten phases file does not read");
    fuzzsupport::check(names == expected, "a rewritten phases file reads as other phase names");
    return 0;
}
