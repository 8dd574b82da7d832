// The named objects of the sample 6.1 repository (support/SampleRepository.h): their fixed
// identifiers, their on-disk names and the directories of the objects that have one.
//
// Every identifier is fixed: host 192.0.2.1, time stamp kSampleTime, the 6.1 installation's
// implementation id, and as sequence the object's place in the list below (named objects) or a
// number from kGeneratedSequence on (the objects a scaled sample adds). The extra word is the
// table id of the project whose tables hold the object in 6.1 (0 for the corporate tables,
// which in 6.1 also hold the custom files of project levels). The same sample therefore has the
// same bytes in every build and on every machine.
//
// On-disk names are computed from the file store's name format itself (20 characters of
// '0'-'9', 'a'-'v' from the identifier's 12-byte key), not by the file store's code, so that
// the sample's directory names check the program's.
#pragma once

#include "orb/OBID.h"

#include <cstdint>
#include <string>

namespace sample {

// The table ids of the two projects.
constexpr std::uint32_t kProjectOneTable = 1;
constexpr std::uint32_t kProjectTwoTable = 2;
// The implementation id the 6.1 installation stored in its identifiers (number 5, version 1).
constexpr std::uint32_t kDumpImplemId = 0x00050001u;
// The host id and time stamp of every identifier: 192.0.2.1 and a day in 1994.
constexpr std::uint32_t kSampleHost = 0xC0000201u;
constexpr std::uint32_t kSampleTime = 760000000u;
// The first sequence number of the class records that have no name here (the corporate's,
// then the project's), of the files a scaled sample adds, and of the rows it copies.
constexpr std::uint32_t kClassRecordSequence = 90000u;
constexpr std::uint32_t kGeneratedSequence = 100000u;
constexpr std::uint32_t kCopiedSequence = 0x40000000u;
// The versions each added file of a scaled sample has, all deactivated.
constexpr int kVersionsPerExtraFile = 10;

// The named objects. C... corporate tables, P1... project one's tables, P2... project two's.
enum class Object : std::uint32_t {
    // ---- the corporate ----
    Corporate = 1,
    ProjectList,
    CorporateFiles,        // the corporate's custom-file list
    CorporateLinks,        // the corporate's level-custom-file link list
    Alice,
    Bob,
    FormerUser,            // a creator without user row
    SuperUser,             // role
    Developer,             // role
    AliceSuperUser,        // user-role link at the corporate
    ProjectClass,          // class record "Project" (of the corporate's eleven)
    CorporateClass,        // class record "Corporate"
    SharedGroup,           // corporate group of project one's saved group
    SharedGroupVersion,
    PhasesFile,            // the corporate's custom file "phases"
    PhasesVersions,
    PhasesOld,             // deactivated
    PhasesWorking,
    CorporateLink,         // the corporate's link to the working "phases"
    ProjectOne,            // "A/b", table id 1
    ProjectTwo,            // "Plain", table id 2
    ReportFile,            // project one's custom file "report", held in the corporate tables
    ReportVersions,
    ReportOld,             // deactivated
    ReportWorking,
    ProjectOneFiles,       // project one's custom-file list
    ProjectOneLinks,       // project one's level-custom-file link list
    ProjectOneLink,        // project one's link to the working "report"
    ProjectTwoFiles,
    ProjectTwoLinks,
    LostProject,           // a project without project row
    LostFile,              // custom file of the lost project
    LostVersions,
    LostVersion,
    LostFiles,
    LostLinks,
    LostLink,
    RightOnCorporate,      // SuperUser, type 1 allowed: the role of the created objects' rights
    RightOnCorporateOther, // Developer, type 2
    RightOnProjectOne,
    RightOnReport,
    RightOnReportWorking,
    RightOnPhases,
    RightOnLost,
    RightOnLostVersion,
    RightOnLostProject,
    ValueOnCorporate,
    ValueOnProjectOne,
    ValueOnGroup,
    ValueOnGroupVersion,
    ValueOnClassProps,     // in the corporate dump, on project one's item properties
    OrphanGroup,           // a corporate group without row (variant)
    OrphanValue,           // the value on it (variant)
    // ---- project one ----
    Configs,
    Config,                // "Release/1"
    ConfigFiles,
    ConfigVersions,
    ConfigVersion,
    ConfigVersionLinks,
    ConfigPhaseLinks,
    ConfigPhaseLink,
    Phases,
    Phase,                 // "Analysis/Design" of type "OO/A"
    PhaseFiles,
    PhaseVersions,
    PhaseVersion,
    PhaseVersionLinks,
    PhaseSystemLinks,
    PhaseSystemLink,
    Systems,
    System,
    SystemFiles,
    SystemVersions,
    SystemOld,             // deactivated: its items file in the system's items history
    SystemWorking,
    SystemVersionLinks,
    FileLinks,
    TextLink,
    GraphLink,
    MatrixLink,
    FileRefs,
    FileRef,
    ExternalLinks,
    ExternalLink,
    GroupLinks,
    GroupLink,
    SystemCorporateLinks,
    SystemCorporateLink,
    PropertyRefs,
    FilePropertyRef,
    ItemPropertyRef,
    PropertyRefStore,
    Files,
    TextFile,              // class 3, external text
    GraphFile,             // class 2, graph diagram
    BinaryFile,            // class 4, external binary: a compressed history in 6.1 already
    MatrixFile,            // class 1, matrix diagram
    TextVersions,
    GraphVersions,
    BinaryVersions,
    MatrixVersions,
    TextOld,               // deactivated
    TextFrozen,
    TextWorking,
    GraphOld,              // deactivated "Graph": its graph file and its items file
    GraphWorking,
    BinaryOld,             // deactivated, in the compressed history
    MatrixWorking,
    SystemItem,
    TextItem,
    GraphItem,
    BinaryItem,
    MatrixItem,
    ClassItem,             // "Order"
    AttributeItem,         // "amount", qualified by "Order"
    ClassWork,             // work item of the working system version
    AttributeWork,         // work item of the working graph version
    ClassProps,
    AttributeProps,
    ClassRef,              // property item reference
    ValueOnClassWork,
    ValueOnAttributeWork,
    ValueOnClassItem,
    ValueOnTextWorking,
    ValueOnGraphWorking,
    ValueKept,
    Groups,
    Group,
    SubGroup,
    GroupVersions,
    GroupVersion,
    ItemSelector,
    FileSelector,
    GroupFileLink,
    GroupFilter,
    GroupGroupLink,
    SavedGroup,
    SavedFirst,            // saved group versions: both items files in the saved group's history
    SavedSecond,
    SavedFileLink,
    NodeA,
    NodeB,
    ConnectedNode,
    Connector,
    Segment,
    Label,
    ComponentItemRef,
    MatrixRow,
    MatrixCell,
    PhaseClass,            // class record "Phase" (of the project's 48)
    ChecklistFile,         // custom file "checklist" of the phase
    ChecklistVersions,
    ChecklistWorking,
    PhaseLink,             // the phase version's link to the working "checklist"
    RightOnPhase,
    BobDeveloper,          // user-role link at project one
    OldNodeInGraph,        // the node of the deactivated graph's file
    OldClassWork,          // work items of the items files
    OldAttributeWork,
    OldPhaseWork,          // scope 2: no property block
    OldGraphWork,
    SavedClassWork,
    SavedAttributeWork,
    // ---- project two ----
    ProjectTwoConfigs,
    ProjectTwoPhases,
    // ---- variants ----
    ConvertingUser,        // the user of the account that runs the conversion
    ConvertingSuperUser,   // its user-role link to "SuperUser" at the corporate
    ForeignCorporate,      // another corporate, named by a project row
    kCount
};

// The identifier of a named object.
OBID idOf(Object object);
// An identifier of className with the sequence number and extra word given.
OBID sampleId(const char* className, std::uint32_t sequence, std::uint32_t extra);

// The objects of the files a scaled sample adds to project one's system (file numbers and
// version numbers from 0): the file, its version list, its item and its versions.
OBID extraFileId(int file);
OBID extraFileVersionsId(int file);
OBID extraItemId(int file);
OBID extraVersionId(int file, int version);

// The on-disk name of an identifier: the file store's 20-character name of its key.
std::string onDiskName(const OBID& id);
std::string onDiskName(Object object);

// The directories of the objects that have one, relative to the repository directory (the
// corporate's is the repository directory itself, ""): a project's is its on-disk name, a
// configuration's and a phase's lie in their project's, a system's in its phase's.
std::string projectOneDir();
std::string projectTwoDir();
std::string configDir();
std::string phaseDir();
std::string systemDir();

}  // namespace sample
