// The golden images of tests/repository/golden read by their comments, apart from the generator
// and from the image tests that compare generated images with them: each entry's "#= " lines
// list its records in order, each its class name and then its fields ("#+ " continues the
// record above), and a small XDR reader written here checks that the entry's hex holds exactly
// those records and fields, in that order, and nothing else. So the hex and its comment cannot
// drift apart, and a field of the wrong width or in the wrong place shows against the comment,
// not only against the hex that the generator once wrote.
//
// Every record is one fragment: the header 0x80000000 plus the record's length, the class name
// as an XDR string, then the fields, written as
//   "text"     an XDR string: its length, its bytes, zero bytes up to a multiple of four
//   -5, 0x3ff  a 32-bit integer (an int, long, unsigned, enumeration or date: XDR gives them
//              one width)
//   1.5        a float: a number with a point
//   Class#7    an identifier of the image tests: sequence 7, host 0x0a000001, time stamp
//              0x01020304, the class name as a string, implementation 0x00070001, extra word 0
//   nil        the nil identifier: 24 zero bytes
//   [ ... ]    a sequence: its count, then its elements
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace golden_images_test {

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;
using Tokens = std::vector<std::string>;

constexpr char kGoldenFolder[] = "tests/repository/golden";
constexpr char kRecordLine[] = "#= ";
constexpr char kContinuedLine[] = "#+ ";
constexpr char kHexContinued[] = "+ ";
constexpr uint32_t kLastFragment = 0x80000000u;
constexpr size_t kWordBytes = 4;
// The words of the image tests' identifiers, around the sequence number and the class name.
constexpr uint32_t kIdHost = 0x0a000001;
constexpr uint32_t kIdTimeStamp = 0x01020304;
constexpr uint32_t kIdImplementation = 0x00070001;
constexpr uint32_t kIdExtra = 0;

// One entry of a golden file: its name and line, its records as the comment lists them (each
// the tokens of its "#= " line and its "#+ " lines, the class name first) and its bytes.
struct GoldenEntry {
    std::string name;
    int line = 0;
    std::vector<Tokens> records;
    Bytes bytes;
    bool hexGood = true;
};

// What a golden file holds, and what does not belong to an entry (with its line).
struct GoldenFile {
    std::vector<GoldenEntry> entries;
    std::vector<std::string> strays;
};

// The tokens of a field list: quoted texts (with their quotes), "[" and "]", and the words
// between blanks.
Tokens tokensOf(const std::string& text) {
    Tokens tokens;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        size_t end = at + 1;
        if (c == ' ') {
            ++at;
            continue;
        }
        if (c == '"') {
            const size_t close = text.find('"', at + 1);
            end = close == std::string::npos ? text.size() : close + 1;
        } else if (c != '[' && c != ']') {
            end = text.find_first_of(" []\"", at);
            if (end == std::string::npos) end = text.size();
        }
        tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

void appendHex(const std::string& hex, GoldenEntry& entry) {
    if (hex.size() % 2 != 0) entry.hexGood = false;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(at, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') entry.hexGood = false;
        entry.bytes.push_back(static_cast<unsigned char>(value));
    }
}

// Reads a golden file: an entry is the "#= " and "#+ " lines that end its comment, its line
// "name hex" and the "+ " lines continuing the hex. Field lines that no entry line follows at
// once are strays.
GoldenFile readGolden(const fs::path& path) {
    GoldenFile golden;
    std::ifstream in(path);
    std::vector<Tokens> pending;
    int pendingLine = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (startsWith(line, kRecordLine)) {
            if (pending.empty()) pendingLine = number;
            pending.push_back(tokensOf(line.substr(std::strlen(kRecordLine))));
        } else if (startsWith(line, kContinuedLine) && !pending.empty()) {
            const Tokens more = tokensOf(line.substr(std::strlen(kContinuedLine)));
            pending.back().insert(pending.back().end(), more.begin(), more.end());
        } else if (startsWith(line, kHexContinued) && !golden.entries.empty()) {
            appendHex(line.substr(std::strlen(kHexContinued)), golden.entries.back());
        } else if (!line.empty() && line[0] != '#') {
            GoldenEntry entry;
            std::istringstream words(line);
            std::string hex;
            words >> entry.name >> hex;
            entry.line = number;
            entry.records.swap(pending);
            appendHex(hex, entry);
            golden.entries.push_back(entry);
        } else if (!pending.empty()) {
            golden.strays.push_back("line " + std::to_string(pendingLine) + ": fields without an entry");
            pending.clear();
        }
    }
    if (!pending.empty()) golden.strays.push_back("line " + std::to_string(pendingLine) + ": fields at the end");
    return golden;
}

std::string hexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Reads an image's bytes against the records a comment lists. The first difference is kept as
// the reason, with the record, the field and the byte offset where it was found.
class ListedImageReader {
public:
    explicit ListedImageReader(const Bytes& bytes) : bytes_(bytes) {}

    // Whether the bytes hold exactly these records.
    bool read(const std::vector<Tokens>& records) {
        if (records.empty()) return fail("the comment lists no record");
        for (size_t i = 0; i < records.size(); ++i) {
            where_ = "record " + std::to_string(i + 1);
            if (!record(records[i])) return false;
        }
        if (at_ != bytes_.size()) return fail(std::to_string(bytes_.size() - at_) + " bytes after the last record");
        return true;
    }

    const std::string& reason() const { return reason_; }

private:
    bool fail(const std::string& what) {
        reason_ = where_ + ", byte " + std::to_string(at_) + ": " + what;
        return false;
    }

    bool word(uint32_t& value) {
        if (end_ - at_ < kWordBytes) return fail("the record ends where a word was expected");
        value = 0;
        for (size_t i = 0; i < kWordBytes; ++i) value = (value << 8) | bytes_[at_ + i];
        at_ += kWordBytes;
        return true;
    }

    bool expectWord(uint32_t expected, const std::string& what) {
        uint32_t found = 0;
        if (!word(found)) return false;
        if (found == expected) return true;
        at_ -= kWordBytes;
        return fail(what + ": " + hexWord(expected) + " expected, " + hexWord(found) + " found");
    }

    bool expectString(const std::string& expected, const std::string& what) {
        uint32_t length = 0;
        if (!word(length)) return false;
        const size_t padded = (static_cast<size_t>(length) + kWordBytes - 1) / kWordBytes * kWordBytes;
        if (padded > end_ - at_) return fail(what + ": a string of " + std::to_string(length) + " bytes runs past the record");
        const std::string found(bytes_.begin() + at_, bytes_.begin() + at_ + length);
        for (size_t i = length; i < padded; ++i) {
            if (bytes_[at_ + i] != 0) return fail(what + ": the string's padding is not zero");
        }
        if (found != expected) return fail(what + ": \"" + expected + "\" expected, \"" + found + "\" found");
        at_ += padded;
        return true;
    }

    bool identifier(uint32_t sequence, const std::string& className, const std::string& what) {
        const bool nil = className.empty();
        return expectWord(sequence, what + " sequence") && expectWord(nil ? 0 : kIdHost, what + " host") &&
               expectWord(nil ? 0 : kIdTimeStamp, what + " time stamp") && expectString(className, what + " class") &&
               expectWord(nil ? 0 : kIdImplementation, what + " implementation") &&
               expectWord(kIdExtra, what + " extra word");
    }

    // The record whose class name and fields tokens lists, as one fragment.
    bool record(const Tokens& tokens) {
        end_ = bytes_.size();
        if (tokens.empty()) return fail("a record without its class name");
        uint32_t header = 0;
        if (!word(header)) return false;
        if ((header & kLastFragment) == 0) return fail("the record is not one fragment: " + hexWord(header));
        const size_t length = header & ~kLastFragment;
        if (length > bytes_.size() - at_) return fail("a record of " + std::to_string(length) + " bytes runs past the image");
        end_ = at_ + length;
        where_ += " (" + tokens[0] + ")";
        if (!expectString(tokens[0], "class name")) return false;
        for (size_t next = 1; next < tokens.size();) {
            if (!field(tokens, next)) return false;
        }
        if (at_ != end_) return fail(std::to_string(end_ - at_) + " bytes left in the record after its fields");
        return true;
    }

    // The field at tokens[next]; next moves past it.
    bool field(const Tokens& tokens, size_t& next) {
        const std::string& token = tokens[next++];
        const std::string what = "field \"" + token + "\"";
        if (token == "[") return sequence(tokens, next);
        if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
            return expectString(token.substr(1, token.size() - 2), what);
        }
        if (token == "nil") return identifier(0, std::string(), what);
        const size_t mark = token.find('#');
        if (mark != std::string::npos) {
            return identifier(static_cast<uint32_t>(std::strtoul(token.c_str() + mark + 1, nullptr, 10)),
                              token.substr(0, mark), what);
        }
        char* end = nullptr;
        if (token.find('.') != std::string::npos) {
            const float value = std::strtof(token.c_str(), &end);
            uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            return *end == '\0' ? expectWord(bits, what) : fail("cannot read " + what);
        }
        const long long value = std::strtoll(token.c_str(), &end, 0);
        if (token.empty() || *end != '\0' || value < INT32_MIN || value > UINT32_MAX) return fail("cannot read " + what);
        return expectWord(static_cast<uint32_t>(value), what);
    }

    // A sequence whose "[" has been read: the count of its elements, then each of them.
    bool sequence(const Tokens& tokens, size_t& next) {
        uint32_t count = 0;
        for (size_t at = next, depth = 0; at < tokens.size() && (depth > 0 || tokens[at] != "]"); ++at) {
            if (depth == 0) ++count;
            if (tokens[at] == "[") ++depth;
            if (tokens[at] == "]") --depth;
        }
        if (!expectWord(count, "the count of a sequence")) return false;
        while (next < tokens.size() && tokens[next] != "]") {
            if (!field(tokens, next)) return false;
        }
        if (next == tokens.size()) return fail("a sequence without its \"]\"");
        ++next;
        return true;
    }

    const Bytes& bytes_;
    size_t at_ = 0;
    size_t end_ = 0;
    std::string where_;
    std::string reason_;
};

