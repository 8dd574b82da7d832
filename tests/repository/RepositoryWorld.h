// Test world of the repository classes, shared by the tests of every class (the generic world
// of tests/generated/ClassWorld.h over the repository's registration). It serves the program's
// library (placeholders and real implementation classes) and the test-implementation library
// alike: both have the same registration functions.
#pragma once

#include "repository/Registration.h"
#include "tests/generated/ClassWorld.h"

namespace repositorytest {

using namespace classtest;

struct RepositoryLibrary {
    static void registerClasses() { repository_registerClasses(); }
    static void destroyStatics() { repository_destroyDispatchStatics(); }
};

using RepositoryTest = ClassTest<RepositoryLibrary>;

}  // namespace repositorytest
