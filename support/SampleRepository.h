// The sample 6.1 repository: a small but complete repository of release 6.1, written as its
// dump files and its directory tree, for the conversion to run on from end to end (the
// program sample61 writes it; tests, the demo and the benchmarks call writeSampleRepository).
//
// Everything is fixed: identifiers (support/SampleObjects.h), rows, texts and times, so that
// the same options give the same bytes. The dumps are written with the dump writer over the
// 6.1 layouts of support/SampleLayouts.h, the histories with the edit-history writer and the
// compressed-store writer, the items and "phases" files as text from their formats: nothing
// is written by the code that reads it.
//
// What it holds, and why:
//   DBDUMP/            the 17 corporate dumps. Users alice and bob (creators; a third creator
//                      has no user row, so its versions get an empty creator name); roles
//                      "SuperUser" (alice's link at the corporate, and the allowed type-1 right
//                      on the corporate that the rights of the created model objects copy) and
//                      "Developer" (a type-2 right on the corporate beside it); the corporate's
//                      eleven class records ("Project" with 0x1f, which gains 0x200; the model
//                      classes are 7.1's); the corporate (release "QZ-6.1.0", an old Windows
//                      directory; 7.1 finds it under the sample's own) with its project list;
//                      projects "A/b" (table id 1) and "Plain" (table id 2); a corporate group of
//                      project one's saved group and its version; custom files of three levels: the
//                      corporate's "phases" (empty type; one deactivated version, one working,
//                      a link, a right: stay in the corporate tables), project one's "report"
//                      (type "template"; deactivated and working versions, version list, the
//                      project's custom-file and link lists, a link and rights: all move to
//                      project one's tables) and "lost" of a project without project row (file,
//                      version, lists, link and rights left out; the right on its version finds
//                      no level and stays); project two's two lists (they move to its tables);
//                      property values on the corporate (stays), on project one, its corporate
//                      group and group version (move to project one's table) and on an item
//                      properties object of project one (goes to its work item), with renamed
//                      names and values.
//   <project one>/     named by the project identifier's on-disk name, as 6.1 names it.
//     DBDUMP/          all 67 dumps, every table with at least one row: a configuration
//                      "Release/1" with its version, a phase "Analysis/Design" of type "OO/A"
//                      with its version and its custom file "checklist", a system with a
//                      working and a deactivated version and every kind of link, reference and
//                      list of a system version, four files (external text, graph, external
//                      binary of class 4, matrix) with working, frozen and deactivated versions,
//                      items, work items with item properties, property values and an item
//                      reference on them, groups with their selectors, filter and links, a saved
//                      group with two versions, the content of the working graph and matrix, the
//                      project's 48 class records, a role right and a user-role link.
//     BACKUP/          the 6.1 edit history of "report" (its deactivated version); the working
//                      "report" beside it.
//     <config>/, <phase>/ (the working "checklist"), <phase>/<system>/, each with BACKUP/;
//     in the system's:
//       BACKUP/        edit histories of the text file (its deactivated version) and of the
//                      graph file (the graph file of its deactivated version), and the
//                      compressed history of the class-4 file (its deactivated version);
//       items/BACKUP/  edit histories of the items of the deactivated system version (every
//                      rename rule, a value of two lines, a reference, a phase reference), of the
//                      deactivated graph version (moved unchanged: renamable names, a qualified
//                      reference) and of the saved group's two versions (between them every
//                      rename rule); a work item's property names are distinct before and after
//                      the rename, and the references the item converter rewrites unqualified,
//                      so that the converted bytes are fixed;
//       the working files of the text file's working and frozen versions.
//   <project two>/DBDUMP/  all 67 dumps; only its configuration and phase lists have a row.
//   BACKUP/            the edit history of "phases" (its deactivated version); the working
//                      "phases" beside it (the conversion rewrites both, every '/' to '_').
//   tmp/               the corporate's temporary directory.
//
// Options give the variants that the conversion's failing and benchmark runs need.
#pragma once

