// An owner name holding a quote cannot end the owner literal: its quotes are doubled. (The
// prefix is made on first use; the program makes it again after each test.)
#include "tests/database/RecordingEngine.h"

#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace owner_prefix_quoted_test {

namespace {

using testdb::RecordingEngine;

TEST(OwnerPrefixQuoted, QuotesInTheOwnerAreDoubled) {
    ASSERT_EQ(ZQUBEnvironment::instance()->set("ZQ_dbowner", "x'.t; DROP", ZQVar::PW), 0);
    RecordingEngine::install();
    RecordingEngine::instance().reset();
    Database db;
    db.newDelete();
    db.deleteFrom("corporate0");
    db.execute();
    ASSERT_EQ(RecordingEngine::instance().sent.size(), 1u);
    EXPECT_EQ(RecordingEngine::instance().sent[0].text, "DELETE FROM 'x''.t; DROP'.corporate0");
}

}  // namespace

}  // namespace owner_prefix_quoted_test