fs::path goldenFolder() {
    const char* root = std::getenv("STRATMIG_SOURCE_DIR");
    return fs::path(root != nullptr ? root : ".") / kGoldenFolder;
}

TEST(GoldenImagesTest, EveryEntryHoldsExactlyTheRecordsAndFieldsItsCommentLists) {
    int files = 0;
    for (const auto& item : fs::directory_iterator(goldenFolder())) {
        if (item.path().extension() != ".images") continue;
        ++files;
        const GoldenFile golden = readGolden(item.path());
        const std::string file = item.path().filename().string();
        EXPECT_FALSE(golden.entries.empty()) << file;
        for (const std::string& stray : golden.strays) ADD_FAILURE() << file << " " << stray;
        for (const GoldenEntry& entry : golden.entries) {
            ListedImageReader reader(entry.bytes);
            EXPECT_TRUE(entry.hexGood) << file << ":" << entry.line << " " << entry.name << ": not hex";
            EXPECT_TRUE(reader.read(entry.records)) << file << ":" << entry.line << " " << entry.name << ": "
                                                    << reader.reason();
        }
    }
    EXPECT_GT(files, 0) << goldenFolder();
}

// ---- the reader itself: what it must refuse ----

std::string wordHex(uint32_t value) {
    return hexWord(value).substr(2);
}

