// Fuzz target: the configuration files of an installation and of its users (the installation
// file and the per-user file of base/ZQEnvironment.h), read into a table of variables.
//
// Input: the file's bytes.
//
// Checks: a file that opened reads (configuration files report nothing: a line that does
// not parse is skipped); every variable read has a normalised name beginning "ZQ_" and a
// known mode; the table written with the table writer and read again holds the same names
// and values.
#include "fuzz/support/FuzzSupport.h"

#include "base/PathName.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"

#include <map>
#include <string>

namespace {

// The table holds each line's name and value once.
constexpr std::size_t kLengthFactor = 4;
constexpr const char* kPrefix = "ZQ_";
constexpr unsigned kPrefixLength = 3;

std::map<std::string, std::string> valuesOf(const ZQEnvironment& table) {
    std::map<std::string, std::string> values;
    ZQEnvIter walk(table);
    for (ZQVar* variable = walk.first(); variable != nullptr; variable = walk.next()) {
        values[std::string(variable->name().chars(), variable->name().length())] =
            std::string(variable->value().chars(), variable->value().length());
    }
    return values;
}

void checkVariables(const ZQEnvironment& table) {
    ZQEnvIter walk(table);
    for (ZQVar* variable = walk.first(); variable != nullptr; variable = walk.next()) {
        const String& name = variable->name();
        fuzzsupport::check(name.length() > kPrefixLength && std::string(name.chars(), kPrefixLength) == kPrefix,
                           "a variable whose name does not begin ZQ_");
        fuzzsupport::check(ZQEnvironment::normalise(name) == name, "a variable whose name is not normalised");
        fuzzsupport::check(variable->mode() >= ZQVar::RW && variable->mode() <= ZQVar::PO, "a variable of no known mode");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const testsupport::TempDir& scratch = fuzzsupport::scratch();
    const std::string file = scratch.write("zqenv.zqenv", std::string(reinterpret_cast<const char*>(data), size));
    ZQFileEnvironment table{PathName(file.c_str())};
    fuzzsupport::check(table.reload() == 0, "a configuration file written just now does not read");
    checkVariables(table);

    const PathName copyPath(scratch.file("copy.zqenv").c_str());
    fuzzsupport::check(table.writeFile(copyPath) == 0, "a configuration table does not write");
    ZQFileEnvironment again{copyPath};
    fuzzsupport::check(again.reload() == 0, "a written configuration file does not read");
    fuzzsupport::check(valuesOf(again) == valuesOf(table), "a configuration file written again reads other values");
    return 0;
}
