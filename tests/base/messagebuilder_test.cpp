// The message builders: one process-wide message rebuilt by each call with the catalogue text.
#include "base/Message.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace messagebuilder_test {

namespace {

struct BuilderCase {
    Message& (*build)(int);
    int severity;
};

class MessageBuilder : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(MessageBuilder, RebuildsTheSharedMessageWithTheCatalogueText) {
    Message& built = GetParam().build(11002);
    built << 4 << "abc";
    EXPECT_EQ(built.severity(), GetParam().severity);
    EXPECT_EQ(built.number(), 11002);
    Message fresh(GetParam().severity, 11002);
    fresh << 4 << "abc";
    EXPECT_EQ(built.text(), fresh.text());
}

INSTANTIATE_TEST_SUITE_P(AllSeverities, MessageBuilder,
                         ::testing::Values(BuilderCase{&Message::info, MESSAGE},
                                           BuilderCase{&Message::warning, WARNING},
                                           BuilderCase{&Message::error, ERROR},
                                           BuilderCase{&Message::fatal, FATAL}));

TEST(MessageBuilderObject, IsOneObjectWhoseArgumentsAreDroppedByTheNextCall) {
    Message& first = Message::error(11002);
    first << 7 << "xyz";
    Message& second = Message::warning(11002);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.severity(), WARNING);
    EXPECT_EQ(second.text(), Message(WARNING, 11002).text());
}

}  // namespace

}  // namespace messagebuilder_test