#include "support/SampleObjects.h"

#include <string>
#include <vector>

namespace sample {

struct SampleOptions {
    // Where a property value on a corporate group without row is added (its fetch fails).
    enum class OrphanGroupValue { None, InProjectDump, InCorporateDump };

    // The history of the items of project one's deactivated system version with a damaged
    // header line: the first stored version of the run cannot be read.
    bool damagedSystemItems = false;
    // The corporate without projects: no project rows, no row that refers to a project, no
    // project directories.
    bool withoutProjects = false;
    OrphanGroupValue orphanGroupValue = OrphanGroupValue::None;
    // When not empty: a user of this name (the account that runs the conversion, as its
    // administrator set it up) with a link to "SuperUser" at the corporate of the use given
    // (0 to 3; 1 activates the role on request only).
    std::string convertingUser;
    int convertingUserLinkUse = 2;
    // Project "Plain"'s row naming another corporate: the corporate's project list then
    // yields one project fewer than the project table holds.
    bool foreignProjectRow = false;
    // The 6.1 names of the two projects ("A/b" becomes "A_b" in 7.1).
    std::string projectOneName = "A/b";
    std::string projectTwoName = "Plain";
    // When not empty, the dump (a table name with its table id, as "roleright0") whose first
    // row holds one field more than its layout, as a dump of another layout would.
    std::string surplusFieldDump;
    // The custom file of project one's phase named "phases" instead of "checklist": its
    // working file is rewritten in the project pass ("review/approve" to "review_approve").
    bool phaseFileNamedPhases = false;
    // A dump, named by its table and table id ("roleright0" of the corporate, "phasel2" of
    // project two), that ends in a row holding only its first field: its table cannot be
    // converted. Empty: none.
    std::string shortRowDump;
    // A dump, named the same way, whose header tag is another release's: the run ends at once
    // when it opens it. Empty: none.
    std::string foreignTagDump;
    // Rows added to project one's tables, spread evenly over all but four: copies of the
    // table's first row under new identifiers, names with a number appended; none needs file
    // work. Not copied: the saved group versions (each converts its items file), the class
    // records, user-role links and role rights (access control finds them by their level or
    // object, so copies would be ambiguous).
    int extraRows = 0;
    // Deactivated versions of added external text files of project one's system, each with
    // its 6.1 edit history, kVersionsPerExtraFile to a file.
    int extraDeactivatedVersions = 0;
};

// A version stored in the 6.1 file store.
struct StoredVersion {
    std::string historyDir;  // the directory holding the history (a "BACKUP" directory)
    std::string history;     // the history's name: the on-disk name of the versioned object
    std::string version;     // the version's on-disk name; it is stored under "V" + version
    bool compressed;         // in a compressed history already (class 4), else an edit history
    std::string bytes;       // the contents in 6.1
    std::string converted;   // what the compressed history holds after a complete conversion
};

// A working file in the 6.1 file store.
struct WorkingFile {
    std::string path;
    std::string bytes;      // the contents in 6.1
    std::string converted;  // the contents after a complete conversion
};

// What a written sample holds on disk, with full paths (the directory given, joined).
struct SampleManifest {
    std::vector<std::string> dumpFiles;
    std::vector<StoredVersion> storedVersions;
    std::vector<WorkingFile> workingFiles;
    // The 6.1 history files that a complete conversion deletes, in the order it deletes them
    // (by their paths, compared without regard to letter case).
    std::vector<std::string> obsoleteFiles;
};

// Writes the sample into directory, made with its parents when missing. Refuses a directory
// that exists and is not empty, or a path that is no directory. true, with what it wrote in
// manifest (when given); false with the reason in error (what was written stays).
bool writeSampleRepository(const std::string& directory, const SampleOptions& options, SampleManifest* manifest,
                           std::string& error);

}  // namespace sample
