// The program stratmig (tests/convert/app/StratmigRun.h runs it) on runs that must not end as
// a success with part of the repository left behind: an account whose "SuperUser" link is
// kept for activation on request converts every project and the link keeps its use.
#include "tests/convert/app/StratmigRun.h"

#include "base/ZQHost.h"

#include <string>
#include <vector>

namespace {

using namespace stratmigtest;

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

}  // namespace
