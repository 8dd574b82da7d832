// The process state of the repository library that a test may change and later tests read,
// kept around each test of every program that includes this header: the row kinds and the
// property reference lists' member kinds as the test found them, and the verbose-messages
// flag read again after each test (from the configuration, which
// tests/support/keeper/ConfigurationKeeper.h puts back).
#pragma once

#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/RowKinds.h"
#include "tests/support/SourceSelection.h"

namespace coretest {

inline const bool kRowKindsKept = testsupport::keepAcrossTests([] {
    return [table = RowKinds::table()] { RowKinds::setTable(table); };
});

inline const bool kMemberKindsKept = testsupport::keepAcrossTests([] {
    return [files = PropertyReferenceList_proxy::fileMemberKind(), items = PropertyReferenceList_proxy::itemMemberKind()] {
        PropertyReferenceList_proxy::setMemberKinds(files, items);
    };
});

inline const bool kVerboseFlagKept = testsupport::keepAcrossTests([] { return [] { forgetVerboseExceptions(); }; });

}  // namespace coretest
