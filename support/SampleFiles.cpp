// The stored versions and working files of the sample repository (support/SampleFiles.h).
#include "support/SampleFiles.h"

#include "support/ItemScopes.h"
#include "support/SampleObjects.h"
#include "support/SampleTables.h"
#include "support/SampleTreePaths.h"

#include <string>

namespace sample {

namespace {

using O = Object;

constexpr char kItemsHeader[] = "@(#)ITEMS 1.1";
constexpr char kGraphHeader[] = "@(#)GRAPH 1.0";
// The times the work items of the items files carry.
constexpr int kItemCreated = static_cast<int>(kSampleTime) + 7200;
constexpr int kItemUpdated = kItemCreated + 600;

std::string historyDirOf(const std::string& directory) { return joined(directory, kBackup); }
std::string itemsHistoryDirOf(const std::string& directory) { return joined(joined(directory, kItems), kBackup); }

std::string idText(const OBID& id) { return id.asString().chars(); }

// ---- items files ----

struct ItemRef {
    std::string type;
    int scope;
    int begin;
    int length;
    OBID qualifier;
};

// A property as 6.1 stored it and as the conversion's rename rule leaves it.
struct Property {
    std::string name;
    std::string value;
    std::string newName;
    std::string newValue;
    std::vector<ItemRef> refs;
};

// A property that the rename rule leaves alone.
Property kept(const std::string& name, const std::string& value, std::vector<ItemRef> refs = {}) {
    return Property{name, value, name, value, std::move(refs)};
}
Property renamed(const std::string& name, const std::string& value, const std::string& newName,
                 const std::string& newValue) {
    return Property{name, value, newName, newValue, {}};
}

struct WorkEntry {
    O workItem;
    O item;
    int scope;
    int reuse;
    std::vector<Property> properties;
};

std::string valueLines(const std::string& value) {
    int lines = 1;
    for (char c : value) lines += c == '\n' ? 1 : 0;
    return std::to_string(lines) + "\n" + value + "\n";
}

// The items file of the work items, as 6.1 wrote it or (converted) as the rename rule leaves it.
std::string itemsFile(const std::vector<WorkEntry>& entries, bool converted) {
    std::string text = std::string(kItemsHeader) + "\n" + std::to_string(entries.size()) + "\n";
    for (const WorkEntry& entry : entries) {
        text += idText(idOf(entry.workItem)) + "\n" + idText(idOf(entry.item)) + "\n" + std::to_string(entry.scope) +
                "\n" + std::to_string(entry.reuse) + "\n" + std::to_string(kItemCreated) + "\n" +
                std::to_string(kItemUpdated) + "\n";
        if (entry.scope == kPhaseReferenceScope) continue;
        text += std::to_string(entry.properties.size()) + "\n";
        for (const Property& property : entry.properties) {
            text += (converted ? property.newName : property.name) + "\n";
            text += valueLines(converted ? property.newValue : property.value);
            text += std::to_string(property.refs.size()) + "\n";
            for (const ItemRef& ref : property.refs) {
                text += ref.type + "\n" + std::to_string(ref.scope) + "\n" + std::to_string(ref.begin) + "\n" +
                        std::to_string(ref.length) + "\n" + idText(ref.qualifier) + "\n";
            }
        }
    }
    return text;
}

// The work items the deactivated system version put away: every rule of the rename, a value
// it leaves alone, a value of two lines with an item reference, and a phase reference. A work
// item's properties have distinct names, before the rename and after it.
std::vector<WorkEntry> systemItems() {
    // Unqualified: the item converter reads a qualifier into the running repository (its
    // table id and implementation id change), so a qualified reference would not come out as
    // fixed bytes; the graph's items file, moved as it is, has the qualified one.
    const ItemRef amount{"Attribute", kSystemScope, 0, 6, OBID::nil()};
    return {
        {O::OldClassWork, O::ClassItem, kSystemScope, 1,
         {renamed("attrib_access", "public", "attrib_visibility", "public"),
          renamed("attrib_manipulator", "get-set", "attrib_access", "get-set"), kept("stereotype", "entity")}},
        {O::OldAttributeWork, O::AttributeItem, kFileScope, 0,
         {renamed("attribAccess", "private", "attrib_access", "private"),
          renamed("class_interface", "External", "class_interface", "External Class"),
          kept("description", "amount of the order\nin cents", {amount})}},
        {O::OldPhaseWork, O::ClassItem, kPhaseReferenceScope, 2, {}},
    };
}

// The deactivated graph's work item: its properties could be renamed, but a diagram's items
// file is moved as it is.
std::vector<WorkEntry> graphItems() {
    const ItemRef amount{"Attribute", kSystemScope, 0, 6, idOf(O::ClassItem)};
    return {{O::OldGraphWork, O::ClassItem, kFileScope, 0,
             {kept("attrib_access", "public"), kept("class_interface", "External"), kept("label", "amount", {amount})}}};
}

// The saved group's two versions: every rule of the rename between them, and values it leaves
// alone. A work item's properties have distinct names, before the rename and after it.
std::vector<WorkEntry> savedFirstItems() {
    return {{O::SavedClassWork, O::ClassItem, kSystemScope, 0,
             {renamed("attrib_access", "public", "attrib_visibility", "public"),
              renamed("attrib_manipulator", "", "attrib_access", ""),
              renamed("class_interface", "External", "class_interface", "External Class")}}};
}

std::vector<WorkEntry> savedSecondItems() {
    return {{O::SavedClassWork, O::ClassItem, kSystemScope, 0,
             {renamed("attribAccess", "protected", "attrib_access", "protected"),
              kept("class_interface", "Internal"), kept("stereotype", "entity")}},
            {O::SavedAttributeWork, O::AttributeItem, kFileScope, 1,
             {kept("attrib_access", ""), renamed("class_interface", "External", "class_interface", "External Class")}}};
}

// ---- the other contents ----

// The deactivated graph's graph file: one node and no connector.
std::string graphFile() {
    return std::string(kGraphHeader) + "\n1\n" + idText(idOf(O::OldNodeInGraph)) +
           "\n0\nClass\n0\n0\n10\n20.5\n100\n50\n0\n";
}

// Bytes no text conversion may touch: a zero byte, CR LF, bytes above 127.
constexpr char kBinary[] = "\x89PNG\r\n\x1a\n\0\x01\x02\xff logo\r\nend";
std::string binaryBytes() { return std::string(kBinary, sizeof kBinary - 1); }

constexpr char kPhasesOld[] = "Analysis/Design\nBuild\n";
constexpr char kPhasesOldConverted[] = "Analysis_Design\nBuild\n";
constexpr char kPhasesWorking[] = "# the phases of the sample\nOO/A\nAnalysis/Design\nBuild\nTest/Integration\n";
constexpr char kPhasesWorkingConverted[] = "OO_A\nAnalysis_Design\nBuild\nTest_Integration\n";

StoredVersion stored(const std::string& historyDir, O object, O version, bool compressed, const std::string& bytes,
                     const std::string& converted) {
    return StoredVersion{historyDir, onDiskName(object), onDiskName(version), compressed, bytes, converted};
}
StoredVersion unchanged(const std::string& historyDir, O object, O version, const std::string& bytes,
                        bool compressed = false) {
    return stored(historyDir, object, version, compressed, bytes, bytes);
}

WorkingFile working(const std::string& directory, O version, const std::string& bytes, const std::string& converted) {
    return WorkingFile{joined(directory, onDiskName(version)), bytes, converted};
}

std::string extraVersionText(int file, int version) {
    return "extra file " + std::to_string(file) + "\nversion " + std::to_string(version + 1) + "\n";
}

}  // namespace

SampleFileStore sampleFileStore(const SampleOptions& options) {
    SampleFileStore store;
    store.versions.push_back(stored(historyDirOf(""), O::PhasesFile, O::PhasesOld, false, kPhasesOld,
                                    kPhasesOldConverted));
    store.workingFiles.push_back(working("", O::PhasesWorking, kPhasesWorking, kPhasesWorkingConverted));
    if (options.withoutProjects) return store;

    const std::string report = "Report of project A/b\n";
    store.versions.push_back(unchanged(historyDirOf(projectOneDir()), O::ReportFile, O::ReportOld, report));
    store.workingFiles.push_back(
        working(projectOneDir(), O::ReportWorking, report + "second edition\n", report + "second edition\n"));
    store.workingFiles.push_back(working(phaseDir(), O::ChecklistWorking, "review/approve\n",
                                         options.phaseFileNamedPhases ? "review_approve\n" : "review/approve\n"));

    const std::string system = systemDir();
    const std::string items = itemsHistoryDirOf(system);
    store.versions.push_back(stored(items, O::System, O::SystemOld, false, itemsFile(systemItems(), false),
                                    itemsFile(systemItems(), true)));
    store.versions.push_back(
        unchanged(historyDirOf(system), O::TextFile, O::TextOld, "Order handling notes\nversion 1\n"));
    store.versions.push_back(unchanged(historyDirOf(system), O::GraphFile, O::GraphOld, graphFile()));
    store.versions.push_back(unchanged(items, O::GraphFile, O::GraphOld, itemsFile(graphItems(), false)));
    store.versions.push_back(unchanged(historyDirOf(system), O::BinaryFile, O::BinaryOld, binaryBytes(), true));
    store.versions.push_back(stored(items, O::SavedGroup, O::SavedFirst, false, itemsFile(savedFirstItems(), false),
                                    itemsFile(savedFirstItems(), true)));
    store.versions.push_back(stored(items, O::SavedGroup, O::SavedSecond, false,
                                    itemsFile(savedSecondItems(), false), itemsFile(savedSecondItems(), true)));
    const std::string frozen = "Order handling notes\nversion 2\n";
    const std::string inWork = "Order handling notes\nversion 3, in work\n";
    store.workingFiles.push_back(working(system, O::TextFrozen, frozen, frozen));
    store.workingFiles.push_back(working(system, O::TextWorking, inWork, inWork));

    for (int f = 0; f < extraFileCount(options); ++f) {
        for (int v = 0; v < extraVersionCount(options, f); ++v) {
            const std::string text = extraVersionText(f, v);
            store.versions.push_back(StoredVersion{historyDirOf(system), onDiskName(extraFileId(f)),
                                                   onDiskName(extraVersionId(f, v)), false, text, text});
        }
    }
    return store;
}

}  // namespace sample
