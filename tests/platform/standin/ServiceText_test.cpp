// Tests of the check of client texts: the length bound and the control characters.
#include "platform/standin/ServiceText.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace service_text_test {

namespace {

struct TextCase {
    const char* what;
    std::string text;
    ServiceText::Fault fault;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.what;
}

class ServiceTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ServiceTextTest, ChecksLengthAndControlCharacters) {
    const TextCase& c = GetParam();
    const String text(c.text.data(), static_cast<unsigned>(c.text.size()));
    EXPECT_EQ(c.fault, ServiceText::check(text)) << c.what;
}

using ServiceText::Fault;

const TextCase kCases[] = {
    {"empty", "", Fault::None},
    {"plain", "dbsrv -c UID=DBA", Fault::None},
    {"the longest", std::string(ServiceText::kMaxBytes, 'a'), Fault::None},
    {"one byte longer", std::string(ServiceText::kMaxBytes + 1, 'a'), Fault::TooLong},
    {"UTF-8", "R\xc3\xa9sum\xc3\xa9", Fault::None},
    {"tab", "a\tb", Fault::ControlCharacter},
    {"line end", "a\nb", Fault::ControlCharacter},
    {"carriage return", "a\r", Fault::ControlCharacter},
    {"unit separator", "\x1f", Fault::ControlCharacter},
    {"delete", "\x7f", Fault::ControlCharacter},
    {"zero inside", std::string("a\0b", 3), Fault::ControlCharacter},
    {"space and tilde", " ~", Fault::None},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServiceTextTest, ::testing::ValuesIn(kCases));

}  // namespace

}  // namespace service_text_test
