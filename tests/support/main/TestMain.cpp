// The main of every folder test program: GoogleTest over the tests of the file named by
// "--source=" (see SourceSelection.h).
#include "tests/support/SourceSelection.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::selectSource(argc, argv)) return 1;
    return RUN_ALL_TESTS();
}
