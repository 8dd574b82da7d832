// A home root of a test's own for the SQL templates (the corporate's and the models' tests).
#pragma once

#include "base/Location.h"
#include "base/QZList.h"
#include "base/ZQ_PathName.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corporatetest {

// A home root of the test's own, the only one searched: its "templates" holds the
// installation's templates but the models' (which a test writes), and its "etc" is the
// installation's.
class TemplateRoot {
public:
    TemplateRoot() {
        mkdir(dir_.file("templates").c_str(), 0755);
        symlink((installationHome() + "/etc").c_str(), dir_.file("etc").c_str());
        for (const char* hook : {"db_connect", "db_disconnect", "db_create"}) {
            write(hook, testsupport::TempDir::read(installationHome() + "/templates/" + hook + ".dbt"));
        }
    }
    ~TemplateRoot() { useRoot(installationHome()); }
    TemplateRoot(const TemplateRoot&) = delete;
    TemplateRoot& operator=(const TemplateRoot&) = delete;

    // Makes the root the only one searched.
    void install() { useRoot(dir_.path()); }
    void write(const std::string& name, const std::string& text) { dir_.write("templates/" + name + ".dbt", text); }
    void remove(const std::string& name) { ::unlink(dir_.file("templates/" + name + ".dbt").c_str()); }

    static std::string installationHome() {
        const char* home = std::getenv("ZQ_HOME");
        if (home != nullptr && *home != '\0') return home;
        return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/home";
    }

private:
    static void useRoot(const std::string& root) {
        QZList<Location> roots;
        roots.append(new Location(String(root.c_str())));
        ZQ_PathName::setSearchList(roots);
    }

    testsupport::TempDir dir_;
};

}  // namespace corporatetest