std::string stringHex(const std::string& text) {
    std::string hex = wordHex(static_cast<uint32_t>(text.size()));
    char pair[3];
    for (unsigned char c : text) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    for (size_t i = text.size(); i % kWordBytes != 0; ++i) hex += "00";
    return hex;
}

// A record of one fragment around the class name "R" and the fields' hex.
std::string recordHex(const std::string& fieldsHex) {
    const std::string body = stringHex("R") + fieldsHex;
    return wordHex(kLastFragment | static_cast<uint32_t>(body.size() / 2)) + body;
}

// The identifier "A#2".
std::string a2Hex() {
    return wordHex(2) + wordHex(kIdHost) + wordHex(kIdTimeStamp) + stringHex("A") + wordHex(kIdImplementation) +
           wordHex(kIdExtra);
}

struct ReaderCase {
    const char* what;
    std::string fields;  // the record's "#= " line
    std::string hex;
    const char* reason;  // a part of the refusal, or empty when the hex holds the fields
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.what;
}

class ListedImageReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ListedImageReaderTest, ReadsTheListedFieldsOrTellsTheFirstDifference) {
    GoldenEntry entry;
    appendHex(GetParam().hex, entry);
    ListedImageReader reader(entry.bytes);
    const bool read = reader.read({tokensOf(GetParam().fields)});
    const std::string reason = GetParam().reason;
    EXPECT_EQ(read, reason.empty()) << reader.reason();
    EXPECT_NE(reader.reason().find(reason), std::string::npos) << reader.reason();
}

const ReaderCase kReaderCases[] = {
    {"every kind of field", "R \"ab c\" -1 0x3ff 1.5 A#2 nil [A#2 7] []",
     recordHex(stringHex("ab c") + "ffffffff" + "000003ff" + "3fc00000" + a2Hex() + std::string(48, '0') +
               "00000002" + a2Hex() + "00000007" + "00000000"),
     ""},
    {"a field as two words", "R 5", recordHex("0000000000000005"), "0x00000005 expected, 0x00000000 found"},
    {"a word after the last field", "R 5", recordHex("0000000500000000"), "4 bytes left in the record"},
    {"two fields in the other order", "R 2 \"a\"", recordHex(stringHex("a") + "00000002"),
     "0x00000002 expected, 0x00000001 found"},
    {"a missing field", "R 1 2", recordHex("00000001"), "the record ends where a word was expected"},
    {"a count that is not the elements'", "R [A#2]", recordHex("00000002" + a2Hex() + a2Hex()),
     "the count of a sequence"},
    {"another identifier", "R A#3", recordHex(a2Hex()), "sequence: 0x00000003 expected"},
    {"the nil identifier for another", "R nil", recordHex(a2Hex()), "sequence"},
    {"a string's padding", "R \"a\"", recordHex("0000000161ffffff"), "padding is not zero"},
    {"another text", "R \"b\"", recordHex(stringHex("a")), "\"b\" expected, \"a\" found"},
    {"a float for an integer", "R 1.5", recordHex("00000001"), "0x3fc00000 expected"},
    {"another class name", "Q 1", recordHex("00000001"), "\"Q\" expected, \"R\" found"},
    {"a record that is not the last fragment", "R", "0000000800000001" "52000000", "not one fragment"},
    {"a record longer than the image", "R", "8000000c00000001" "52000000", "runs past the image"},
    {"bytes after the last record", "R", recordHex("") + "00", "bytes after the last record"},
    {"a word that is no field", "R one", recordHex("00000001"), "cannot read field \"one\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListedImageReaderTest, ::testing::ValuesIn(kReaderCases));

}  // namespace

}  // namespace golden_images_test
