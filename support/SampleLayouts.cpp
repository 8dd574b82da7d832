// The 6.1 column layouts of the sample repository's dump files (support/SampleLayouts.h).
#include "support/SampleLayouts.h"

#include "support/DumpWriter.h"

#include <map>

namespace sample {

namespace {

// Holds the column list of each dump table and codes rows by it. A caller fills a Row with values
// by column name, gets the table's layout from layoutOf and calls encode, which checks the values
// against the columns and then appends one field per column to a DumpRecord. The layouts are built
// once, on first use, and the name lookup keeps pointers into that one list. The two lists of
// table names stand apart from the layouts and must agree with them by spelling.
constexpr ColumnType kId = ColumnType::Id;
constexpr ColumnType kText = ColumnType::Text;
// Long text is coded in a dump just like plain text. The type is kept apart because describeLayout
// declares another kind of column for it.
constexpr ColumnType kLongText = ColumnType::LongText;
constexpr ColumnType kShort = ColumnType::Short;
// Short, Int and Long each take one four-byte word in a dump; the difference matters only to the
// column that describeLayout declares.
constexpr ColumnType kInt = ColumnType::Int;
constexpr ColumnType kLong = ColumnType::Long;
constexpr ColumnType kFloat = ColumnType::Float;
// Dates are stored as seconds since 1970 in a long.
constexpr ColumnType kDate = ColumnType::Long;

using Columns = std::vector<Column>;

// Joins two column lists, those of the first in front. The first is taken by value, so the shared
// constants can stand on the left without being changed. Chains work from left to right, and that
// order becomes the field order in the dump: kControlled plus the two columns of kList gives c_id,
// c_hasacl, c_owner, c_hasncacl.
Columns operator+(Columns first, const Columns& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The columns every controlled object begins with.
const Columns kControlled = {{"c_id", kId}, {"c_hasacl", kInt}};
// The one layout of every list table.
const Columns kList = kControlled + Columns{{"c_owner", kId}, {"c_hasncacl", kInt}};
// The run of columns the 6.1 tables of versioned objects share; the creator is the user's
// identifier.
const Columns kVersion = {{"c_object", kId},       {"c_basev", kId},        {"c_versionnr", kText},
                          {"c_status", kShort},    {"c_comments", kText},   {"c_creator", kId},
                          {"c_createtime", kDate}, {"c_updatetime", kDate}, {"c_freezetime", kDate}};

// Makes a layout whose second field is false, the mark of a table that is restored as it is. The
// flag has no influence on encode, which writes both sorts of table in the same way.
TableLayout restored(const char* name, Columns columns) { return TableLayout{name, false, std::move(columns)}; }
TableLayout converted(const char* name, Columns columns) { return TableLayout{name, true, std::move(columns)}; }

// Builds the whole list anew on each call, so it is called only through allLayouts. A dump record
// carries neither column names nor types, so the order and types given here are all that tells one
// field from the next: moving a column changes the bytes of every row of its table. The shared
// lists kControlled, kList and kVersion must already be initialised when this runs, so the layouts
// must not be asked for while another file's global objects are being set up.
std::vector<TableLayout> makeLayouts() {
    // Each base name has one entry, even when the table belongs to both corporateTables and
    // projectTables, as controlc does. Sums of lists show where a shared run sits: phasev has the
    // 2 columns of kControlled, then c_customfvlinkl, the 9 of kVersion and 2 of its own, 14 in
    // all. The tables crpgrpv and svdgrpv spell out their version columns, because their
    // c_versionnr is an int and they lack some of the columns of kVersion.
    return {
        // ---- the corporate tables ----
        converted("user", {{"c_id", kId}, {"c_name", kText}, {"c_corporate", kId}}),
        converted("controlc", kControlled + Columns{{"c_classid", kText},
                                                    {"c_name", kText},
                                                    {"c_actions", kShort},
                                                    {"c_level", kId}}),
        converted("corporate", kControlled + Columns{{"c_customfl", kId},
                                                     {"c_customfvlinkl", kId},
                                                     {"c_name", kText},
                                                     {"c_tableid", kLong},
                                                     {"c_maxtableid", kLong},
                                                     {"c_release", kText},
                                                     {"c_directory", kText},
                                                     {"c_projectl", kId}}),
        converted("project", kControlled + Columns{{"c_customfl", kId},
                                                   {"c_customfvlinkl", kId},
                                                   {"c_corporate", kId},
                                                   {"c_tableid", kLong},
                                                   {"c_name", kText},
                                                   {"c_configl", kId},
                                                   {"c_phasel", kId}}),
        converted("crpgrp", kControlled + Columns{{"c_corporate", kId}, {"c_svdgrp", kId}, {"c_name", kText}}),
        restored("crpgrpv", kControlled + Columns{{"c_object", kId},
                                                  {"c_versionnr", kInt},
                                                  {"c_svdgrpv", kId},
                                                  {"c_comments", kText},
                                                  {"c_createtime", kDate}}),
        restored("projectl", kList),
        restored("role", {{"c_id", kId}, {"c_name", kText}, {"c_corporate", kId}}),
        restored("usrolink",
                 {{"c_id", kId}, {"c_user", kId}, {"c_role", kId}, {"c_level", kId}, {"c_linkuse", kShort}}),
        converted("propval", {{"c_id", kId},
                              {"c_diagram", kId},
                              {"c_object", kId},
                              {"c_name", kText},
                              {"c_value", kLongText}}),
        converted("customf", kControlled + Columns{{"c_level", kId},
                                                   {"c_name", kText},
                                                   {"c_type", kText},
                                                   {"c_versionl", kId}}),
        converted("customfl", kList),
        converted("customfv", kControlled + kVersion),
        converted("customfvl", kList),
        converted("lvlcflink", kControlled + Columns{{"c_levelv", kId}, {"c_customf", kId}, {"c_customfv", kId}}),
        converted("lvlcflinkl", kList),
        converted("roleright", {{"c_id", kId},
                                {"c_object", kId},
                                {"c_role", kId},
                                {"c_type", kInt},
                                {"c_allowed", kInt},
                                {"c_prohibited", kInt}}),
        // ---- the project tables restored as they are ----
        restored("cell", {{"c_id", kId},
                          {"c_diagram", kId},
                          {"c_type", kText},
                          {"c_row", kId},
                          {"c_previous", kId},
                          {"c_next", kId},
                          {"c_width", kFloat}}),
        restored("compitr", {{"c_id", kId},
                             {"c_diagram", kId},
                             {"c_label", kId},
                             {"c_component", kId},
                             {"c_item", kId},
                             {"c_qualref", kId},
                             {"c_namebegin", kInt},
                             {"c_namelen", kInt},
                             {"c_scope", kShort},
                             {"c_itype", kText},
                             {"c_qual", kId},
                             {"c_labeltype", kText},
                             {"c_comptype", kText},
                             {"c_itemtype", kText}}),
        restored("configl", kList),
        restored("configvl", kList),
        restored("cnfphlink",
                 kControlled + Columns{{"c_status", kInt}, {"c_configv", kId}, {"c_phase", kId}, {"c_phasev", kId}}),
        restored("cnfphlinkl", kList),
        restored("cono", {{"c_id", kId},
                          {"c_diagram", kId},
                          {"c_type", kText},
                          {"c_from", kId},
                          {"c_x", kFloat},
                          {"c_y", kFloat},
                          {"c_sizex", kFloat},
                          {"c_sizey", kFloat}}),
        restored("conn", {{"c_id", kId},
                          {"c_diagram", kId},
                          {"c_type", kText},
                          {"c_from", kId},
                          {"c_to", kId},
                          {"c_width", kFloat},
                          {"c_endx", kFloat},
                          {"c_endy", kFloat}}),
        restored("extlink", kControlled + Columns{{"c_name", kText},
                                                  {"c_type", kText},
                                                  {"c_systemv", kId},
                                                  {"c_path", kText}}),
        restored("extlinkl", kList),
        restored("sysfiref", kControlled + Columns{{"c_name", kText},
                                                   {"c_type", kText},
                                                   {"c_systemv", kId},
                                                   {"c_status", kShort},
                                                   {"c_configv", kId},
                                                   {"c_reffile", kId},
                                                   {"c_reffilev", kId}}),
        restored("sysfirefl", kList),
        restored("syscplink", kControlled + Columns{{"c_systemv", kId}, {"c_crpgrpv", kId}}),
        restored("syscplinkl", kList),
        restored("file", kControlled + Columns{{"c_system", kId},
                                               {"c_item", kId},
                                               {"c_type", kText},
                                               {"c_class", kShort},
                                               {"c_versionl", kId},
                                               {"c_iscope", kShort}}),
        restored("filel", kList),
        restored("filevl", kList),
        restored("group", kControlled + Columns{{"c_system", kId},
                                                {"c_name", kText},
                                                {"c_versionl", kId},
                                                {"c_svdgrp", kId}}),
        restored("groupl", kList),
        restored("groupvl", kList),
        restored("grpitsel", {{"c_id", kId},
                              {"c_groupv", kId},
                              {"c_filetype", kText},
                              {"c_itemtype", kText},
                              {"c_qualified", kShort}}),
        restored("grpfisel", {{"c_id", kId},
                              {"c_groupv", kId},
                              {"c_itemtype", kText},
                              {"c_decompflags", kInt},
                              {"c_filetypes", kLongText}}),
        restored("grpfilink", {{"c_id", kId}, {"c_groupv", kId}, {"c_file", kId}}),
        restored("grpfilter", {{"c_id", kId},
                               {"c_groupv", kId},
                               {"c_fltrtype", kInt},
                               {"c_namepat", kText},
                               {"c_typepat", kText},
                               {"c_propname", kText},
                               {"c_proppat", kText}}),
        restored("grpgrlink", {{"c_id", kId}, {"c_groupv", kId}, {"c_subgroup", kId}}),
        restored("label", {{"c_id", kId},
                           {"c_diagram", kId},
                           {"c_component", kId},
                           {"c_type", kText},
                           {"c_value", kLongText}}),
        restored("node", {{"c_id", kId},
                          {"c_diagram", kId},
                          {"c_type", kText},
                          {"c_x", kFloat},
                          {"c_y", kFloat},
                          {"c_sizex", kFloat},
                          {"c_sizey", kFloat}}),
        restored("phasel", kList),
        restored("phasevl", kList),
        restored("phsyslink",
                 kControlled + Columns{{"c_status", kInt}, {"c_phasev", kId}, {"c_system", kId}, {"c_systemv", kId}}),
        restored("phsyslinkl", kList),
        restored("row", {{"c_id", kId},
                         {"c_diagram", kId},
                         {"c_type", kText},
                         {"c_previous", kId},
                         {"c_next", kId},
                         {"c_height", kFloat}}),
        restored("segment", {{"c_id", kId},
                             {"c_diagram", kId},
                             {"c_type", kText},
                             {"c_connector", kId},
                             {"c_previous", kId},
                             {"c_next", kId},
                             {"c_startx", kFloat},
                             {"c_starty", kFloat}}),
        restored("sgrfilink", {{"c_id", kId}, {"c_svdgrpv", kId}, {"c_filev", kId}}),
        restored("svdgrp", kControlled + Columns{{"c_system", kId},
                                                 {"c_name", kText},
                                                 {"c_group", kId},
                                                 {"c_crpgrp", kId}}),
        restored("sysfilink",
                 kControlled + Columns{{"c_status", kInt}, {"c_systemv", kId}, {"c_file", kId}, {"c_filev", kId}}),
        restored("sysfilinkl", kList),
        restored("sysgrlink",
                 kControlled + Columns{{"c_status", kInt}, {"c_systemv", kId}, {"c_group", kId}, {"c_groupv", kId}}),
        restored("sysgrlinkl", kList),
        restored("system", kControlled + Columns{{"c_customfl", kId},
                                                 {"c_phase", kId},
                                                 {"c_item", kId},
                                                 {"c_type", kText},
                                                 {"c_versionl", kId},
                                                 {"c_filel", kId},
                                                 {"c_groupl", kId},
                                                 {"c_iscope", kShort}}),
        restored("systeml", kList),
        restored("systemvl", kList),
        restored("item", {{"c_id", kId},
                          {"c_name", kText},
                          {"c_type", kText},
                          {"c_qualifier", kId},
                          {"c_project", kId},
                          {"c_aliased", kId}}),
        restored("proprefl", kList),
        restored("fipropref", kControlled + Columns{{"c_name", kText},
                                                    {"c_type", kText},
                                                    {"c_systemv", kId},
                                                    {"c_status", kInt},
                                                    {"c_reffile", kId},
                                                    {"c_reffilev", kId}}),
        restored("itpropref", kControlled + Columns{{"c_name", kText},
                                                    {"c_type", kText},
                                                    {"c_systemv", kId},
                                                    {"c_proprefst", kId},
                                                    {"c_status", kInt},
                                                    {"c_refobject", kId},
                                                    {"c_refitem", kId}}),
        restored("proprefst", {{"c_id", kId}, {"c_propref", kId}}),
        // ---- the project tables converted from their 6.1 layout ----
        converted("phase", kControlled + Columns{{"c_customfl", kId},
                                                 {"c_project", kId},
                                                 {"c_name", kText},
                                                 {"c_type", kText},
                                                 {"c_previous", kId},
                                                 {"c_next", kId},
                                                 {"c_versionl", kId},
                                                 {"c_systeml", kId}}),
        converted("phasev", kControlled + Columns{{"c_customfvlinkl", kId}} + kVersion +
                                Columns{{"c_config", kId}, {"c_systemvlinkl", kId}}),
        converted("groupv", kControlled + kVersion + Columns{{"c_config", kId}}),
        converted("config", kControlled + Columns{{"c_customfl", kId},
                                                  {"c_project", kId},
                                                  {"c_name", kText},
                                                  {"c_versionl", kId}}),
        converted("configv",
                  kControlled + Columns{{"c_customfvlinkl", kId}} + kVersion + Columns{{"c_phasevlinkl", kId}}),
        converted("systemv", kControlled + Columns{{"c_customfvlinkl", kId}} + kVersion +
                                 Columns{{"c_config", kId},
                                         {"c_sysfilinkl", kId},
                                         {"c_sysfirefl", kId},
                                         {"c_extlinkl", kId},
                                         {"c_sysgrlinkl", kId},
                                         {"c_syscplinkl", kId},
                                         {"c_proprefl", kId},
                                         {"c_iscope", kShort}}),
        converted("filev",
                  kControlled + kVersion + Columns{{"c_config", kId}, {"c_incorporate", kShort}, {"c_iscope", kShort}}),
        converted("svdgrpv", kControlled + Columns{{"c_object", kId},
                                                   {"c_versionnr", kInt},
                                                   {"c_comments", kText},
                                                   {"c_creator", kId},
                                                   {"c_createtime", kDate},
                                                   {"c_crpgrpv", kId}}),
        converted("wrkitem", {{"c_id", kId},
                              {"c_owner", kId},
                              {"c_item", kId},
                              {"c_props", kId},
                              {"c_scope", kShort},
                              {"c_reused", kShort},
                              {"c_createtime", kDate},
                              {"c_updatetime", kDate}}),
        converted("propitr", {{"c_id", kId},
                              {"c_object", kId},
                              {"c_property", kId},
                              {"c_item", kId},
                              {"c_namebegin", kInt},
                              {"c_namelen", kInt},
                              {"c_scope", kInt},
                              {"c_itype", kText},
                              {"c_qual", kId}}),
    };
}

// Tells whether a value of this kind may go into a column of this type. encode asks this for each
// value before it writes anything, because appendValue reads the value by the column's type
// without looking at its kind.
bool valueFits(ColumnType type, Value::Kind kind) {
    switch (type) {
        case ColumnType::Id:
            return kind == Value::Kind::Id;
        case ColumnType::Text:
        // Both text types take the same kind, so a caller need not know which of the two a column
        // has.
        case ColumnType::LongText:
            return kind == Value::Kind::Text;
        // A Number is not taken for a float column, nor a Float for an integer one; nothing is
        // converted between them.
        case ColumnType::Float:
            return kind == Value::Kind::Float;
        // Short, Int and Long end up here, and with Long the dates. A new column type would also
        // be treated as a number unless it gets its own case, both here and in appendValue.
        default:
            return kind == Value::Kind::Number;
    }
}

// Appends exactly one field, whether or not there is a value; leaving one out would shift all
// later fields of the record. A null value stands for a column the row does not set and gives the
// type's empty value, which comes to four zero bytes for every type: a zero length for identifiers
// and texts, a zero word for numbers and floats. A value that is not null must already have passed
// valueFits.
void appendValue(dumpwriter::DumpRecord& record, ColumnType type, const Value* value) {
    switch (type) {
        case ColumnType::Id:
            // An identifier is written as its text, so a nil one, set or unset, becomes an empty
            // string with the length 0.
            record.obid(value != nullptr ? value->id() : OBID::nil());
            break;
        case ColumnType::Text:
        case ColumnType::LongText:
            // The field's size depends on the text: "abc" takes 8 bytes, 4 for the length, 3 for
            // the letters and 1 of padding.
            record.string(value != nullptr ? value->text() : std::string());
            break;
        case ColumnType::Float:
            record.floatValue(value != nullptr ? value->real() : 0.0f);
            break;
        default:
            // One word serves all the integer types, also a short, whose sign fills the upper
            // bytes: -1 is written as four bytes of 0xFF.
            record.integer(value != nullptr ? value->number() : 0);
            break;
    }
}

}  // namespace

// Gives a column its value and returns the row, so that calls can be chained. The name and the
// kind of the value are not checked here, since a row does not know its table; a misspelt column
// comes to light only in encode.
Row& Row::set(const char* column, const Value& value) {
    // The search keeps one entry per column: setting c_name twice leaves a single entry with the
    // second value, in the place of the first.
    for (auto& entry : values_) {
        if (entry.first == column) {
            entry.second = value;
            return *this;
        }
    }
    values_.emplace_back(column, value);
    return *this;
}

// Looks a column up among the values set so far. The pointer leads into the row itself, so it is
// good only while the row lives and should not be kept across a later set, which may change or
// move the entry.
const Value* Row::find(const std::string& column) const {
    for (const auto& entry : values_) {
        if (entry.first == column) return &entry.second;
    }
    // Null means that the column was not set, which is no error: appendValue then writes the empty
    // value.
    return nullptr;
}

// Finds a column by its exact name, case included. The result points into this layout's own list
// and lives no longer than the layout does.
const Column* TableLayout::column(const std::string& name) const {
    for (const Column& c : columns) {
        if (name == c.name) return &c;
    }
    // Null means that the table has no such column; encode turns this into its error.
    return nullptr;
}

// Codes a row as the data of one record, in two passes: the first checks every value the row
// holds, the second writes. A row that is refused therefore leaves the record as it was, with the
// reason in error; on success error is not touched. Fields are added behind whatever the record
// already holds, so each row needs a fresh record.
bool TableLayout::encode(const Row& row, dumpwriter::DumpRecord& record, std::string& error) const {
    for (const auto& entry : row.values()) {
        const Column* c = column(entry.first);
        // The second pass goes by the layout's columns and would silently drop a value with an
        // unknown name, so such a name is refused here. Setting c_level in a row of the table role
        // gives "role: no column c_level".
        if (c == nullptr) {
            error = std::string(baseName) + ": no column " + entry.first;
            return false;
        }
        // The kind must fit because appendValue reads the value by the column's type. An
        // identifier set for c_name of the table role gives "role: a value of another kind for
        // c_name".
        if (!valueFits(c->type, entry.second.kind())) {
            error = std::string(baseName) + ": a value of another kind for " + entry.first;
            return false;
        }
    }
    // The layout sets the order, not the calls of set. For role, a row with c_name "abc" set first
    // and then c_id gives the identifier's text, then the 8 bytes of "abc", then four zero bytes
    // for the unset c_corporate.
    for (const Column& c : columns) appendValue(record, c.type, row.find(c.name));
    return true;
}

// Gives the one list of layouts, in the order of makeLayouts. The list is built at the first call
// and not changed afterwards, so references and pointers to its layouts stay good until the
// program shuts down; layoutOf depends on this.
const std::vector<TableLayout>& allLayouts() {
    static const std::vector<TableLayout> layouts = makeLayouts();
    return layouts;
}

// Finds the layout of a table by its exact base name and answers null for an unknown one, so a
// caller must test the result before using it. The layout belongs to the list of allLayouts and
// must not be deleted.
const TableLayout* layoutOf(const std::string& baseName) {
    // The function on the right runs only at the first call; later calls go straight to the
    // finished map.
    static const std::map<std::string, const TableLayout*> byName = [] {
        std::map<std::string, const TableLayout*> names;
        // The loop variable has to be a reference: the address of a copy would be worthless after
        // its turn of the loop. If two layouts had the same base name, the later one would replace
        // the earlier here without notice.
        for (const TableLayout& layout : allLayouts()) names[layout.baseName] = &layout;
        return names;
    }();
    // The map is const and is searched with find, so asking for an unknown name adds no entry.
    const auto found = byName.find(baseName);
    return found == byName.end() ? nullptr : found->second;
}

// Names the tables of the corporate part, in the same order as their layouts. The names are plain
// strings that nothing here checks against the layouts, so a new one needs an entry in makeLayouts
// as well, or layoutOf answers null for it.
const std::vector<std::string>& corporateTables() {
    static const std::vector<std::string> tables = {
        "user",     "controlc", "corporate", "project",   "crpgrp",    "crpgrpv",    "projectl", "role",    "usrolink",
        "propval",  "customf",  "customfl",  "customfv",  "customfvl", "lvlcflink",  "lvlcflinkl", "roleright"};
    return tables;
}

// Names the tables of a project. Ten of them, among them controlc, customf, roleright and propval,
// are in corporateTables too and share one layout with it, so a change to such a layout affects
// the dump files of both sides. The order differs from that of makeLayouts, so a position in this
// list says nothing about the layout; go through layoutOf. Together the two lists cover every
// layout.
const std::vector<std::string>& projectTables() {
    static const std::vector<std::string> tables = {
        "cell",       "compitr",    "configl",   "configvl",  "cnfphlink",  "cnfphlinkl", "cono",      "conn",
        "controlc",   "customfl",   "customfvl", "extlink",   "extlinkl",   "sysfiref",   "sysfirefl", "syscplink",
        "syscplinkl", "file",       "filel",     "filevl",    "group",      "groupl",     "groupvl",   "grpitsel",
        "grpfisel",   "grpfilink",  "grpfilter", "grpgrlink", "label",      "lvlcflink",  "lvlcflinkl", "node",
        "phasel",     "phasevl",    "phsyslink", "phsyslinkl", "roleright", "row",        "segment",   "sgrfilink",
        "svdgrp",     "sysfilink",  "sysfilinkl", "sysgrlink", "sysgrlinkl", "system",    "systeml",   "systemvl",
        "usrolink",   "item",       "proprefl",  "fipropref", "itpropref",  "proprefst",  "phase",     "phasev",
        "groupv",     "config",     "configv",   "systemv",   "filev",      "customf",    "customfv",  "svdgrpv",
        "wrkitem",    "propitr",    "propval"};
    return tables;
}

}  // namespace sample
