// sample61: writes the sample 6.1 repository (support/SampleRepository.h) into a directory, for
// the conversion to run on.
//
//     sample61 [--rows N] [--deactivated-versions N] DIR
//
// DIR is made with its parents when missing; a DIR that exists and is not empty is refused.
// --rows adds N copied rows to project one's tables, --deactivated-versions N deactivated file
// versions with their 6.1 histories (the scaled samples of the benchmarks). Status 0 when the
// sample was written, 1 after a message on standard error.
#include "support/SampleRepository.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int kFailure = 1;
constexpr char kUsage[] = "usage: sample61 [--rows N] [--deactivated-versions N] DIR";

int usage() {
    std::cerr << kUsage << "\n";
    return kFailure;
}

// A count of an option: a decimal number from 0 on.
bool parseCount(const char* text, int& count) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 100000000L || errno != 0) return false;
    count = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sample::SampleOptions options;
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        int* count = nullptr;
        if (std::strcmp(argument, "--rows") == 0) count = &options.extraRows;
        if (std::strcmp(argument, "--deactivated-versions") == 0) count = &options.extraDeactivatedVersions;
        if (count != nullptr) {
            if (i + 1 >= argc || !parseCount(argv[++i], *count)) return usage();
        } else if (argument[0] == '-' || !directory.empty()) {
            return usage();
        } else {
            directory = argument;
        }
    }
    if (directory.empty()) return usage();
    std::string error;
    if (!sample::writeSampleRepository(directory, options, nullptr, error)) {
        std::cerr << "sample61: " << error << "\n";
        return kFailure;
    }
    return 0;
}
