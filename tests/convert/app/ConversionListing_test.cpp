// The sample 6.1 repository, plain and with added stored versions, converted by the program
// stratmig: every converted row and every file of the converted tree is what the listing kept in
// tests/convert/app/listing holds (tests/convert/app/ConversionListing.h), so that a change in
// how the program works changes nothing in what it converts.
//
// With STRATMIG_WRITE_LISTING set, the test writes the listings instead of comparing them.
#include "tests/convert/app/ConversionListing.h"
#include "tests/convert/app/StratmigRun.h"

#include <cstdlib>
#include <fstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace conversion_listing_test {

namespace {

using namespace stratmigtest;

// Versions added to the sample: two added files with every version and one with half of them.
constexpr int kAddedVersions = 2 * sample::kVersionsPerExtraFile + sample::kVersionsPerExtraFile / 2;

std::string listingFile(const std::string& name) {
    return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/tests/convert/app/listing/" + name + ".listing";
}

// The lines of two texts side by side from the first that differs.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = linesOf(expected), got = linesOf(actual);
    for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
        const std::string a = i < want.size() ? want[i] : "<end>", b = i < got.size() ? got[i] : "<end>";
        if (a != b) return "line " + std::to_string(i + 1) + ":\n  kept: " + a + "\n  made: " + b;
    }
    return "no difference";
}

class ConversionListingTest : public StratmigTest {
protected:
    void convertAndCompare(const SampleOptions& options, const std::string& name) {
        writeSample(options);
        const ProgramResult run = convert(name, repository());
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        std::string text, error;
        ASSERT_TRUE(listing::listConversion(databaseFile(name), repository(), dir.path(), text, error)) << error;
        if (std::getenv("STRATMIG_WRITE_LISTING") != nullptr) {
            std::ofstream(listingFile(name), std::ios::binary) << text;
            return;
        }
        const std::string kept = testsupport::TempDir::read(listingFile(name));
        ASSERT_FALSE(kept.empty()) << "no listing " << listingFile(name);
        EXPECT_TRUE(kept == text) << firstDifference(kept, text);
    }
};

TEST_F(ConversionListingTest, TheSampleConvertsToItsListing) { convertAndCompare(SampleOptions(), "sample"); }

TEST_F(ConversionListingTest, TheSampleWithAddedStoredVersionsConvertsToItsListing) {
    SampleOptions options;
    options.extraDeactivatedVersions = kAddedVersions;
    convertAndCompare(options, "stored");
}

}  // namespace

}  // namespace conversion_listing_test
