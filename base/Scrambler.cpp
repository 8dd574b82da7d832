// The password scrambler: a shift cipher over the printable ASCII characters with a key
// derived from the installation's base key and key number, a time-dependent start offset
// carried in the first two characters, and the identifier text code as the outer form.
//
// Nothing here writes a password, plain or scrambled, anywhere: the error messages name
// neither form.
#include "base/Scrambler.h"

#include "base/ExceptionHandler.h"
#include "base/IdText.h"
#include "base/NumberBases.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

const char* const scramblerKeyVariable = "ZQ_scrambler_key";
const char* const scramblerKeyNumberVariable = "ZQ_scrambler_keynumber";

namespace {

// The built-in key, used when the installation sets none. Never change these: texts
// scrambled with them must unscramble for as long as such texts exist.
constexpr char defaultBaseKey[] = ".:Ff>4aWN_)+kVwVjah?qCv<f2:Bm*7_Gob3b7&DKd^Z!VC>m";
constexpr char defaultKeyNumber[] = "1419615547";
constexpr unsigned baseKeyLength = 49;

// The alphabet: blank to tilde, numbered from 0 in code order.
constexpr int firstCharacter = ' ';
constexpr int lastCharacter = '~';
constexpr int alphabetSize = lastCharacter - firstCharacter + 1;

// Working buffers of the programs that exchange scrambled texts hold this many characters,
// the terminating zero included.
constexpr int bufferSize = 1024;
constexpr int offsetDigits = 2;
constexpr unsigned long maxKeyNumber = 0xFFFFFFFFul;
constexpr int keyNumberTextSize = 16;

// The offset of the last scramble; mixed into the next one.
long lastOffset = 0;

int numberOf(char c) {
    return static_cast<unsigned char>(c) - firstCharacter;
}

char characterOf(int number) {
    return static_cast<char>(firstCharacter + ((number % alphabetSize) + alphabetSize) % alphabetSize);
}

bool inAlphabet(char c) {
    int number = numberOf(c);
    return number >= 0 && number < alphabetSize;
}

std::string shiftEncode(const std::string& text, const std::string& key, size_t position) {
    std::string result(text.size(), ' ');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = characterOf(numberOf(key[(position + i) % key.size()]) + numberOf(text[i]));
    return result;
}

std::string shiftDecode(const std::string& text, const std::string& key, size_t position) {
    std::string result(text.size(), ' ');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = characterOf(numberOf(text[i]) - numberOf(key[(position + i) % key.size()]));
    return result;
}

String settingOr(const char* name, const char* fallback) {
    const ZQVar* variable = ZQUBEnvironment::instance()->getVar(String(name));
    return variable ? variable->value() : String(fallback);
}

bool usableBaseKey(const String& key) {
    if (key.length() != baseKeyLength) return false;
    for (unsigned i = 0; i < key.length(); ++i)
        if (!inAlphabet(key[i])) return false;
    return true;
}

// The key number's decimal text, or empty when the setting is not a 32-bit number.
std::string keyNumberText(const String& setting) {
    const char* text = setting.chars();
    if (*text < '0' || *text > '9') return std::string();
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text, &end, kDecimalBase);
    if (*end != '\0' || errno == ERANGE || number > maxKeyNumber) return std::string();
    char canonical[keyNumberTextSize];
    std::snprintf(canonical, sizeof canonical, "%llu", number);
    return canonical;
}

// The derived key, or empty after reporting an unusable setting.
std::string derivedKey() {
    String baseKey = settingOr(scramblerKeyVariable, defaultBaseKey);
    std::string number = keyNumberText(settingOr(scramblerKeyNumberVariable, defaultKeyNumber));
    if (!usableBaseKey(baseKey)) {
        ExceptionHandler::instance().add(ERROR, 11082) << scramblerKeyVariable;
        return std::string();
    }
    if (number.empty()) {
        ExceptionHandler::instance().add(ERROR, 11082) << scramblerKeyNumberVariable;
        return std::string();
    }
    return shiftEncode(std::string(baseKey.chars()), number, 0);
}

// The decoded working text (two offset digits, then the shifted text), or false when the
// text is not a well-formed scrambled text.
bool decodeWorkingText(const String& scrambled, std::string& working, unsigned& offset) {
    if (scrambled.length() >= unsigned(bufferSize)) return false;
    int length = idTextByteCount(scrambled.chars());
    if (length < offsetDigits || length >= bufferSize) return false;
    std::string bytes(length, '\0');
    if (decodeIdText(scrambled.chars(), &bytes[0], length) < 0) return false;
    for (int i = 0; i < offsetDigits; ++i)
        if (bytes[i] < '0' || bytes[i] > '9') return false;
    offset = unsigned((bytes[0] - '0') * kDecimalBase + (bytes[1] - '0'));
    if (offset >= baseKeyLength) return false;
    for (int i = offsetDigits; i < length; ++i)
        if (!inAlphabet(bytes[i])) return false;
    working = bytes;
    return true;
}

}  // namespace

String scrambleAtTime(const String& plain, long long seconds) {
    if (plain.isEmpty()) return String();
    if (plain.length() > unsigned(scrambleMaxPlainLength)) {
        ExceptionHandler::instance().add(ERROR, 11081) << scrambleMaxPlainLength;
        return String();
    }
    std::string key = derivedKey();
    if (key.empty()) return String();
    long offset = static_cast<long>((seconds + lastOffset) % static_cast<long long>(key.size()));
    if (offset < 0) offset += static_cast<long>(key.size());
    lastOffset = offset;
    char digits[offsetDigits + 1];
    std::snprintf(digits, sizeof digits, "%02ld", offset);
    std::string working = digits + shiftEncode(std::string(plain.chars(), plain.length()), key, size_t(offset));
    return encodeIdText(working.data(), static_cast<int>(working.size()));
}

String scramble(const String& plain) {
    return scrambleAtTime(plain, static_cast<long long>(std::time(nullptr)));
}

String unscramble(const String& scrambled) {
    if (scrambled.isEmpty()) return String();
    std::string working;
    unsigned offset = 0;
    if (!decodeWorkingText(scrambled, working, offset)) {
        ExceptionHandler::instance().add(ERROR, 11080);
        return String();
    }
    std::string key = derivedKey();
    if (key.empty()) return String();
    std::string plain = shiftDecode(working.substr(offsetDigits), key, offset);
    return String(plain.c_str());
}

bool isScrambledText(const String& scrambled) {
    std::string working;
    unsigned offset = 0;
    return scrambled.isEmpty() || decodeWorkingText(scrambled, working, offset);
}
