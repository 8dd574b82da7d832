// SystemVersionCopy: the copies that bring many file versions and their declarations into a
// system version (module systemv).
//
// The selective copy widens start file versions into a selection through selection engines
// (repository/version/SelectEngine_proxy.h), one per file type met: an engine reads the
// selection text of the first start of its type (with a single selection text, the first engine
// serves every later start, whatever its type), and runs from each start in the system version
// that the configuration version selects of the start's system. External starts are skipped.
// The copy engine then takes the selected declarations over (unqualified items before
// qualified ones) and selects or copies the selected file versions under a conflict mode:
//     0 reportOnly      nothing copied; copied is replaced by the selection's file versions
//     1 stopOnConflict  a file of another system that has a version here of its qualified
//                       name and type, or a declaration seen here whose take-over fails,
//                       aborts the repository transaction: -1 without a message
//     2 overwrite       declarations seen here and file versions of the same qualified name
//                       and type are overwritten (also every value other than 0, 1 and 3)
//     3 keepExisting    declarations seen here and existing file versions stay; own files'
//                       versions are not selected
// The group copy (copyContents) copies declarations and file versions without rights, status
// or mode: another system's file replaces the version of the same qualified name and type.
//
// Progress 112090 (the number of work items as "%d items", then each file version, with the
// system version) goes through the messenger at once. None of the copies opens a repository
// transaction level; work done before a failure stays unless the caller's level aborts.
//
// Failures are raised with module systemv, closed by 112132 (the object concerned, the version):
//     3010 selective copy refused before any engine runs: a null start (after 112173), a start
//          without a file, no selection text for a start that needs one; naming the start
//     3015 a start that is a reused copy, after 112242 (3014, the text of 112098, the start);
//          naming the start's source system version
//     3020 a selection text could not be parsed (after 112302), 3025 an engine run failed;
//          naming the source system version
//     3040 copy engine: reused copies (each 112304 at 3035) or file versions without a file in
//          the selection, with the text of 112306
//     3050 a declaration could not be taken over (the work item)
//     3060 a file version could not be selected, made or given the contents (the version)
//     3070 copyContents: a declaration (the work item), 3075 a file version (the version)
//          could not be copied; 3074 a null file version after 112173
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "templates/ORB_Sequence.h"

class FileVersion_proxy;
class SystemVersion_proxy;

class SystemVersionCopy {
public:
    // The conflict modes the copy engine knows; any other value acts as kOverwrite.
    static constexpr int kReportOnly = 0;
    static constexpr int kStopOnConflict = 1;
    static constexpr int kOverwrite = 2;
    static constexpr int kKeepExisting = 3;

    // The copies into version, which outlives the object.
    explicit SystemVersionCopy(SystemVersion_proxy& version) : version_(version) {}

    // The selective copy: after the fetch and the modify check, the starts are widened into a
    // selection; none of its file versions or none of its work items: 0 with copied
    // unchanged; reportOnly: copied replaced, 0; else copySelection. 0 or -1.
    int copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs, int atConflict,
             ORB_Sequence<FileVersion>& copied, const ConfigVersion& configVersion);
    // The copy engine: after the fetch and the modify check, the check pass, the declarations
    // and the files; what it selected or copied is appended to copied. 0 or -1.
    int copySelection(const ORB_Sequence<FileVersion>& fileVersions, const ORB_Sequence<WorkItem>& workItems,
                      int atConflict, ORB_Sequence<FileVersion>& copied);
    // The group copy of work items and file versions from the system from, file versions of
    // another system copied in configVersion: 0 or -1.
    int copyContents(const ORB_Sequence<FileVersion>& fileVersions, const ORB_Sequence<WorkItem>& workItems,
                     const System& from, const ConfigVersion& configVersion);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineStartRefused = 3010;
    static constexpr int kLineStartMarked = 3014;
    static constexpr int kLineStartMarkedClosed = 3015;
    static constexpr int kLineNotParsed = 3020;
    static constexpr int kLineNotRun = 3025;
    static constexpr int kLineSelectionMarked = 3035;
    static constexpr int kLineSelectionRefused = 3040;
    static constexpr int kLineDeclarationNotCopied = 3050;
    static constexpr int kLineFileNotCopied = 3060;
    static constexpr int kLineContentsDeclarationNotCopied = 3070;
    static constexpr int kLineContentsNullFile = 3074;
    static constexpr int kLineContentsFileNotCopied = 3075;

    struct Selection;

    // The first start the copy cannot serve refused: 0 or -1 after 112132.
    int refusedStarts(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs);
    // The engines' results from every start collected into selection: 0 or -1.
    int select(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
               const ConfigVersion& configVersion, Selection& selection);
    // The check pass of the copy engine: 0, or -1 after 112132 or the abort.
    int checkSelection(const ORB_Sequence<FileVersion>& fileVersions, int atConflict,
                       ORB_Sequence<FileVersion>& copied);
    // The declarations and the files of the copy engine: 0 or -1.
    int copyDeclarations(const ORB_Sequence<WorkItem>& workItems, int atConflict);
    int copyDeclaration(const WorkItem& workItem, int atConflict);
    int copyFiles(const ORB_Sequence<FileVersion>& fileVersions, int atConflict, ORB_Sequence<FileVersion>& copied);
    int copyFile(FileVersion_proxy* version, int atConflict, ORB_Sequence<FileVersion>& copied);
    // The version here of the qualified name (separator '/') and type of version's file;
    // null when none.
    FileVersion namesake(FileVersion_proxy* version);
    // Reports 112090 with the number of work items, or with a file version.
    void reportItems(int count);
    void reportFile(FileVersion_proxy* version);
    // Pushes 112132 naming object and the version at line: -1.
    int notCopied(int line, const RepositoryObject& object);

    SystemVersion_proxy& version_;
};
