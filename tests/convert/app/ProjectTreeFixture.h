// Test support for the readers that move rows into a project's tables and convert stored
// files: the reader fixture's database with the corporate tables from "corp_create" and the
// tables of project 5 from "proj_create" (the version and file tables that script does not
// make yet from their classes' column lists), and the rows of a repository tree that the
// object model fetches: a corporate whose repository directory "tree" lies in the temporary
// directory (restored), the project of table id 5 (converted by its reader, which records it
// as known), and a phase, a configuration and a system of the project with the item that
// names it (restored from 7.1 dumps). Helpers give the directories of these objects, write 6.1 edit histories into them
// (support/HistoryWriter.h) and read what a conversion left in their compressed stores.
#pragma once

#include "ReaderFixture.h"

#include "tests/convert/app/ConversionFixture.h"
#include "tests/repository/project/ProjectScript.h"

#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include <string>

namespace readertest {

// The table id of the project of the tree.
constexpr int kTreeTable = 5;
// The name of the corporate, and so of the repository directory in the temporary directory.
constexpr char kTreeName[] = "tree";

// Makes the directory path and every missing directory above it.
inline void makeDirectories(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        ::mkdir(path.substr(0, at).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
}

class ProjectTreeTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        conversiontest::preloadCatalogues();
        ASSERT_EQ(projecttest::runProjectScript("corp_create", 0, coretest::kDatabaseName), 0) << raisedText();
        ASSERT_EQ(projecttest::runProjectScript("proj_create", kTreeTable, coretest::kDatabaseName), 0)
            << raisedText();
        restoreTree();
    }

    // The directories of the tree's objects.
    std::string corporateDir() const { return dir.file(kTreeName); }
    std::string projectDir() const { return corporateDir() + "/" + onDisk(project); }
    std::string phaseDir() const { return projectDir() + "/" + onDisk(phase); }
    std::string configDir() const { return projectDir() + "/" + onDisk(config); }
    std::string systemDir() const { return phaseDir() + "/" + onDisk(system); }

    // Writes object's 6.1 edit history into the history directory of directory (made, with
    // the directories above it, when missing).
    void writeHistory(const std::string& directory, const OBID& object, const historywriter::EditHistory& history) {
        makeDirectories(directory + "/BACKUP");
        ASSERT_TRUE(history.writeTo(directory + "/BACKUP", onDisk(object)));
    }
    // The 6.1 history of object in directory holding the text as the version's edit.
    void writeVersion(const std::string& directory, const OBID& object, const OBID& version, const std::string& text) {
        writeHistory(directory, object, historywriter::EditHistory().edit("").edit(text, "v" + onDisk(version)));
    }
    // What the compressed history of object in directory holds for the version, "<none>"
    // when nothing.
    std::string storedVersion(const std::string& directory, const OBID& object, const OBID& version) {
        return conversiontest::storedContents(directory + "/BACKUP", object, version, dir.file("retrieved"));
    }

    // Runs convert with the process in an empty directory of its own: the converter's answer;
    // the names of what it made there are in madeInCurrentDirectory.
    template <class Convert>
    int inEmptyDirectory(Convert convert) {
        const std::string empty = dir.file("current");
        makeDirectories(empty);
        char* previous = ::getcwd(nullptr, 0);
        EXPECT_EQ(::chdir(empty.c_str()), 0);
        const int result = convert();
        EXPECT_EQ(::chdir(previous), 0);
        ::free(previous);
        madeInCurrentDirectory = storetest::listing(empty);
        return result;
    }

    // A user of the name, converted by its reader: the creator of versions.
    OBID convertedUser(const char* name) {
        const OBID user = dumpedId("User");
        writeDump("user0", dumpwriter::DumpFile().record(dumpwriter::DumpRecord().obid(user).string(name).obid(corporate)));
        EXPECT_EQ((convertTable<OldUser_proxy, User_proxy>(0)), 0) << raisedText();
        return user;
    }

    const OBID corporate = dumpedId("Corporate");
    const OBID project = dumpedId("Project");
    const OBID phase = dumpedId("Phase", kTreeTable);
    const OBID config = dumpedId("Config", kTreeTable);
    const OBID system = dumpedId("System", kTreeTable);
    const OBID systemItem = dumpedId("Item", kTreeTable);
    std::set<std::string> madeInCurrentDirectory;

private:
    // The rows of the tree, as the passes leave them before the tables of this issue.
    void restoreTree() {
        using dumpwriter::DumpFile;
        using dumpwriter::DumpRecord;
        const OBID nil = OBID::nil();
        const uint32_t t = kTreeTable;
        writeDump("corporate0", DumpFile().record(DumpRecord()
                                                      .obid(corporate)
                                                      .integer(0)
                                                      .obid(nil)
                                                      .obid(nil)
                                                      .string(kTreeName)
                                                      .integer(0)
                                                      .integer(kTreeTable)
                                                      .string("QZ-7.1.1")
                                                      .string(dir.path())
                                                      .obid(nil)
                                                      .obid(nil)));
        ASSERT_EQ(restoreTable<Corporate_proxy>(0), 0) << raisedText();
        writeDump("project0", DumpFile().record(DumpRecord()
                                                    .obid(project)
                                                    .integer(0)
                                                    .obid(nil)
                                                    .obid(nil)
                                                    .obid(corporate)
                                                    .integer(kTreeTable)
                                                    .string("p")
                                                    .obid(nil)
                                                    .obid(nil)));
        ASSERT_EQ((convertTable<OldProject_proxy, Project_proxy>(0)), 0) << raisedText();
        writeDump("phase5", DumpFile().record(DumpRecord()
                                                  .obid(phase)
                                                  .integer(0)
                                                  .obid(nil)
                                                  .obid(project)
                                                  .string("analysis")
                                                  .string("A")
                                                  .obid(nil)
                                                  .obid(nil)
                                                  .obid(dumpedId("PhaseVersionList", t))
                                                  .obid(dumpedId("SystemList", t))));
        ASSERT_EQ(restoreTable<Phase_proxy>(kTreeTable), 0) << raisedText();
        writeDump("config5", DumpFile().record(DumpRecord()
                                                   .obid(config)
                                                   .integer(0)
                                                   .obid(nil)
                                                   .obid(project)
                                                   .string("release")
                                                   .obid(dumpedId("ConfigVersionList", t))));
        ASSERT_EQ(restoreTable<Config_proxy>(kTreeTable), 0) << raisedText();
        writeDump("system5", DumpFile().record(DumpRecord()
                                                   .obid(system)
                                                   .integer(0)
                                                   .obid(nil)
                                                   .obid(phase)
                                                   .obid(systemItem)
                                                   .string("DFD")
                                                   .obid(dumpedId("SystemVersionList", t))
                                                   .obid(dumpedId("FileList", t))
                                                   .obid(dumpedId("GroupList", t))
                                                   .shortValue(0)));
        ASSERT_EQ(restoreTable<System_proxy>(kTreeTable), 0) << raisedText();
        // The item that names the system.
        writeDump("item5", DumpFile().record(
                               DumpRecord().obid(systemItem).string("S").string("DFD").obid(nil).obid(project).obid(nil)));
        ASSERT_EQ(restoreTable<Item_proxy>(kTreeTable), 0) << raisedText();
    }
};

}  // namespace readertest
