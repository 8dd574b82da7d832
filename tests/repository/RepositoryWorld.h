// Test world of the repository classes, shared by the tests of every class (the generic world
// of tests/generated/ClassWorld.h over the repository's registration). It serves the program's
// library (placeholders and real implementation classes) and the test-implementation library
// alike: both have the same registration functions.
#pragma once

#include "repository/Registration.h"
#include "tests/generated/ClassWorld.h"

namespace repositorytest {

using namespace classtest;

// What a test program does once the registry is filled (nothing unless it sets it): the
// test-implementation program makes its projects, whose class makes nothing of its own.
inline void (*afterRegistration)() = nullptr;

struct RepositoryLibrary {
    static void registerClasses() { repository_registerClasses(); }
    static void filled() {
        if (afterRegistration != nullptr) afterRegistration();
    }
    static void destroyStatics() { repository_destroyDispatchStatics(); }
};

using RepositoryTest = ClassTest<RepositoryLibrary>;

// One class as the program registers it: its number of rows and the text of one of them.
struct RowsCase {
    const char* className;
    unsigned rows;
    methId_t row;
    const char* signature;
};

// The class is registered with exactly c.rows rows, each under its own index with a dispatch
// function, and row c.row carries c.signature.
inline void expectEveryRowDispatched(const RowsCase& c) {
    const BindingDef* binding = ORB_admin::instance()->bindingFor(c.className);
    ASSERT_NE(binding, nullptr) << c.className;
    ASSERT_EQ(binding->descriptor->methodCount, c.rows) << c.className;
    for (methId_t index = 0; index < c.rows; ++index) {
        const ORB_MethodEntry* row = binding->descriptor->method(index);
        ASSERT_NE(row, nullptr) << c.className << " " << index;
        EXPECT_EQ(row->index, index) << c.className;
        EXPECT_NE(row->function, nullptr) << c.className << " " << index;
    }
    EXPECT_STREQ(binding->descriptor->method(c.row)->signature, c.signature) << c.className;
}

}  // namespace repositorytest
