// The password scrambler: round trips up to the longest text that fits, the offset that
// makes every scramble differ, the key as an installation setting, and the rejection of
// texts that are not scrambled passwords.
#include "base/Scrambler.h"

#include "base/ExceptionHandler.h"
#include "base/IdText.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace scrambler_test {

namespace {

// A text of `length` printable characters cycling through the whole alphabet.
String printableText(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(' ' + i % 95);
    return String(text.c_str());
}

String encodeWorking(const std::string& working) {
    return encodeIdText(working.data(), static_cast<int>(working.size()));
}

class ScramblerTest : public testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // The number of the newest message, or 0 when the stack is empty.
    int lastNumber() const {
        ExceptionHandler& stack = ExceptionHandler::instance();
        return stack.count() == 0 ? 0 : stack.at(stack.count() - 1).number();
    }
};

// Installs a configuration of its own for the scope, holding only the given key settings.
class KeySettings {
public:
    KeySettings(const char* key, const char* number) {
        if (key) environment_.setVar(scramblerKeyVariable, key, ZQVar::RW, false);
        if (number) environment_.setVar(scramblerKeyNumberVariable, number, ZQVar::RW, false);
        previous_ = ZQUBEnvironment::setInstance(&environment_);
    }
    ~KeySettings() { ZQUBEnvironment::setInstance(previous_); }

private:
    ZQUBEnvironment environment_;
    ZQUBEnvironment* previous_ = nullptr;
};

}  // namespace

TEST_F(ScramblerTest, RoundTripsPrintableTextsUpToTheLongestThatFits) {
    for (int length : {1, 2, 3, 10, 48, 49, 50, 100, 500, 762, 763}) {
        String plain = printableText(length);
        String scrambled = scramble(plain);
        EXPECT_LT(scrambled.length(), 1024u) << length;
        EXPECT_TRUE(isScrambledText(scrambled)) << length;
        EXPECT_EQ(unscramble(scrambled), plain) << length;
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(ScramblerTest, EmptyTextStaysEmpty) {
    EXPECT_TRUE(scramble("").isEmpty());
    EXPECT_TRUE(unscramble("").isEmpty());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(ScramblerTest, TenCharacterPasswordIsTheCodeOfTwelveBytes) {
    String scrambled = scramble("Secret-123");
    EXPECT_EQ(scrambled.length(), 17u);
    EXPECT_EQ(scrambled[0], 'M');
    EXPECT_EQ(idTextByteCount(scrambled.chars()), 12);
}

TEST_F(ScramblerTest, ScramblesASecondApartDiffer) {
    const long long now = 1700000000;  // now + 1 is not a multiple of the key length
    String first = scrambleAtTime("same password", now);
    String second = scrambleAtTime("same password", now + 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(unscramble(first), "same password");
    EXPECT_EQ(unscramble(second), "same password");
}

TEST_F(ScramblerTest, TextsScrambledWithTheInstalledKeyStayReadable) {
    // Scrambled once with the built-in key; the repository server reads such texts, so this
    // must unscramble for good. The installation holds the key as a read-only setting.
    const ZQVar* key = ZQUBEnvironment::instance()->getVar(scramblerKeyVariable);
    const ZQVar* number = ZQUBEnvironment::instance()->getVar(scramblerKeyNumberVariable);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(key->mode(), ZQVar::RO);
    EXPECT_EQ(number->mode(), ZQVar::RO);
    EXPECT_EQ(unscramble("LMTdbXzgwSGlJcFwA"), "dba-pass9");
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(ScramblerTest, TooLongTextIsRefused) {
    EXPECT_TRUE(scramble(printableText(764)).isEmpty());
    EXPECT_EQ(lastNumber(), 11081);
}

TEST_F(ScramblerTest, MalformedScrambledTextsAreReportedNotDecoded) {
    const char* secretLooking = "not-a-scrambled-text";
    String cases[] = {
        secretLooking,                           // does not decode
        "A",                                     // no offset digits
        encodeWorking("7"),                      // one offset digit only
        encodeWorking("49abc"),                  // offset beyond the key
        encodeWorking("99abc"),
        encodeWorking("-5abc"),                  // a sign is not a digit
        encodeWorking("1xabc"),
        encodeWorking(std::string("04ab\x01", 5)),     // control character in the body
        encodeWorking(std::string("04ab\xc3\xa9", 6)), // bytes beyond ASCII
        String(std::string(1100, 'A').c_str()),  // longer than any scrambled text
    };
    for (const String& text : cases) {
        ExceptionHandler::instance().clear();
        EXPECT_FALSE(isScrambledText(text)) << text.chars();
        EXPECT_TRUE(unscramble(text).isEmpty()) << text.chars();
        ASSERT_EQ(ExceptionHandler::instance().count(), 1) << text.chars();
        EXPECT_EQ(lastNumber(), 11080);
        std::string shown = ExceptionHandler::instance().at(0).text().chars();
        EXPECT_EQ(shown.find(text.chars()), std::string::npos) << "the text must not be shown";
    }
}

TEST_F(ScramblerTest, KeyComesFromTheInstallationSettings) {
    String plain = "tiger";
    String withDefault = scramble(plain);
    {
        KeySettings other("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW", "42");
        String withOther = scramble(plain);
        EXPECT_EQ(unscramble(withOther), plain);
        EXPECT_NE(unscramble(withDefault), plain);
    }
    EXPECT_EQ(unscramble(withDefault), plain);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(ScramblerTest, UnusableKeySettingsAreReported) {
    struct Case {
        const char* key;
        const char* number;
    } cases[] = {
        {"too short", nullptr},
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU\tW", nullptr},
        {nullptr, "-1"},
        {nullptr, "4294967296"},
        {nullptr, "12ab"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        KeySettings settings(c.key, c.number);
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(scramble("tiger").isEmpty());
        EXPECT_EQ(lastNumber(), 11082);
    }
}

}  // namespace scrambler_test
