// SystemVersionSelectiveCopy: the copies of many file versions into a system version, a part
// of SystemVersion_proxy made for one call: it owns what the call selects (the file versions
// and work items, each once) and the selection engines it makes on the way. It reaches the
// version through its public operations only (the row, the modify check, the declarations, the
// selection and copy of single file versions, the engine maker newSelectEngine) and answers
// the version's selective copy, copy engine and group copy, which forward to it.
//
// The selective copy widens start file versions into a selection through selection engines
// (repository/version/SelectEngine_proxy.h), one per file type met: an engine reads the
// selection text of the first start of its type (with a single selection text, the first
// engine serves every later start, whatever its type), and runs from each start in the system
// version that the configuration version selects of the start's system. External starts are
// skipped. The copy engine then takes the selected declarations over (unqualified items before
// qualified ones) and selects or copies the selected file versions under a conflict mode:
//     0 reportOnly      nothing copied; copied is replaced by the selection's file versions
//     1 stopOnConflict  a file of another system that has a version here of its qualified name
//                       and type, or a declaration seen here whose take-over fails, aborts the
//                       repository transaction: -1 without a message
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
// Failures are raised with module systemv, each closed by 112132 naming the object concerned
// and the system version; each operation names its messages below, the raise sites are the
// kLine constants.
#pragma once

#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "repository/core/OBIDSet.h"
#include "templates/ORB_Sequence.h"

#include <memory>
#include <vector>

class FileVersion_proxy;
class SelectEngine_proxy;
class SystemVersion_proxy;

class SystemVersionSelectiveCopy {
public:
    // The conflict modes the copy engine knows; any other value acts as kOverwrite.
    static constexpr int kReportOnly = 0;
    static constexpr int kStopOnConflict = 1;
    static constexpr int kOverwrite = 2;
    static constexpr int kKeepExisting = 3;

    // One copy into version, which outlives the part.
    explicit SystemVersionSelectiveCopy(SystemVersion_proxy& version);
    ~SystemVersionSelectiveCopy();
    SystemVersionSelectiveCopy(const SystemVersionSelectiveCopy&) = delete;
    SystemVersionSelectiveCopy& operator=(const SystemVersionSelectiveCopy&) = delete;

    // The selective copy: after the fetch and the modify check, the starts are widened into a
    // selection; none of its file versions or none of its work items: 0 with copied unchanged;
    // reportOnly: copied replaced, 0; else copySelection. 0 or -1: before any engine runs,
    // 112132 for a null start (after 112173), a start without a file, or one without the
    // selection text it needs (the start); for a start that is a reused copy, 112242 (the text
    // of 112098, the start) closed by 112132 (the start's source system version); 112132 (the
    // source system version) after 112302 for a selection text not parsed, or for a failed
    // engine run.
    int copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
             SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied, const ConfigVersion& configVersion);
    // The copy engine: after the fetch and the modify check, the check pass, the declarations
    // and the files; what it selected or copied is appended to copied. 0 or -1: 112132 with the
    // text of 112306 after reused copies in the selection (each 112304: the text of 112098, the
    // version) or file versions without a file; 112132 (the work item) for a declaration not
    // taken over; 112132 (the version) for a file version not selected, made or given the
    // contents.
    int copySelection(const ORB_Sequence<FileVersion>& fileVersions, const ORB_Sequence<WorkItem>& workItems,
                      SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied);
    // The group copy of work items and file versions from the system from, file versions of
    // another system copied in configVersion: 0 or -1 after 112132 (the work item or the
    // version not copied; "?" for a null file version, after 112173).
    int copyContents(const ORB_Sequence<FileVersion>& fileVersions, const ORB_Sequence<WorkItem>& workItems,
                     const System& from, const ConfigVersion& configVersion);
    // The version here of the qualified name (separator '/') and type of version's file; null
    // when none.
    FileVersion namesake(FileVersion_proxy* version);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    // 112132 (the start or "?", the system version): a null start, a start without a file, or
    // one without the selection text it needs
    static constexpr int kLineStartRefused = 3010;
    // 112242 (the text of 112098, the start): a start that is a reused copy
    static constexpr int kLineStartMarked = 3014;
    // 112132 (the start's source system version, the system version): after 3014
    static constexpr int kLineStartMarkedClosed = 3015;
    // 112132 (the source system version, the system version): after 112302, a selection text
    // not parsed
    static constexpr int kLineNotParsed = 3020;
    // 112132 (the source system version, the system version): an engine run failed
    static constexpr int kLineNotRun = 3025;
    // 112304 (the text of 112098, the version): a reused copy in the copy engine's selection
    static constexpr int kLineSelectionMarked = 3035;
    // 112132 (the text of 112306, the system version): reused copies or file versions without
    // a file in the selection
    static constexpr int kLineSelectionRefused = 3040;
    // 112132 (the work item, the system version): a declaration not taken over
    static constexpr int kLineDeclarationNotCopied = 3050;
    // 112132 (the version, the system version): a file version not selected, made or given the
    // contents
    static constexpr int kLineFileNotCopied = 3060;
    // 112132 (the work item, the system version): copyContents, a declaration not copied
    static constexpr int kLineContentsDeclarationNotCopied = 3070;
    // 112132 ("?", the system version): copyContents, after 112173 for a null file version
    static constexpr int kLineContentsNullFile = 3074;
    // 112132 (the version, the system version): copyContents, a file version not copied
    static constexpr int kLineContentsFileNotCopied = 3075;

    // The first start the copy cannot serve refused: 0 or -1 after 112132.
    int refusedStarts(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs);
    // The engines' results from every start collected into the selection: 0 or -1.
    int selectFromStarts(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
                         const ConfigVersion& configVersion);
    // The check pass of the copy engine: 0, or -1 after 112132 or the abort.
    int checkSelection(const ORB_Sequence<FileVersion>& fileVersions, int atConflict,
                       ORB_Sequence<FileVersion>& copied);
    // The declarations and the files of the copy engine: 0 or -1.
    int copyDeclarations(const ORB_Sequence<WorkItem>& workItems, int atConflict);
    int copySelectedDeclaration(const WorkItem& workItem, int atConflict);
    int copyFiles(const ORB_Sequence<FileVersion>& fileVersions, int atConflict, ORB_Sequence<FileVersion>& copied);
    int copyFile(FileVersion_proxy* version, int atConflict, ORB_Sequence<FileVersion>& copied);
    // Reports 112090 with the number of work items, or with a file version.
    void reportItems(int count);
    void reportFile(FileVersion_proxy* version);
    // Pushes 112132 naming object and the system version at line: -1.
    int notCopied(int line, const RepositoryObject& object);

    SystemVersion_proxy& version_;
    // What the engines selected, each once, in the order met.
    ORB_Sequence<FileVersion> selectedFiles_;
    ORB_Sequence<WorkItem> selectedItems_;
    OBIDSet selectedFileIds_;
    OBIDSet selectedItemIds_;
    // The engines made, one per file type met (the first serving all with one selection text).
    std::vector<std::unique_ptr<SelectEngine_proxy>> engines_;
};
