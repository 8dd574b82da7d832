// The rows of the sample repository's dumps (support/SampleTables.h).
#include "support/SampleTables.h"

#include "support/ItemScopes.h"
#include "support/SampleObjects.h"

#include <initializer_list>
#include <utility>

namespace sample {

namespace {

using O = Object;

// Version statuses.
constexpr int kWorking = 1;
// versioned() gives a freeze time to versions of this status alone and writes 0 for the other two.
// addSystemVersionLinks also writes it as the status of the file reference to TextFrozen.
constexpr int kFrozen = 2;
constexpr int kDeactivated = 3;
// File classes.
constexpr int kMatrixDiagram = 1;
constexpr int kGraphDiagram = 2;
constexpr int kExternalText = 3;
constexpr int kExternalBinary = 4;
// Link statuses and link uses.
constexpr int kSelected = 1;
// Alice's role link at the corporate carries this use, Bob's at project one carries kUseProject.
// The converting user's link takes its use from the options instead.
constexpr int kUseCorporate = 2;
constexpr int kUseProject = 1;
// The actions of the class records: of lists, of objects read, changed and their rights
// changed, of those created too, of groups, of owned objects (destroyed and their status set
// too), of versions (frozen and unfrozen too). "Project" has 6.1's actions, without the status.
constexpr int kListActions = 0x79;
// The other masks contain these bits: 0x1b is 0x19 plus 0x02, 0x1d is 0x19 plus 0x04, and 0x1f is
// 0x19 with both. A bit dropped here is therefore still set in the others, which are written out
// separately and have to be changed by hand.
constexpr int kPlainActions = 0x19;
constexpr int kCreatedActions = 0x1b;
constexpr int kGroupActions = 0x1d;
constexpr int kOwnedActions = 0x21f;
constexpr int kVersionActions = 0x39f;
constexpr int kProjectActions61 = 0x1f;
// The right type the level role is found by, and another.
constexpr int kRightType = 1;
// Two rights carry this type: the Developer's on the corporate and the refused one on the working
// report version.
constexpr int kOtherRightType = 2;

// The times of the sample: created, updated, frozen.
constexpr int kCreated = static_cast<int>(kSampleTime) + 3600;
// Created, updated and frozen lie 3600, 90000 and 176400 seconds after kSampleTime. As the three
// differ, a reader that mixes up the time columns yields a visibly wrong value.
constexpr int kUpdated = kCreated + 86400;
constexpr int kFrozenAt = kUpdated + 86400;

// Which rows a variant keeps: rows of the corporate alone, and rows that refer to a project.
enum class Scope { Corporate, Projects };

// Turns a named object into a column value, so that the tables below can name the same object in
// several rows and get the same identifier each time.
Value id(O object) { return idOf(object); }

// Builds a row from column and value pairs. A column left out of the list is simply not set, which
// some rows below rely on, such as the old system version without its link lists.
Row row(std::initializer_list<std::pair<const char*, Value>> values) {
    Row r;
    for (const auto& value : values) r.set(value.first, value.second);
    return r;
}

// All list objects share these four columns, whatever their table. addExtraFiles writes the same
// columns by hand for generated identifiers, so a change here has to be made there too.
Row list(O self, O owner) { return row({{"c_id", id(self)}, {"c_hasacl", 0}, {"c_owner", id(owner)}, {"c_hasncacl", 0}}); }

// The version columns of a 6.1 row.
Row& versioned(Row& r, const Value& object, const Value& base, const std::string& number, int status,
               const char* comments, O creator) {
    // Adds to the row passed in and returns that same row, so the class's own columns have to be
    // set by the caller. The freeze time follows from the status: status 2 gives kFrozenAt, while
    // 1 and 3 give 0.
    r.set("c_object", object)
        .set("c_basev", base)
        .set("c_versionnr", number)
        .set("c_status", status)
        .set("c_comments", comments)
        .set("c_creator", id(creator))
        .set("c_createtime", kCreated)
        .set("c_updatetime", kUpdated)
        .set("c_freezetime", status == kFrozen ? kFrozenAt : 0);
    // The reference is to the caller's row; version() and fileVersion() pass a local one and
    // return by value, so the row is copied out before the local goes away.
    return r;
}

// The object is a named one here, and the own columns come first. Versions of files go through
// fileVersion() instead, because scaled samples need generated identifiers for them.
Row version(std::initializer_list<std::pair<const char*, Value>> own, O object, const Value& base, const char* number,
            int status, const char* comments, O creator) {
    // The row has to be a named local, since versioned() takes a non-const reference and a
    // temporary cannot bind to it.
    Row r = row(own);
    return versioned(r, id(object), base, number, status, comments, creator);
}

// Stands wherever a row refers to nothing: the base of a first version, the diagram of a value
// outside a diagram, the qualifier of an unqualified item and the alias of an item.
const Value kNone = OBID::nil();

// Collects rows by table name for one dump. The fill functions append to it in turn, so rows of a
// table keep the order of the add() calls, and the first of them is the one that CopiedRows
// multiplies.
class Tables {
public:
    // Keeps a reference to the options, which therefore have to outlive the object. The callers
    // below hold both within one function call.
    explicit Tables(const SampleOptions& options) : options_(options) {}

