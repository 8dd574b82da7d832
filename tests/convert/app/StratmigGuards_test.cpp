// The program stratmig (tests/convert/app/StratmigRun.h runs it) on runs that must not end as
// a success with part of the repository left behind: an account whose "SuperUser" link is
// kept for activation on request converts every project and the link keeps its use; and a
// project row that the corporate's list does not yield stops the run before any project pass.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include "base/ZQHost.h"

#include <string>
#include <vector>

namespace {

using namespace stratmigtest;

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

int projectLines(const std::string& errors) {
    int count = 0;
    for (const std::string& line : linesOf(errors)) count += line.rfind("Converting project '", 0) == 0;
    return count;
}

TEST_F(StratmigTest, AnAccountWhoseSuperUserLinkIsActivatedOnRequestConvertsEveryProject) {
    SampleOptions options;
    options.convertingUser = ZQ_Host::userName();
    options.convertingUserLinkUse = 1;
    ASSERT_FALSE(options.convertingUser.empty());
    const SampleManifest manifest = writeSample(options);
    const ProgramResult run = convert("converted", repository());
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    for (const char* line : {"Converting project 'A_b'", "Converting project 'Plain'", kSuccessLine}) {
        EXPECT_TRUE(hasLine(run.errors, line)) << line << "\n" << run.errors;
    }
    EXPECT_EQ(removedFiles(run.errors), manifest.obsoleteFiles) << run.errors;
    EXPECT_EQ(sql("converted", "SELECT c_name, c_tableid FROM project0 ORDER BY c_tableid"), "A_b|1\nPlain|2\n");
    EXPECT_EQ(rows("converted", "propval1"), 9);
    EXPECT_EQ(rows("converted", "filev1"), 7);
    // The administrator's choice stays: one link to "SuperUser", of use 1.
    EXPECT_EQ(sql("converted", "SELECT l.c_linkuse FROM usrolink0 l, user0 u, role0 r WHERE l.c_user = u.c_id AND "
                               "l.c_role = r.c_id AND r.c_name = 'SuperUser' AND u.c_name = '" +
                                   options.convertingUser + "'"),
              "1\n");
}

TEST_F(StratmigTest, AProjectRowTheCorporatesListDoesNotYieldStopsTheRunBeforeAnyProject) {
    SampleOptions options;
    options.foreignProjectRow = true;
    const SampleManifest manifest = writeSample(options);
    const auto before = testsupport::treeOf(repository());
    const ProgramResult run = convert("converted", repository());
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(endsWithEndBanner(run.output, "Repository not converted.")) << run.output;
    EXPECT_TRUE(hasLine(run.errors, "Converting projects ...")) << run.errors;
    EXPECT_EQ(projectLines(run.errors), 0) << run.errors;
    EXPECT_EQ(emptyLines(run.output), kBannerEmptyLines) << run.output;
    EXPECT_EQ(countOf(run.errors, "ERROR [195042]: "), 1) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195042]: The project 'Plain' (Project:"), std::string::npos) << run.errors;
    EXPECT_FALSE(hasLine(run.errors, kSuccessLine));
    // No project's tables were made, no file was touched.
    EXPECT_EQ(sql("converted", "SELECT count(*) FROM sqlite_master WHERE name IN ('propval1', 'propval2')"), "0\n");
    EXPECT_EQ(rows("converted", "project0"), 2);
    EXPECT_TRUE(testsupport::treeOf(repository()) == before) << "the 6.1 tree changed";
}

}  // namespace