    // The single place where a variant without projects loses its rows. The fill functions just
    // state a scope and need no test of their own, but a wrong scope leaves a row that refers to a
    // project in a dump without projects.
    void add(const char* table, Scope scope, const Row& r) {
        if (scope == Scope::Projects && options_.withoutProjects) return;
        // The table comes into being with its first kept row, so a table whose rows were all
        // dropped has no entry at all rather than an empty one.
        rows_[table].push_back(r);
    }
    // Moves the rows out, so it has to be the last call on the object; add() afterwards would fill
    // a moved-from map.
    TableRows take() { return std::move(rows_); }

private:
    const SampleOptions& options_;
    TableRows rows_;
};

// A class record of a level: its class name and its actions.
struct ClassRecord {
    // Written to both c_classid and c_name of the record.
    const char* name;
    // One of the action masks above, written unchanged to c_actions.
    int actions;
    O named;  // its named object, or kCount for a record of a generated identifier
};

// The class records of a 6.1 corporate: every class of its level but the model classes, which
// 7.1 adds.
const ClassRecord kCorporateRecords[] = {
    {"Corporate", kPlainActions, O::CorporateClass},
    {"ProjectList", kListActions, O::kCount},
    {"Project", kProjectActions61, O::ProjectClass},
    {"CustomFileList", kListActions, O::kCount},
    {"CustomFile", kCreatedActions, O::kCount},
    {"CustomFileVersionList", kListActions, O::kCount},
    {"CustomFileVersion", kVersionActions, O::kCount},
    {"LevelCustomFileLinkList", kListActions, O::kCount},
    {"LevelCustomFileLink", kOwnedActions, O::kCount},
    {"CorporateGroup", kPlainActions, O::kCount},
    {"CorporateGroupVersion", kPlainActions, O::kCount},
};
// Eleven records. The project's records start their sequence after these: index 0 of the project
// takes kClassRecordSequence + 11, the number following the last one reserved for the corporate.
constexpr std::uint32_t kCorporateRecordCount = sizeof kCorporateRecords / sizeof kCorporateRecords[0];

// The class records of a project: every class of its level.
const ClassRecord kProjectRecords[] = {
    {"ItemPropertyReference", kOwnedActions, O::kCount},
    {"FilePropertyReference", kOwnedActions, O::kCount},
    {"PropertyReferenceList", kListActions, O::kCount},
    {"Config", kCreatedActions, O::kCount},
    {"ConfigList", kListActions, O::kCount},
    {"ConfigPhaseLink", kOwnedActions, O::kCount},
    {"ConfigPhaseLinkList", kListActions, O::kCount},
    {"ConfigVersion", kVersionActions, O::kCount},
    {"ConfigVersionList", kListActions, O::kCount},
    {"CorporateGroup", kGroupActions, O::kCount},
    {"CorporateGroupVersion", kCreatedActions, O::kCount},
    {"CustomFile", kCreatedActions, O::kCount},
    {"CustomFileList", kListActions, O::kCount},
    {"CustomFileVersion", kVersionActions, O::kCount},
    {"CustomFileVersionList", kListActions, O::kCount},
    {"ExternalLink", kOwnedActions, O::kCount},
    {"ExternalLinkList", kListActions, O::kCount},
    {"File", kCreatedActions, O::kCount},
    {"FileList", kListActions, O::kCount},
    {"FileVersion", kVersionActions, O::kCount},
    {"FileVersionList", kListActions, O::kCount},
    {"Group", kCreatedActions, O::kCount},
    {"GroupGroupLink", kOwnedActions, O::kCount},
    {"GroupList", kListActions, O::kCount},
    {"GroupVersion", kVersionActions, O::kCount},
    {"GroupVersionList", kListActions, O::kCount},
    {"LevelCustomFileLink", kOwnedActions, O::kCount},
    {"LevelCustomFileLinkList", kListActions, O::kCount},
    {"Phase", kCreatedActions, O::PhaseClass},
    {"PhaseList", kListActions, O::kCount},
    {"PhaseSystemLink", kOwnedActions, O::kCount},
    {"PhaseSystemLinkList", kListActions, O::kCount},
    {"PhaseVersion", kVersionActions, O::kCount},
    {"PhaseVersionList", kListActions, O::kCount},
    {"SavedGroup", kGroupActions, O::kCount},
    {"SavedGroupVersion", kCreatedActions, O::kCount},
    {"System", kCreatedActions, O::kCount},
    {"SystemCorporateLink", kOwnedActions, O::kCount},
    {"SystemCorporateLinkList", kListActions, O::kCount},
    {"SystemFileLink", kOwnedActions, O::kCount},
    {"SystemFileLinkList", kListActions, O::kCount},
    {"SystemFileReference", kOwnedActions, O::kCount},
    {"SystemFileReferenceList", kListActions, O::kCount},
    {"SystemGroupLink", kOwnedActions, O::kCount},
    {"SystemGroupLinkList", kListActions, O::kCount},
    {"SystemList", kListActions, O::kCount},
    {"SystemVersion", kVersionActions, O::kCount},
    {"SystemVersionList", kListActions, O::kCount},
};

// The class records of level; those without a named object take identifiers from
// kClassRecordSequence + first on.
template <std::size_t N>
void addClassRecords(Tables& t, Scope scope, O level, const ClassRecord (&records)[N], std::uint32_t first) {
    // The table id becomes part of the generated identifiers. The corporate has 0, as its row says
    // in c_tableid, and any other level passed here is given project one's.
    const std::uint32_t table = level == O::Corporate ? 0 : kProjectOneTable;
    // The index counts records with a named object too, so an identifier depends on the position
    // in the array. In the corporate's array "Corporate" is named and uses no number, yet
    // "ProjectList" still gets kClassRecordSequence + 1. Inserting a record shifts the identifiers
    // of those behind it.
    for (std::uint32_t i = 0; i < N; ++i) {
        const ClassRecord& record = records[i];
        // A record that other code has to refer to by name takes its identifier from the Object
        // enumeration; the rest are generated from class, sequence and table.
        const Value self = record.named != O::kCount ? id(record.named)
                                                     : Value(sampleId("ControlledClass", kClassRecordSequence + first + i, table));
        // c_level ties the record to its corporate or project. The same class name can occur at
        // both levels, as "CustomFile" does, so the name alone does not identify a record.
        t.add("controlc", scope,
              row({{"c_id", self}, {"c_hasacl", 0}, {"c_classid", record.name}, {"c_name", record.name},
                   {"c_actions", record.actions}, {"c_level", id(level)}}));
    }
}

// The user of the account that runs the conversion, with its link to "SuperUser".
void addConvertingUser(Tables& t, const SampleOptions& options) {
    // Both rows are of the corporate scope, so the converting user remains in a variant without
    // projects.
    const Scope c = Scope::Corporate;
    t.add("user", c,
          row({{"c_id", id(O::ConvertingUser)}, {"c_name", options.convertingUser}, {"c_corporate", id(O::Corporate)}}));
    // The link names the "SuperUser" role that addCorporateStructure adds. Its use comes from the
    // options, so a variant can give this user a link with another use than Alice's.
    t.add("usrolink", c,
          row({{"c_id", id(O::ConvertingSuperUser)}, {"c_user", id(O::ConvertingUser)}, {"c_role", id(O::SuperUser)},
               {"c_level", id(O::Corporate)}, {"c_linkuse", options.convertingUserLinkUse}}));
}

// Fills the tables that describe the corporate itself: users, class records, projects, shared
// groups and roles. The lists named in the corporate and project rows are added elsewhere, mostly
// by addCorporateCustomFiles, and projectTwoRows adds two for project two.
void addCorporateStructure(Tables& t, const SampleOptions& options) {
    const Scope c = Scope::Corporate;
    const Scope p = Scope::Projects;
    // Alice and Bob are the regular users. FormerUser gets no row here, although ReportOld,
    // TextWorking and SavedSecond name it as their creator, so the sample has versions whose
    // creator cannot be looked up.
    t.add("user", c, row({{"c_id", id(O::Alice)}, {"c_name", "alice"}, {"c_corporate", id(O::Corporate)}}));
    t.add("user", c, row({{"c_id", id(O::Bob)}, {"c_name", "bob"}, {"c_corporate", id(O::Corporate)}}));
    addClassRecords(t, c, O::Corporate, kCorporateRecords, 0);
    // c_tableid is 0 and c_maxtableid is project two's table id. Both have to agree with the table
    // ids used for the identifiers and the project rows.
    t.add("corporate", c,
          row({{"c_id", id(O::Corporate)}, {"c_hasacl", 1}, {"c_customfl", id(O::CorporateFiles)},
               {"c_customfvlinkl", id(O::CorporateLinks)}, {"c_name", "sample"}, {"c_tableid", 0},
               {"c_maxtableid", static_cast<int>(kProjectTwoTable)}, {"c_release", "QZ-6.1.0"},
               {"c_directory", "D:\\Repositories"}, {"c_projectl", id(O::ProjectList)}}));
    // The names of both projects come from the options. c_customfl and c_customfvlinkl lead to
    // lists in this same dump, c_configl and c_phasel to lists in the project's own dump.
    t.add("project", p,
          row({{"c_id", id(O::ProjectOne)}, {"c_hasacl", 1}, {"c_customfl", id(O::ProjectOneFiles)},
               {"c_customfvlinkl", id(O::ProjectOneLinks)}, {"c_corporate", id(O::Corporate)},
               {"c_tableid", static_cast<int>(kProjectOneTable)}, {"c_name", options.projectOneName}, {"c_configl", id(O::Configs)},
               {"c_phasel", id(O::Phases)}}));
    // With foreignProjectRow the row stays in the dump but names ForeignCorporate as its owner;
    // the other columns are unchanged. A reader then sees a project row that does not belong to
    // the corporate of the dump.
    t.add("project", p,
          row({{"c_id", id(O::ProjectTwo)}, {"c_hasacl", 0}, {"c_customfl", id(O::ProjectTwoFiles)},
               {"c_customfvlinkl", id(O::ProjectTwoLinks)},
               {"c_corporate", id(options.foreignProjectRow ? O::ForeignCorporate : O::Corporate)},
               {"c_tableid", static_cast<int>(kProjectTwoTable)}, {"c_name", options.projectTwoName},
               {"c_configl", id(O::ProjectTwoConfigs)}, {"c_phasel", id(O::ProjectTwoPhases)}}));
    // The group belongs to the corporate, but it names a saved group of project one and so has to
    // vanish with the projects. The saved group refers back to it in c_crpgrp.
    t.add("crpgrp", p,
          row({{"c_id", id(O::SharedGroup)}, {"c_hasacl", 0}, {"c_corporate", id(O::Corporate)},
               {"c_svdgrp", id(O::SavedGroup)}, {"c_name", "Order model"}}));
    // Paired with SavedFirst in addGroups: each names the other, and the comment and creation time
    // are the same in both rows. The number is an integer here, whereas versioned() writes version
    // numbers as text.
    t.add("crpgrpv", p,
          row({{"c_id", id(O::SharedGroupVersion)}, {"c_hasacl", 0}, {"c_object", id(O::SharedGroup)},
               {"c_versionnr", 1}, {"c_svdgrpv", id(O::SavedFirst)}, {"c_comments", "first baseline"},
               {"c_createtime", kCreated}}));
    // Of the corporate scope although it lists projects, because the corporate row names it in
    // c_projectl and would otherwise point at nothing in a variant without projects.
    t.add("projectl", c, list(O::ProjectList, O::Corporate));
    t.add("role", c, row({{"c_id", id(O::SuperUser)}, {"c_name", "SuperUser"}, {"c_corporate", id(O::Corporate)}}));
    t.add("role", c, row({{"c_id", id(O::Developer)}, {"c_name", "Developer"}, {"c_corporate", id(O::Corporate)}}));
    // Alice holds "SuperUser" at the corporate level; Bob's role link is in project one's dump,
    // with the project as its level.
    t.add("usrolink", c,
          row({{"c_id", id(O::AliceSuperUser)}, {"c_user", id(O::Alice)}, {"c_role", id(O::SuperUser)},
               {"c_level", id(O::Corporate)}, {"c_linkuse", kUseCorporate}}));
    // An empty name means that no converting user is wanted, so neither the user nor the link is
    // added.
    if (!options.convertingUser.empty()) addConvertingUser(t, options);
}

// The identifiers are passed as values because orphanValue() computes its own. The diagram is nil
// unless the value belongs to the content of a diagram, as with the value on NodeA, which names
// GraphWorking.
Row value(const Value& self, const Value& diagram, const Value& object, const char* name, const char* text) {
    return row({{"c_id", self}, {"c_diagram", diagram}, {"c_object", object}, {"c_name", name}, {"c_value", text}});
}

// The two flags are kept opposite: allowed 1 gives prohibited 0, and allowed 0 gives prohibited 1.
// A row with neither or both set cannot be made with this function.
Row right(O self, O object, O role, int type, int allowed) {
    return row({{"c_id", id(self)}, {"c_object", id(object)}, {"c_role", id(role)}, {"c_type", type},
                {"c_allowed", allowed}, {"c_prohibited", allowed == 0 ? 1 : 0}});
}

// The level may be the corporate, a project or a phase. The version list is only named here; its
// row has to be added to "customfvl" separately.
Row customFile(O self, O level, const char* name, const char* type, O versions) {
    return row({{"c_id", id(self)}, {"c_hasacl", 0}, {"c_level", id(level)}, {"c_name", name}, {"c_type", type},
                {"c_versionl", id(versions)}});
}

// For a level with versions, levelVersion is the version, as PhaseVersion for the checklist. The
// corporate and the projects have none here, so they stand for themselves.
Row levelLink(O self, O levelVersion, O file, O fileVersion) {
    return row({{"c_id", id(self)}, {"c_hasacl", 0}, {"c_levelv", id(levelVersion)}, {"c_customf", id(file)},
                {"c_customfv", id(fileVersion)}});
}

// Adds the custom files of three levels: the corporate's "phases", project one's "report" and
// LostProject's "lost". No project row is added for LostProject, so its file, lists, link and
// rights hang from a level that cannot be found.
void addCorporateCustomFiles(Tables& t) {
    const Scope c = Scope::Corporate;
    const Scope p = Scope::Projects;
    t.add("customf", c, customFile(O::PhasesFile, O::Corporate, "phases", "", O::PhasesVersions));
    t.add("customf", p, customFile(O::ReportFile, O::ProjectOne, "report", "template", O::ReportVersions));
    // The rows below LostProject are of the corporate scope, so a variant without projects still
    // holds them.
    t.add("customf", c, customFile(O::LostFile, O::LostProject, "lost", "", O::LostVersions));
    t.add("customfl", c, list(O::CorporateFiles, O::Corporate));
    // The file and link lists of both projects are rows of the corporate dump, not of the project
    // dumps. The lists of configs, phases and systems are in project one's own.
    t.add("customfl", p, list(O::ProjectOneFiles, O::ProjectOne));
    t.add("customfl", p, list(O::ProjectTwoFiles, O::ProjectTwo));
    t.add("customfl", c, list(O::LostFiles, O::LostProject));
    // The first version has a nil base and number "1"; the working one names it as base and has
    // number "2". Changing the order of numbers means changing the bases with them.
    t.add("customfv", c,
          version({{"c_id", id(O::PhasesOld)}, {"c_hasacl", 0}}, O::PhasesFile, kNone, "1", kDeactivated,
                  "first phases", O::Alice));
    t.add("customfv", c,
          version({{"c_id", id(O::PhasesWorking)}, {"c_hasacl", 0}}, O::PhasesFile, id(O::PhasesOld), "2", kWorking,
                  "", O::Bob));
    t.add("customfv", p,
          version({{"c_id", id(O::ReportOld)}, {"c_hasacl", 0}}, O::ReportFile, kNone, "1", kDeactivated,
                  "first report", O::FormerUser));
    t.add("customfv", p,
          version({{"c_id", id(O::ReportWorking)}, {"c_hasacl", 0}}, O::ReportFile, id(O::ReportOld), "2", kWorking,
                  "", O::Alice));
    // A single working version without base, so this file has no history.
    t.add("customfv", c,
          version({{"c_id", id(O::LostVersion)}, {"c_hasacl", 0}}, O::LostFile, kNone, "1", kWorking, "", O::Bob));
    t.add("customfvl", c, list(O::PhasesVersions, O::PhasesFile));
    t.add("customfvl", p, list(O::ReportVersions, O::ReportFile));
    t.add("customfvl", c, list(O::LostVersions, O::LostFile));
    // Each link names the working version of its file, and both the file and the version have to
    // fit together, as the row carries the two identifiers side by side.
    t.add("lvlcflink", c, levelLink(O::CorporateLink, O::Corporate, O::PhasesFile, O::PhasesWorking));
    t.add("lvlcflink", p, levelLink(O::ProjectOneLink, O::ProjectOne, O::ReportFile, O::ReportWorking));
    t.add("lvlcflink", c, levelLink(O::LostLink, O::LostProject, O::LostFile, O::LostVersion));
    t.add("lvlcflinkl", c, list(O::CorporateLinks, O::Corporate));
    t.add("lvlcflinkl", p, list(O::ProjectOneLinks, O::ProjectOne));
    t.add("lvlcflinkl", p, list(O::ProjectTwoLinks, O::ProjectTwo));
    t.add("lvlcflinkl", c, list(O::LostLinks, O::LostProject));
    // The rights take the scope of the object they are on, so that dropping the projects also
    // drops the rights on project one and its report. The right types differ on purpose of lookup:
    // the corporate has one right of each type, for different roles.
    t.add("roleright", c, right(O::RightOnCorporate, O::Corporate, O::SuperUser, kRightType, 1));
    t.add("roleright", c, right(O::RightOnCorporateOther, O::Corporate, O::Developer, kOtherRightType, 1));
    t.add("roleright", p, right(O::RightOnProjectOne, O::ProjectOne, O::Developer, kRightType, 1));
    t.add("roleright", p, right(O::RightOnReport, O::ReportFile, O::Developer, kRightType, 1));
    // The one refused right of the sample: allowed is 0, so right() sets prohibited to 1. It is on
    // the version of the report, while the allowed right is on the file.
    t.add("roleright", p, right(O::RightOnReportWorking, O::ReportWorking, O::Developer, kOtherRightType, 0));
    t.add("roleright", c, right(O::RightOnPhases, O::PhasesFile, O::Developer, kRightType, 1));
    t.add("roleright", c, right(O::RightOnLost, O::LostFile, O::Developer, kRightType, 1));
    t.add("roleright", c, right(O::RightOnLostVersion, O::LostVersion, O::Developer, kRightType, 1));
    // A right on the level itself that has no row, besides those on its file and version.
    t.add("roleright", c, right(O::RightOnLostProject, O::LostProject, O::Developer, kRightType, 1));
}

// The value on a corporate group without row, with the table id of the dump that holds it.
Row orphanValue(std::uint32_t tableId) {
    // The identifier is built from the enumeration value and the given table id: 0 in the
    // corporate dump, project one's table id in the project dump. OrphanGroupValue selects which
    // of the two dumps holds it, so it is in one at most.
    const OBID self = sampleId("PropertyValue", static_cast<std::uint32_t>(O::OrphanValue), tableId);
    return value(self, kNone, id(O::OrphanGroup), "note", "a group without row");
}

// Adds the values that the corporate dump holds, including some on objects of project one. Those
// are of the projects scope and go when the projects go.
void addCorporateValues(Tables& t, const SampleOptions& options) {
    const Scope c = Scope::Corporate;
    const Scope p = Scope::Projects;
    t.add("propval", c, value(id(O::ValueOnCorporate), kNone, id(O::Corporate), "description", "The sample repository"));
    t.add("propval", p, value(id(O::ValueOnProjectOne), kNone, id(O::ProjectOne), "class_interface", "External"));
    t.add("propval", p, value(id(O::ValueOnGroup), kNone, id(O::SharedGroup), "attribAccess", "public"));
    t.add("propval", p,
          value(id(O::ValueOnGroupVersion), kNone, id(O::SharedGroupVersion), "attrib_manipulator", "get-set"));
    // Project one's dump has a value of the same name on the same ClassProps, with the text
    // "public" instead of "protected". The two rows have different identifiers, so reading both
    // dumps gives two candidates for one property.
    t.add("propval", p, value(id(O::ValueOnClassProps), kNone, id(O::ClassProps), "attrib_access", "protected"));
    if (options.orphanGroupValue == SampleOptions::OrphanGroupValue::InCorporateDump)
        t.add("propval", c, orphanValue(0));
}

// ---- project one ----

void addProjectStructure(Tables& t) {
    // Builds the chain from project one down to the system: the config and its version, the link
    // to the phase version, and from there the link to the working system version. Each list is a
    // row of its own, and its identifier has to match the column of the object that names it.
    const Scope p = Scope::Projects;
    t.add("configl", p, list(O::Configs, O::ProjectOne));
    t.add("config", p,
          row({{"c_id", id(O::Config)}, {"c_hasacl", 0}, {"c_customfl", id(O::ConfigFiles)},
               {"c_project", id(O::ProjectOne)}, {"c_name", "Release/1"}, {"c_versionl", id(O::ConfigVersions)}}));
    t.add("configvl", p, list(O::ConfigVersions, O::Config));
    t.add("configv", p,
          version({{"c_id", id(O::ConfigVersion)}, {"c_hasacl", 0}, {"c_customfvlinkl", id(O::ConfigVersionLinks)},
                   {"c_phasevlinkl", id(O::ConfigPhaseLinks)}},
                  O::Config, kNone, "1", kWorking, "current release", O::Alice));
    t.add("cnfphlinkl", p, list(O::ConfigPhaseLinks, O::ConfigVersion));
    // Joins the config version to the phase and its version. Both identifiers are needed, and the
    // version has to be one of that phase.
    t.add("cnfphlink", p,
          row({{"c_id", id(O::ConfigPhaseLink)}, {"c_hasacl", 0}, {"c_status", kSelected},
               {"c_configv", id(O::ConfigVersion)}, {"c_phase", id(O::Phase)}, {"c_phasev", id(O::PhaseVersion)}}));
    t.add("phasel", p, list(O::Phases, O::ProjectOne));
    // The names here contain slashes, "Analysis/Design" and "OO/A" as well as "Release/1" of the
    // config, so code that derives paths from them meets a separator inside a name.
    t.add("phase", p,
          row({{"c_id", id(O::Phase)}, {"c_hasacl", 0}, {"c_customfl", id(O::PhaseFiles)},
               {"c_project", id(O::ProjectOne)}, {"c_name", "Analysis/Design"}, {"c_type", "OO/A"},
               {"c_versionl", id(O::PhaseVersions)}, {"c_systeml", id(O::Systems)}}));
    t.add("phasevl", p, list(O::PhaseVersions, O::Phase));
    t.add("phasev", p,
          version({{"c_id", id(O::PhaseVersion)}, {"c_hasacl", 0}, {"c_customfvlinkl", id(O::PhaseVersionLinks)},
                   {"c_config", id(O::Config)}, {"c_systemvlinkl", id(O::PhaseSystemLinks)}},
                  O::Phase, kNone, "1", kWorking, "", O::Bob));
    t.add("phsyslinkl", p, list(O::PhaseSystemLinks, O::PhaseVersion));
    t.add("phsyslink", p,
          row({{"c_id", id(O::PhaseSystemLink)}, {"c_hasacl", 0}, {"c_status", kSelected},
               {"c_phasev", id(O::PhaseVersion)}, {"c_system", id(O::System)}, {"c_systemv", id(O::SystemWorking)}}));
    t.add("systeml", p, list(O::Systems, O::Phase));
    // Names lists that other functions add: the files in addFiles, the groups in addGroups and the
    // custom files in addProjectCustomFiles. Its name is not in the row but in the item
    // SystemItem, "Billing".
    t.add("system", p,
          row({{"c_id", id(O::System)}, {"c_hasacl", 0}, {"c_customfl", id(O::SystemFiles)}, {"c_phase", id(O::Phase)},
               {"c_item", id(O::SystemItem)}, {"c_type", "system"}, {"c_versionl", id(O::SystemVersions)},
               {"c_filel", id(O::Files)}, {"c_groupl", id(O::Groups)}, {"c_iscope", kSystemScope}}));
    t.add("systemvl", p, list(O::SystemVersions, O::System));
    // The working version first: the copies of a scaled sample copy the first row.
    t.add("systemv", p,
          version({{"c_id", id(O::SystemWorking)}, {"c_hasacl", 0}, {"c_customfvlinkl", id(O::SystemVersionLinks)},
                   {"c_config", id(O::Config)}, {"c_sysfilinkl", id(O::FileLinks)}, {"c_sysfirefl", id(O::FileRefs)},
                   {"c_extlinkl", id(O::ExternalLinks)}, {"c_sysgrlinkl", id(O::GroupLinks)},
                   {"c_syscplinkl", id(O::SystemCorporateLinks)}, {"c_proprefl", id(O::PropertyRefs)},
                   {"c_iscope", kSystemScope}},
                  O::System, id(O::SystemOld), "2", kWorking, "in work", O::Bob));
    // The deactivated version has no columns for links and references; all such lists in the
    // sample belong to SystemWorking.
    t.add("systemv", p,
          version({{"c_id", id(O::SystemOld)}, {"c_hasacl", 0}, {"c_config", id(O::Config)}, {"c_iscope", kSystemScope}},
                  O::System, kNone, "1", kDeactivated, "put away", O::Alice));
}

// Adds the custom files below project one and its access rows. Configs, phases and systems each
// have a list, but just the phase has a file in it.
void addProjectCustomFiles(Tables& t, const SampleOptions& options) {
    const Scope p = Scope::Projects;
    // With the option set, the phase's file has the same name as the corporate's custom file
    // "phases" and an equally empty type, so level and identifier are what tell the two apart.
    const char* phaseFileName = options.phaseFileNamedPhases ? "phases" : "checklist";
    t.add("customfl", p, list(O::ConfigFiles, O::Config));
    t.add("customfl", p, list(O::PhaseFiles, O::Phase));
    t.add("customfl", p, list(O::SystemFiles, O::System));
    t.add("customf", p, customFile(O::ChecklistFile, O::Phase, phaseFileName, "", O::ChecklistVersions));
    t.add("customfvl", p, list(O::ChecklistVersions, O::ChecklistFile));
    t.add("customfv", p,
          version({{"c_id", id(O::ChecklistWorking)}, {"c_hasacl", 0}}, O::ChecklistFile, kNone, "1", kWorking, "",
                  O::Bob));
    t.add("lvlcflinkl", p, list(O::ConfigVersionLinks, O::ConfigVersion));
    t.add("lvlcflinkl", p, list(O::PhaseVersionLinks, O::PhaseVersion));
    t.add("lvlcflinkl", p, list(O::SystemVersionLinks, O::SystemWorking));
    // The level of the link is the phase version, while the file itself belongs to the phase.
    t.add("lvlcflink", p, levelLink(O::PhaseLink, O::PhaseVersion, O::ChecklistFile, O::ChecklistWorking));
    // Continuing after the corporate's count keeps the sequence numbers of the two levels apart,
    // in addition to their different table ids.
    addClassRecords(t, p, O::ProjectOne, kProjectRecords, kCorporateRecordCount);
    t.add("roleright", p, right(O::RightOnPhase, O::Phase, O::Developer, kRightType, 1));
    // Bob is "Developer" in project one alone; the role row itself is in the corporate dump.
    t.add("usrolink", p,
          row({{"c_id", id(O::BobDeveloper)}, {"c_user", id(O::Bob)}, {"c_role", id(O::Developer)},
               {"c_level", id(O::ProjectOne)}, {"c_linkuse", kUseProject}}));
}

// A link of the working system version to a file or group and its version.
Row systemLink(O self, O target, O targetVersion, const char* targetColumn, const char* versionColumn) {
    // File links and group links have the same shape but name their target in different columns,
    // which is why the column names are parameters. The status and the working system version are
    // fixed.
    return row({{"c_id", id(self)}, {"c_hasacl", 0}, {"c_status", kSelected}, {"c_systemv", id(O::SystemWorking)},
                {targetColumn, id(target)}, {versionColumn, id(targetVersion)}});
}

// Fills the link and reference lists that the working system version names. BinaryFile gets no
// link: its one version is deactivated, so there is no working version to select.
void addSystemVersionLinks(Tables& t) {
    const Scope p = Scope::Projects;
    t.add("sysfilinkl", p, list(O::FileLinks, O::SystemWorking));
    t.add("sysfilink", p, systemLink(O::TextLink, O::TextFile, O::TextWorking, "c_file", "c_filev"));
    t.add("sysfilink", p, systemLink(O::GraphLink, O::GraphFile, O::GraphWorking, "c_file", "c_filev"));
    t.add("sysfilink", p, systemLink(O::MatrixLink, O::MatrixFile, O::MatrixWorking, "c_file", "c_filev"));
    t.add("sysfirefl", p, list(O::FileRefs, O::SystemWorking));
    // Refers to TextFrozen with the frozen status, while the system's own link to the same file
    // selects TextWorking. Code that resolves the reference by file alone would end at the wrong
    // version.
    t.add("sysfiref", p,
          row({{"c_id", id(O::FileRef)}, {"c_hasacl", 0}, {"c_name", "OrderNotes"}, {"c_type", "Text"},
               {"c_systemv", id(O::SystemWorking)}, {"c_status", kFrozen}, {"c_configv", id(O::ConfigVersion)},
               {"c_reffile", id(O::TextFile)}, {"c_reffilev", id(O::TextFrozen)}}));
    t.add("extlinkl", p, list(O::ExternalLinks, O::SystemWorking));
    // Refers to a path outside the repository, so unlike its neighbours the row names no file or
    // version.
    t.add("extlink", p,
          row({{"c_id", id(O::ExternalLink)}, {"c_hasacl", 0}, {"c_name", "requirements"}, {"c_type", "document"},
               {"c_systemv", id(O::SystemWorking)}, {"c_path", "/doc/order/spec.txt"}}));
    t.add("sysgrlinkl", p, list(O::GroupLinks, O::SystemWorking));
    t.add("sysgrlink", p, systemLink(O::GroupLink, O::Group, O::GroupVersion, "c_group", "c_groupv"));
    t.add("syscplinkl", p, list(O::SystemCorporateLinks, O::SystemWorking));
    // Points to a version in the corporate dump, so this link can be resolved only with both dumps
    // at hand.
    t.add("syscplink", p,
          row({{"c_id", id(O::SystemCorporateLink)}, {"c_hasacl", 0}, {"c_systemv", id(O::SystemWorking)},
               {"c_crpgrpv", id(O::SharedGroupVersion)}}));
    t.add("proprefl", p, list(O::PropertyRefs, O::SystemWorking));
    // Unlike the file reference above, this one names the working version of the text and has the
    // selected status.
    t.add("fipropref", p,
          row({{"c_id", id(O::FilePropertyRef)}, {"c_hasacl", 0}, {"c_name", "OrderNotes"}, {"c_type", "Text"},
               {"c_systemv", id(O::SystemWorking)}, {"c_status", kSelected}, {"c_reffile", id(O::TextFile)},
               {"c_reffilev", id(O::TextWorking)}}));
    t.add("itpropref", p,
          row({{"c_id", id(O::ItemPropertyRef)}, {"c_hasacl", 0}, {"c_name", "Order"}, {"c_type", "Class"},
               {"c_systemv", id(O::SystemWorking)}, {"c_proprefst", id(O::PropertyRefStore)}, {"c_status", kSelected},
               {"c_refobject", id(O::ClassWork)}, {"c_refitem", id(O::ClassItem)}}));
    // The store and the item reference name each other, so neither identifier can be changed
    // alone.
    t.add("proprefst", p, row({{"c_id", id(O::PropertyRefStore)}, {"c_propref", id(O::ItemPropertyRef)}}));
}

// Takes values rather than named objects because addExtraFiles passes generated identifiers. All
// files belong to the one system, and their name is in the item, not in this row.
Row file(const Value& self, const Value& item, const char* type, int fileClass, const Value& versions) {
    return row({{"c_id", self}, {"c_hasacl", 0}, {"c_system", id(O::System)}, {"c_item", item}, {"c_type", type},
                {"c_class", fileClass}, {"c_versionl", versions}, {"c_iscope", kSystemScope}});
}

// Adds the columns of file versions to those of versioned(). The number is a std::string since
// scaled samples compute it with std::to_string.
Row fileVersion(const Value& self, const Value& fileId, const Value& base, const std::string& number, int status,
                const char* comments, O creator) {
    Row r = row({{"c_id", self}, {"c_hasacl", 0}, {"c_config", id(O::Config)}, {"c_incorporate", 0},
                 {"c_iscope", kSystemScope}});
    return versioned(r, fileId, base, number, status, comments, creator);
}

// The qualifier is the item that contains this one, or nil. "amount" is qualified by "Order", so
// the two together name the attribute of the class.
Row item(const Value& self, const std::string& name, const char* type, const Value& qualifier) {
    return row({{"c_id", self}, {"c_name", name}, {"c_type", type}, {"c_qualifier", qualifier},
                {"c_project", id(O::ProjectOne)}, {"c_aliased", kNone}});
}

// Adds four files, one for each file class, with their versions and items. The version lists
// follow the files, and the identifiers passed to file() have to match them.
void addFiles(Tables& t) {
    const Scope p = Scope::Projects;
    t.add("filel", p, list(O::Files, O::System));
    t.add("file", p, file(id(O::TextFile), id(O::TextItem), "Text", kExternalText, id(O::TextVersions)));
    t.add("file", p, file(id(O::GraphFile), id(O::GraphItem), "ClassDiagram", kGraphDiagram, id(O::GraphVersions)));
    t.add("file", p, file(id(O::BinaryFile), id(O::BinaryItem), "Image", kExternalBinary, id(O::BinaryVersions)));
    t.add("file", p, file(id(O::MatrixFile), id(O::MatrixItem), "Traceability", kMatrixDiagram, id(O::MatrixVersions)));
    t.add("filevl", p, list(O::TextVersions, O::TextFile));
    t.add("filevl", p, list(O::GraphVersions, O::GraphFile));
    t.add("filevl", p, list(O::BinaryVersions, O::BinaryFile));
    t.add("filevl", p, list(O::MatrixVersions, O::MatrixFile));
    // The working version first: the copies of a scaled sample copy the first row.
    t.add("filev", p, fileVersion(id(O::TextWorking), id(O::TextFile), id(O::TextFrozen), "3", kWorking, "", O::FormerUser));
    // The middle of the longest history: version "3" is based on this one, and this one on "1". It
    // is also the one version with status frozen, hence the one with a freeze time.
    t.add("filev", p,
          fileVersion(id(O::TextFrozen), id(O::TextFile), id(O::TextOld), "2", kFrozen, "reviewed", O::Bob));
    t.add("filev", p, fileVersion(id(O::TextOld), id(O::TextFile), kNone, "1", kDeactivated, "first draft", O::Alice));
    t.add("filev", p,
          fileVersion(id(O::GraphWorking), id(O::GraphFile), id(O::GraphOld), "2", kWorking, "", O::Alice));
    t.add("filev", p, fileVersion(id(O::GraphOld), id(O::GraphFile), kNone, "1", kDeactivated, "first model", O::Bob));
    // The file has no working version, which covers a file whose versions have all been put away.
    t.add("filev", p, fileVersion(id(O::BinaryOld), id(O::BinaryFile), kNone, "1", kDeactivated, "logo", O::Alice));
    t.add("filev", p, fileVersion(id(O::MatrixWorking), id(O::MatrixFile), kNone, "1", kWorking, "", O::Bob));
    t.add("item", p, item(id(O::SystemItem), "Billing", "System", kNone));
    t.add("item", p, item(id(O::TextItem), "OrderNotes", "Text", kNone));
    t.add("item", p, item(id(O::GraphItem), "Orders", "ClassDiagram", kNone));
    t.add("item", p, item(id(O::BinaryItem), "logo", "Image", kNone));
    t.add("item", p, item(id(O::MatrixItem), "Traceability", "Matrix", kNone));
    // The class and its attribute have no file; the work items in addProperties and the references
    // in the diagram use them.
    t.add("item", p, item(id(O::ClassItem), "Order", "Class", kNone));
    t.add("item", p, item(id(O::AttributeItem), "amount", "Attribute", id(O::ClassItem)));
}

// Adds the two work items and the property values of project one. Properties hang from an item,
// from the properties object of a work item, from a file version or from a diagram node, and each
// kind occurs here.
void addProperties(Tables& t, const SampleOptions& options) {
    const Scope p = Scope::Projects;
    t.add("wrkitem", p,
          row({{"c_id", id(O::ClassWork)}, {"c_owner", id(O::SystemWorking)}, {"c_item", id(O::ClassItem)},
               {"c_props", id(O::ClassProps)}, {"c_scope", kSystemScope}, {"c_reused", 0}, {"c_createtime", kCreated},
               {"c_updatetime", kUpdated}}));
    // This work item is owned by the graph version and has the file scope, whereas the class is
    // owned by the system version and has the system scope. Owner and scope have to be changed
    // together.
    t.add("wrkitem", p,
          row({{"c_id", id(O::AttributeWork)}, {"c_owner", id(O::GraphWorking)}, {"c_item", id(O::AttributeItem)},
               {"c_props", id(O::AttributeProps)}, {"c_scope", kFileScope}, {"c_reused", 1},
               {"c_createtime", kCreated}, {"c_updatetime", kUpdated}}));
    // Marks the name of an item inside a property value: from position 0, 6 characters long. Both
    // the attribute's name "amount" and the text "public" of the value it refers to have that
    // length, so changing either has to respect the range.
    t.add("propitr", p,
          row({{"c_id", id(O::ClassRef)}, {"c_object", id(O::ClassProps)}, {"c_property", id(O::ValueOnClassWork)},
               {"c_item", id(O::AttributeItem)}, {"c_namebegin", 0}, {"c_namelen", 6}, {"c_scope", kSystemScope},
               {"c_itype", "Attribute"}, {"c_qual", id(O::ClassItem)}}));
    // ClassItem has this value and also one named "attrib_access", with the text "read-only". The
    // spellings differ, so unifying them would give the item two values of one name.
    t.add("propval", p, value(id(O::ValueOnClassItem), kNone, id(O::ClassItem), "attribAccess", "private"));
    t.add("propval", p, value(id(O::ValueOnClassWork), kNone, id(O::ClassProps), "attrib_access", "public"));
    // Names the graph version as its diagram, the same version that owns the attribute's work
    // item.
    t.add("propval", p,
          value(id(O::ValueOnAttributeWork), id(O::GraphWorking), id(O::AttributeProps), "class_interface", "External"));
    // The text holds a line feed, so anything that writes or reads dumps line by line has to carry
    // a value over two lines.
    t.add("propval", p,
          value(id(O::ValueOnTextWorking), kNone, id(O::TextWorking), "description", "Notes of the order\nhandling"));
    t.add("propval", p,
          value(id(O::ValueOnGraphWorking), id(O::GraphWorking), id(O::NodeA), "attrib_manipulator", "get-set"));
    t.add("propval", p, value(id(O::ValueKept), kNone, id(O::ClassItem), "attrib_access", "read-only"));
    // The counterpart of the test in addCorporateValues: the same value, but with project one's
    // table id in its identifier.
    if (options.orphanGroupValue == SampleOptions::OrphanGroupValue::InProjectDump)
        t.add("propval", p, orphanValue(kProjectOneTable));
}

// Adds a group with its version and selectors, a subgroup, and a saved group with two versions.
// The selectors and links hang from the group version, not from the group.
void addGroups(Tables& t) {
    const Scope p = Scope::Projects;
    t.add("groupl", p, list(O::Groups, O::System));
    t.add("group", p,
          row({{"c_id", id(O::Group)}, {"c_hasacl", 0}, {"c_system", id(O::System)}, {"c_name", "Core"},
               {"c_versionl", id(O::GroupVersions)}, {"c_svdgrp", id(O::SavedGroup)}}));
    // Has no version list and no saved group; it is there as the target of the group link below.
    t.add("group", p,
          row({{"c_id", id(O::SubGroup)}, {"c_hasacl", 0}, {"c_system", id(O::System)}, {"c_name", "Details"}}));
    t.add("groupvl", p, list(O::GroupVersions, O::Group));
    t.add("groupv", p,
          version({{"c_id", id(O::GroupVersion)}, {"c_hasacl", 0}, {"c_config", id(O::Config)}}, O::Group, kNone, "1",
                  kWorking, "", O::Alice));
    t.add("grpitsel", p,
          row({{"c_id", id(O::ItemSelector)}, {"c_groupv", id(O::GroupVersion)}, {"c_filetype", "ClassDiagram"},
               {"c_itemtype", "Class"}, {"c_qualified", 0}}));
    // Several file types are held in one column, separated by a line feed.
    t.add("grpfisel", p,
          row({{"c_id", id(O::FileSelector)}, {"c_groupv", id(O::GroupVersion)}, {"c_itemtype", "Class"},
               {"c_decompflags", 1}, {"c_filetypes", "ClassDiagram\nText"}}));
    t.add("grpfilink", p,
          row({{"c_id", id(O::GroupFileLink)}, {"c_groupv", id(O::GroupVersion)}, {"c_file", id(O::TextFile)}}));
    t.add("grpfilter", p,
          row({{"c_id", id(O::GroupFilter)}, {"c_groupv", id(O::GroupVersion)}, {"c_fltrtype", 1},
               {"c_namepat", "Order*"}, {"c_typepat", "*"}, {"c_propname", "stereotype"}, {"c_proppat", "entity"}}));
    t.add("grpgrlink", p,
          row({{"c_id", id(O::GroupGroupLink)}, {"c_groupv", id(O::GroupVersion)}, {"c_subgroup", id(O::SubGroup)}}));
    // Connects three levels: the group it was saved from, the system, and the corporate group,
    // which names this row in turn.
    t.add("svdgrp", p,
          row({{"c_id", id(O::SavedGroup)}, {"c_hasacl", 0}, {"c_system", id(O::System)}, {"c_name", "Core baseline"},
               {"c_group", id(O::Group)}, {"c_crpgrp", id(O::SharedGroup)}}));
    // Its comment and creation time equal those of SharedGroupVersion, which it names. Edits to
    // one belong in the other.
    t.add("svdgrpv", p,
          row({{"c_id", id(O::SavedFirst)}, {"c_hasacl", 0}, {"c_object", id(O::SavedGroup)}, {"c_versionnr", 1},
               {"c_comments", "first baseline"}, {"c_creator", id(O::Alice)}, {"c_createtime", kCreated},
               {"c_crpgrpv", id(O::SharedGroupVersion)}}));
    // Not shared with the corporate: c_crpgrpv is left out. Its creator is the user without a row.
    t.add("svdgrpv", p,
          row({{"c_id", id(O::SavedSecond)}, {"c_hasacl", 0}, {"c_object", id(O::SavedGroup)}, {"c_versionnr", 2},
               {"c_comments", "second baseline"}, {"c_creator", id(O::FormerUser)}, {"c_createtime", kUpdated}}));
    // The saved version holds the frozen text, not the working one, so later work on the file does
    // not alter what was saved.
    t.add("sgrfilink", p,
          row({{"c_id", id(O::SavedFileLink)}, {"c_svdgrpv", id(O::SavedFirst)}, {"c_filev", id(O::TextFrozen)}}));
}

// The content of the working graph and the working matrix.
void addDiagramContent(Tables& t) {
    const Scope p = Scope::Projects;
    const Value graph = id(O::GraphWorking);
    // The positions fit together: NodeA starts at x 10 and is 100 wide, so its right edge is at
    // 110, where the segment starts. The connector ends at x 200, the left edge of NodeB. Moving a
    // node means moving these ends too.
    t.add("node", p,
          row({{"c_id", id(O::NodeA)}, {"c_diagram", graph}, {"c_type", "Class"}, {"c_x", 10.0}, {"c_y", 20.5},
               {"c_sizex", 100.0}, {"c_sizey", 50.0}}));
    t.add("node", p,
          row({{"c_id", id(O::NodeB)}, {"c_diagram", graph}, {"c_type", "Class"}, {"c_x", 200.0}, {"c_y", 20.5},
               {"c_sizex", 100.0}, {"c_sizey", 50.0}}));
    // Attached to NodeA by c_from. It starts at y 90, below the node, whose lower edge is at 20.5
    // + 50 = 70.5.
    t.add("cono", p,
          row({{"c_id", id(O::ConnectedNode)}, {"c_diagram", graph}, {"c_type", "Note"}, {"c_from", id(O::NodeA)},
               {"c_x", 10.0}, {"c_y", 90.0}, {"c_sizex", 60.0}, {"c_sizey", 20.0}}));
    t.add("conn", p,
          row({{"c_id", id(O::Connector)}, {"c_diagram", graph}, {"c_type", "Association"}, {"c_from", id(O::NodeA)},
               {"c_to", id(O::NodeB)}, {"c_width", 1.0}, {"c_endx", 200.0}, {"c_endy", 45.0}}));
    t.add("segment", p,
          row({{"c_id", id(O::Segment)}, {"c_diagram", graph}, {"c_type", "line"}, {"c_connector", id(O::Connector)},
               {"c_startx", 110.0}, {"c_starty", 45.0}}));
    t.add("label", p,
          row({{"c_id", id(O::Label)}, {"c_diagram", graph}, {"c_component", id(O::NodeA)}, {"c_type", "name"},
               {"c_value", "Order"}}));
    // Marks the item name in the label: from 0, 5 characters, which is the whole text "Order" of
    // the label above. A longer class name needs a longer range.
    t.add("compitr", p,
          row({{"c_id", id(O::ComponentItemRef)}, {"c_diagram", graph}, {"c_label", id(O::Label)},
               {"c_component", id(O::NodeA)}, {"c_item", id(O::ClassItem)}, {"c_namebegin", 0}, {"c_namelen", 5},
               {"c_scope", kSystemScope}, {"c_itype", "Class"}, {"c_labeltype", "name"}, {"c_comptype", "Class"},
               {"c_itemtype", "Class"}}));
    t.add("row", p,
          row({{"c_id", id(O::MatrixRow)}, {"c_diagram", id(O::MatrixWorking)}, {"c_type", "requirement"},
               {"c_height", 12.0}}));
    // Belongs to the row above it and to the same matrix version; the other content rows belong to
    // the graph.
    t.add("cell", p,
          row({{"c_id", id(O::MatrixCell)}, {"c_diagram", id(O::MatrixWorking)}, {"c_type", "mark"},
               {"c_row", id(O::MatrixRow)}, {"c_width", 30.0}}));
}

// The files of a scaled sample: each with its item, version list and deactivated versions.
void addExtraFiles(Tables& t, const SampleOptions& options) {
    const Scope p = Scope::Projects;
    // With no extra versions asked for, the count is 0 and nothing is added.
    for (int f = 0; f < extraFileCount(options); ++f) {
        t.add("item", p, item(extraItemId(f), "extra-" + std::to_string(f), "Text", kNone));
        t.add("file", p, file(extraFileId(f), extraItemId(f), "Text", kExternalText, extraFileVersionsId(f)));
        // Written out instead of calling list(), which takes named objects and not generated
        // identifiers.
        t.add("filevl", p,
              row({{"c_id", extraFileVersionsId(f)}, {"c_hasacl", 0}, {"c_owner", extraFileId(f)}, {"c_hasncacl", 0}}));
        for (int v = 0; v < extraVersionCount(options, f); ++v) {
            // Each version is based on the one before it: index 0 has a nil base and number "1",
            // index 1 names index 0 and has number "2". All are deactivated, so these files have
            // no working version and no system link.
            const Value base = v == 0 ? kNone : Value(extraVersionId(f, v - 1));
            t.add("filev", p,
                  fileVersion(extraVersionId(f, v), extraFileId(f), base, std::to_string(v + 1), kDeactivated, "",
                              O::Alice));
        }
    }
}

// A copy of row under a new identifier of the same class and table; every identifier column
// that names the row's item properties gets a new one too (two work items naming the same
// properties would move the values of the first to the second); a name gets the number.
Row copyOf(const Row& original, std::uint32_t& sequence, int number) {
    // The loop reads the original while the copy is changed, so setting a column cannot disturb
    // the iteration. References to other objects stay as they are: a copied file version still
    // belongs to the original file.
    Row copy = original;
    for (const auto& entry : original.values()) {
        const Value& v = entry.second;
        if (entry.first == "c_id" || (v.kind() == Value::Kind::Id && entry.first == "c_props")) {
            // Each replaced identifier takes one number from the sequence. This has to agree with
            // identifiersPerCopy(), which counts them beforehand.
            copy.set(entry.first.c_str(), sampleId(v.id().className.chars(), sequence++, v.id().extra));
        } else if (entry.first == "c_name" && v.kind() == Value::Kind::Text) {
            // "Release/1" becomes "Release/1-3" in the third copy. A name that is not text is left
            // alone.
            copy.set("c_name", v.text() + "-" + std::to_string(number));
        }
    }
    return copy;
}

// The tables a scaled sample copies no row of: the saved group versions (each converts its
// items file) and the rows that access control looks up through an index of their level or
// object (class records, user-role links, role rights), which copies would make ambiguous.
const char* const kNotCopied[] = {"svdgrpv", "controlc", "usrolink", "roleright"};

// Compares whole names by content, so "usrolink" excludes that table and not others that merely
// start alike.
bool isCopied(const std::string& table) {
    for (const char* excluded : kNotCopied) {
        if (table == excluded) return false;
    }
    return true;
}

// The identifiers one copy of row takes: its own and that of the item properties it names.
int identifiersPerCopy(const Row& row) {
    int identifiers = 0;
    for (const auto& entry : row.values()) {
        // The same condition as in copyOf(). If the two differed, the blocks reserved for the
        // tables would be too small and identifiers would repeat, or too large and leave gaps. A
        // work item counts 2, a file version 1.
        if (entry.first == "c_id" || (entry.second.kind() == Value::Kind::Id && entry.first == "c_props")) ++identifiers;
    }
    return identifiers;
}

}  // namespace

int extraFileCount(const SampleOptions& options) {
    if (options.extraDeactivatedVersions <= 0) return 0;
    // Rounds up, so a partly filled last file is counted. With 10 versions per file, 25 versions
    // would give 34 / 10 = 3 files.
    return (options.extraDeactivatedVersions + kVersionsPerExtraFile - 1) / kVersionsPerExtraFile;
}

int extraVersionCount(const SampleOptions& options, int file) {
    // Files are counted from 0, and this is the number of versions the earlier ones hold. With 10
    // per file and 25 in all, files 0 and 1 get 10 and file 2 gets 5. The index has to be below
    // extraFileCount(); index 3 would give -5.
    const int before = file * kVersionsPerExtraFile;
    const int left = options.extraDeactivatedVersions - before;
    return left < kVersionsPerExtraFile ? left : kVersionsPerExtraFile;
}

// The rows of the corporate dump. It includes rows that belong to the projects but are kept at the
// corporate, which withoutProjects removes.
TableRows corporateRows(const SampleOptions& options) {
    Tables t(options);
    addCorporateStructure(t, options);
    addCorporateCustomFiles(t);
    addCorporateValues(t, options);
    return t.take();
}

// The unscaled rows of project one's dump. They are kept apart from copies and extra files because
// CopiedRows takes its originals from them and sampleRowCount() counts the three parts separately.
TableRows projectOneOwnRows(const SampleOptions& options) {
    Tables t(options);
    addProjectStructure(t);
    addProjectCustomFiles(t, options);
    addSystemVersionLinks(t);
    addFiles(t);
    addProperties(t, options);
    addGroups(t);
    addDiagramContent(t);
    return t.take();
}

// Built separately so that an extra file can never be the first row of a table and thus the
// original of the copies.
TableRows addedFileRows(const SampleOptions& options) {
    Tables t(options);
    addExtraFiles(t, options);
    return t.take();
}

// Plans the copies without making them: for each table it stores the original, the number of
// copies and where their identifiers begin. copy() can then produce any single copy on demand.
CopiedRows::CopiedRows(const TableRows& ownRows, const SampleOptions& options) {
    // Leaves the plan empty, so count() answers 0 for all tables.
    if (options.extraRows <= 0) return;
    std::vector<std::string> tables;
    // The order of projectTables() decides which tables get the remainder and which sequence
    // numbers they use, so changing it changes the identifiers of a scaled sample.
    for (const std::string& table : projectTables()) {
        const auto found = ownRows.find(table);
        // Tables without a row are left out because there would be no original to copy.
        if (isCopied(table) && found != ownRows.end() && !found->second.empty()) tables.push_back(table);
    }
    std::uint32_t sequence = kCopiedSequence;
    // Spreads the rows evenly. For 100 rows over 30 tables the share is 3 and the rest 10: the
    // first ten tables get 4 copies and the other twenty get 3, which is 40 + 60 = 100.
    const int share = options.extraRows / static_cast<int>(tables.size());
    const int rest = options.extraRows % static_cast<int>(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // The first row is the original, which is why the fill functions put the working version
        // in front of the older ones.
        const Row& original = ownRows.at(tables[i]).front();
        Copies copies{original, share + (static_cast<int>(i) < rest ? 1 : 0), sequence, identifiersPerCopy(original)};
        // Reserves a block for all copies of the table before the next one starts, so identifiers
        // do not repeat across tables. Ten copies of a work item take 20 numbers.
        sequence += static_cast<std::uint32_t>(copies.count * copies.identifiers);
        copies_.emplace(tables[i], copies);
    }
}

// Tables that are excluded or have no rows answer 0, so callers can ask for any table name.
int CopiedRows::count(const std::string& table) const {
    const auto found = copies_.find(table);
    return found == copies_.end() ? 0 : found->second.count;
}

// Copies are numbered from 1 to count(), and the table has to be one with copies.
Row CopiedRows::copy(const std::string& table, int number) const {
    const Copies& copies = copies_.at(table);
    // Computes the start from the number alone, so copies can be made in any order and repeated
    // with the same result. For a work item with first sequence s, copy 3 starts at s + 2 * 2 and
    // takes s + 4 and s + 5.
    std::uint32_t sequence = copies.firstSequence + static_cast<std::uint32_t>((number - 1) * copies.identifiers);
    return copyOf(copies.original, sequence, number);
}

// The whole dump in memory: own rows first, then the copies behind the rows of their table, then
// the extra files.
TableRows projectOneRows(const SampleOptions& options) {
    TableRows rows = projectOneOwnRows(options);
    // Planned before anything is appended, so that the originals are the sample's own rows.
    const CopiedRows copies(rows, options);
    for (auto& table : rows) {
        for (int n = 1; n <= copies.count(table.first); ++n) table.second.push_back(copies.copy(table.first, n));
    }
    for (auto& table : addedFileRows(options)) {
        // The index operator creates a table that has no rows yet, so extra files are kept even
        // then.
        rows[table.first].insert(rows[table.first].end(), table.second.begin(), table.second.end());
    }
    return rows;
}

long sampleRowCount(const SampleOptions& options) {
    // The copies are not built for counting: their shares add up to extraRows. A negative number
    // counts as none.
    long rows = options.extraRows > 0 ? options.extraRows : 0;
    // The other parts are built in full just to be counted, so the cost grows with the extra
    // versions but not with the extra rows.
    for (const TableRows& tables : {corporateRows(options), projectOneOwnRows(options), addedFileRows(options),
                                    projectTwoRows(options)}) {
        for (const auto& table : tables) rows += static_cast<long>(table.second.size());
    }
    return rows;
}

// Project two is empty apart from these lists, which its project row names in c_configl and
// c_phasel. Its custom file and link lists are in the corporate dump.
TableRows projectTwoRows(const SampleOptions& options) {
    Tables t(options);
    t.add("configl", Scope::Projects, list(O::ProjectTwoConfigs, O::ProjectTwo));
    t.add("phasel", Scope::Projects, list(O::ProjectTwoPhases, O::ProjectTwo));
    return t.take();
}

}  // namespace sample
