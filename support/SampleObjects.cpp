// The named objects of the sample repository and their names on disk (support/SampleObjects.h).
#include "support/SampleObjects.h"

#include <map>

namespace sample {

namespace {

// Gives the sample repository's objects reproducible identifiers and derives the names they have
// on disk. An object named by the enumeration takes its enumerator's value as sequence number and
// its class and table id from one table, while an added file's objects take computed numbers from
// a separate range. Both ways end in one function that fills in the host, time stamp and
// implementation id shared by the whole sample. The disk name is then a pure function of an
// identifier, and the directory functions join such names into relative paths. No state changes
// between calls except a lookup map built on first use, so the functions can be called in any
// order.
constexpr std::uint32_t kCorporateTable = 0;
constexpr std::uint32_t kOne = kProjectOneTable;
constexpr std::uint32_t kTwo = kProjectTwoTable;

// Holds the parts of an identifier that differ from object to object; sampleId supplies the rest.
// The project rows themselves stand under the corporate table id, while the objects inside a
// project carry that project's id, so ProjectOne has 0 but Config has kOne.
struct Named {
    // Serves both as the lookup key and, by its numeric value, as the sequence number of the
    // identifier. Reordering the enumerators therefore changes the identifiers and the disk names,
    // while reordering this table changes neither.
    Object object;
    const char* className;
    // Copied into the identifier's extra field. It has no part in the disk name, so it cannot tell
    // apart two objects with equal sequence numbers.
    std::uint32_t extra;
};

// Every named object's class and the table id of the tables that hold it in 6.1.
const Named kNamed[] = {
    {Object::Corporate, "Corporate", kCorporateTable},
    {Object::ProjectList, "ProjectList", kCorporateTable},
    {Object::CorporateFiles, "CustomFileList", kCorporateTable},
    {Object::CorporateLinks, "LevelCustomFileLinkList", kCorporateTable},
    {Object::Alice, "User", kCorporateTable},
    {Object::Bob, "User", kCorporateTable},
    {Object::FormerUser, "User", kCorporateTable},
    {Object::SuperUser, "Role", kCorporateTable},
    {Object::Developer, "Role", kCorporateTable},
    {Object::AliceSuperUser, "UserRoleLink", kCorporateTable},
    {Object::ProjectClass, "ControlledClass", kCorporateTable},
    {Object::CorporateClass, "ControlledClass", kCorporateTable},
    {Object::SharedGroup, "CorporateGroup", kCorporateTable},
    {Object::SharedGroupVersion, "CorporateGroupVersion", kCorporateTable},
    {Object::PhasesFile, "CustomFile", kCorporateTable},
    {Object::PhasesVersions, "CustomFileVersionList", kCorporateTable},
    {Object::PhasesOld, "CustomFileVersion", kCorporateTable},
    {Object::PhasesWorking, "CustomFileVersion", kCorporateTable},
    {Object::CorporateLink, "LevelCustomFileLink", kCorporateTable},
    {Object::ProjectOne, "Project", kCorporateTable},
    {Object::ProjectTwo, "Project", kCorporateTable},
    {Object::ReportFile, "CustomFile", kCorporateTable},
    {Object::ReportVersions, "CustomFileVersionList", kCorporateTable},
    {Object::ReportOld, "CustomFileVersion", kCorporateTable},
    {Object::ReportWorking, "CustomFileVersion", kCorporateTable},
    {Object::ProjectOneFiles, "CustomFileList", kCorporateTable},
    {Object::ProjectOneLinks, "LevelCustomFileLinkList", kCorporateTable},
    {Object::ProjectOneLink, "LevelCustomFileLink", kCorporateTable},
    {Object::ProjectTwoFiles, "CustomFileList", kCorporateTable},
    {Object::ProjectTwoLinks, "LevelCustomFileLinkList", kCorporateTable},
    {Object::LostProject, "Project", kCorporateTable},
    {Object::LostFile, "CustomFile", kCorporateTable},
    {Object::LostVersions, "CustomFileVersionList", kCorporateTable},
    {Object::LostVersion, "CustomFileVersion", kCorporateTable},
    {Object::LostFiles, "CustomFileList", kCorporateTable},
    {Object::LostLinks, "LevelCustomFileLinkList", kCorporateTable},
    {Object::LostLink, "LevelCustomFileLink", kCorporateTable},
    {Object::RightOnCorporate, "RoleRight", kCorporateTable},
    {Object::RightOnCorporateOther, "RoleRight", kCorporateTable},
    {Object::RightOnProjectOne, "RoleRight", kCorporateTable},
    {Object::RightOnReport, "RoleRight", kCorporateTable},
    {Object::RightOnReportWorking, "RoleRight", kCorporateTable},
    {Object::RightOnPhases, "RoleRight", kCorporateTable},
    {Object::RightOnLost, "RoleRight", kCorporateTable},
    {Object::RightOnLostVersion, "RoleRight", kCorporateTable},
    {Object::RightOnLostProject, "RoleRight", kCorporateTable},
    {Object::ValueOnCorporate, "PropertyValue", kCorporateTable},
    {Object::ValueOnProjectOne, "PropertyValue", kCorporateTable},
    {Object::ValueOnGroup, "PropertyValue", kCorporateTable},
    {Object::ValueOnGroupVersion, "PropertyValue", kCorporateTable},
    {Object::ValueOnClassProps, "PropertyValue", kCorporateTable},
    {Object::OrphanGroup, "CorporateGroup", kCorporateTable},
    {Object::OrphanValue, "PropertyValue", kCorporateTable},
    {Object::Configs, "ConfigList", kOne},
    {Object::Config, "Config", kOne},
    {Object::ConfigFiles, "CustomFileList", kOne},
    {Object::ConfigVersions, "ConfigVersionList", kOne},
    {Object::ConfigVersion, "ConfigVersion", kOne},
    {Object::ConfigVersionLinks, "LevelCustomFileLinkList", kOne},
    {Object::ConfigPhaseLinks, "ConfigPhaseLinkList", kOne},
    {Object::ConfigPhaseLink, "ConfigPhaseLink", kOne},
    {Object::Phases, "PhaseList", kOne},
    {Object::Phase, "Phase", kOne},
    {Object::PhaseFiles, "CustomFileList", kOne},
    {Object::PhaseVersions, "PhaseVersionList", kOne},
    {Object::PhaseVersion, "PhaseVersion", kOne},
    {Object::PhaseVersionLinks, "LevelCustomFileLinkList", kOne},
    {Object::PhaseSystemLinks, "PhaseSystemLinkList", kOne},
    {Object::PhaseSystemLink, "PhaseSystemLink", kOne},
    {Object::Systems, "SystemList", kOne},
    {Object::System, "System", kOne},
    {Object::SystemFiles, "CustomFileList", kOne},
    {Object::SystemVersions, "SystemVersionList", kOne},
    {Object::SystemOld, "SystemVersion", kOne},
    {Object::SystemWorking, "SystemVersion", kOne},
    {Object::SystemVersionLinks, "LevelCustomFileLinkList", kOne},
    {Object::FileLinks, "SystemFileLinkList", kOne},
    {Object::TextLink, "SystemFileLink", kOne},
    {Object::GraphLink, "SystemFileLink", kOne},
    {Object::MatrixLink, "SystemFileLink", kOne},
    {Object::FileRefs, "SystemFileReferenceList", kOne},
    {Object::FileRef, "SystemFileReference", kOne},
    {Object::ExternalLinks, "ExternalLinkList", kOne},
    {Object::ExternalLink, "ExternalLink", kOne},
    {Object::GroupLinks, "SystemGroupLinkList", kOne},
    {Object::GroupLink, "SystemGroupLink", kOne},
    {Object::SystemCorporateLinks, "SystemCorporateLinkList", kOne},
    {Object::SystemCorporateLink, "SystemCorporateLink", kOne},
    {Object::PropertyRefs, "PropertyReferenceList", kOne},
    {Object::FilePropertyRef, "FilePropertyReference", kOne},
    {Object::ItemPropertyRef, "ItemPropertyReference", kOne},
    {Object::PropertyRefStore, "PropertyReferenceStore", kOne},
    {Object::Files, "FileList", kOne},
    {Object::TextFile, "File", kOne},
    {Object::GraphFile, "File", kOne},
    {Object::BinaryFile, "File", kOne},
    {Object::MatrixFile, "File", kOne},
    {Object::TextVersions, "FileVersionList", kOne},
    {Object::GraphVersions, "FileVersionList", kOne},
    {Object::BinaryVersions, "FileVersionList", kOne},
    {Object::MatrixVersions, "FileVersionList", kOne},
    {Object::TextOld, "ExternalFileVersion", kOne},
    {Object::TextFrozen, "ExternalFileVersion", kOne},
    {Object::TextWorking, "ExternalFileVersion", kOne},
    {Object::GraphOld, "Graph", kOne},
    {Object::GraphWorking, "Graph", kOne},
    {Object::BinaryOld, "ExternalFileVersion", kOne},
    {Object::MatrixWorking, "Matrix", kOne},
    {Object::SystemItem, "Item", kOne},
    {Object::TextItem, "Item", kOne},
    {Object::GraphItem, "Item", kOne},
    {Object::BinaryItem, "Item", kOne},
    {Object::MatrixItem, "Item", kOne},
    {Object::ClassItem, "Item", kOne},
    {Object::AttributeItem, "Item", kOne},
    {Object::ClassWork, "WorkItem", kOne},
    {Object::AttributeWork, "WorkItem", kOne},
    {Object::ClassProps, "ItemProperties", kOne},
    {Object::AttributeProps, "ItemProperties", kOne},
    {Object::ClassRef, "PropertyItemRef", kOne},
    {Object::ValueOnClassWork, "PropertyValue", kOne},
    {Object::ValueOnAttributeWork, "PropertyValue", kOne},
    {Object::ValueOnClassItem, "PropertyValue", kOne},
    {Object::ValueOnTextWorking, "PropertyValue", kOne},
    {Object::ValueOnGraphWorking, "PropertyValue", kOne},
    {Object::ValueKept, "PropertyValue", kOne},
    {Object::Groups, "GroupList", kOne},
    {Object::Group, "Group", kOne},
    {Object::SubGroup, "Group", kOne},
    {Object::GroupVersions, "GroupVersionList", kOne},
    {Object::GroupVersion, "GroupVersion", kOne},
    {Object::ItemSelector, "GroupItemSelector", kOne},
    {Object::FileSelector, "GroupFileSelector", kOne},
    {Object::GroupFileLink, "GroupFileLink", kOne},
    {Object::GroupFilter, "GroupFilter", kOne},
    {Object::GroupGroupLink, "GroupGroupLink", kOne},
    {Object::SavedGroup, "SavedGroup", kOne},
    {Object::SavedFirst, "SavedGroupVersion", kOne},
    {Object::SavedSecond, "SavedGroupVersion", kOne},
    {Object::SavedFileLink, "SavedGroupFileLink", kOne},
    {Object::NodeA, "Node", kOne},
    {Object::NodeB, "Node", kOne},
    {Object::ConnectedNode, "ConnectedNode", kOne},
    {Object::Connector, "Connector", kOne},
    {Object::Segment, "Segment", kOne},
    {Object::Label, "CompLabel", kOne},
    {Object::ComponentItemRef, "CompItemRef", kOne},
    {Object::MatrixRow, "Row", kOne},
    {Object::MatrixCell, "Cell", kOne},
    {Object::PhaseClass, "ControlledClass", kOne},
    {Object::ChecklistFile, "CustomFile", kOne},
    {Object::ChecklistVersions, "CustomFileVersionList", kOne},
    {Object::ChecklistWorking, "CustomFileVersion", kOne},
    {Object::PhaseLink, "LevelCustomFileLink", kOne},
    {Object::RightOnPhase, "RoleRight", kOne},
    {Object::BobDeveloper, "UserRoleLink", kOne},
    {Object::OldNodeInGraph, "Node", kOne},
    {Object::OldClassWork, "WorkItem", kOne},
    {Object::OldAttributeWork, "WorkItem", kOne},
    {Object::OldPhaseWork, "WorkItem", kOne},
    {Object::OldGraphWork, "WorkItem", kOne},
    {Object::SavedClassWork, "WorkItem", kOne},
    {Object::SavedAttributeWork, "WorkItem", kOne},
    {Object::ProjectTwoConfigs, "ConfigList", kTwo},
    {Object::ProjectTwoPhases, "PhaseList", kTwo},
    {Object::ConvertingUser, "User", kCorporateTable},
    {Object::ConvertingSuperUser, "UserRoleLink", kCorporateTable},
    {Object::ForeignCorporate, "Corporate", kCorporateTable},
};

// Compares only the number of entries, leaving out one value of the enumeration. An object listed
// twice in place of another still compiles: the later duplicate wins in the map, and looking up
// the omitted object throws. A new enumerator needs its own entry here.
static_assert(sizeof kNamed / sizeof kNamed[0] == static_cast<std::size_t>(Object::kCount) - 1,
              "one entry per named object");

// The file store's name alphabet: one character per 5 bits.
constexpr char kNameAlphabet[] = "0123456789abcdefghijklmnopqrstuv";
// The 96 key bits at five to a character need 19.2 characters, rounded up to 20. The last
// character thus carries a single bit.
constexpr unsigned kNameLength = 20;
constexpr unsigned kBitsPerCharacter = 5;
constexpr unsigned kBitsPerByte = 8;
// Three words of four bytes each; it must grow together with the list of words in onDiskName,
// which fills the key without a bounds check.
constexpr unsigned kKeyBytes = 12;
constexpr unsigned kWordBytes = 4;

// The entry of a named object; the table may list them in any order.
const Named& named(Object object) {
    // Built once, on the first call, and then only read. The map stores pointers into kNamed,
    // which stay valid because that array lives as long as the program.
    static const std::map<Object, const Named*> byObject = [] {
        std::map<Object, const Named*> entries;
        for (const Named& entry : kNamed) entries[entry.object] = &entry;
        return entries;
    }();
    // Throws std::out_of_range for a value without an entry, such as kCount, rather than returning
    // an empty identifier.
    return *byObject.at(object);
}

// The sequence numbers each added file takes: file, version list, item, versions.
constexpr std::uint32_t kExtraFileStride = 3 + kVersionsPerExtraFile;

// Gives each added file its own block of consecutive sequence numbers, always in project one. File
// 0 starts at kGeneratedSequence and file 1 one stride later. The file index must not be negative,
// since the cast would wrap it, and the range must not overlap the named objects' numbers, because
// disk names ignore the class.
OBID extraObject(const char* className, int file, std::uint32_t offset) {
    return sampleId(className, kGeneratedSequence + static_cast<std::uint32_t>(file) * kExtraFileStride + offset,
                    kOne);
}

std::string pathUnder(const std::string& parent, const std::string& name) { return parent + "/" + name; }

}  // namespace

// Two calls with the same arguments give equal identifiers, which lets separately written rows and
// files refer to the same object. Host and time are the same for every sample object, so the
// sequence number alone must keep the disk names apart.
OBID sampleId(const char* className, std::uint32_t sequence, std::uint32_t extra) {
    OBID id(kSampleHost, kSampleTime);
    id.sequence = sequence;
    id.className = className;
    id.implemId = kDumpImplemId;
    id.extra = extra;
    return id;
}

// The enumerator's value goes in unchanged as the sequence number, with the class and table id
// looked up in kNamed.
OBID idOf(Object object) {
    const Named& entry = named(object);
    return sampleId(entry.className, static_cast<std::uint32_t>(object), entry.extra);
}

// The file takes offset 0 of its block; the version list, the item and the versions follow in the
// offsets after it.
OBID extraFileId(int file) { return extraObject("File", file, 0); }
OBID extraFileVersionsId(int file) { return extraObject("FileVersionList", file, 1); }
OBID extraItemId(int file) { return extraObject("Item", file, 2); }
// Versions count from 0 and must stay below kVersionsPerExtraFile. The last one takes the final
// number of the block; one more would take the sequence number of the next file's own identifier
// and so share its disk name.
OBID extraVersionId(int file, int version) {
    return extraObject("ExternalFileVersion", file, 3 + static_cast<std::uint32_t>(version));
}

// Packs 96 bits into 20 characters. Class name, implementation id and extra are left out, so
// identifiers that differ only in those get the same name.
std::string onDiskName(const OBID& id) {
    // The key: sequence, host id and time stamp, each most significant byte first.
    unsigned char key[kKeyBytes];
    // The order decides which characters vary. The sequence fills bits 0 to 31, so names of sample
    // objects, which share host and time, differ only within their first seven characters.
    const std::uint32_t words[] = {id.sequence, id.hostId, id.timeStamp};
    for (unsigned w = 0; w < 3; ++w) {
        // Shifting by 24, 16, 8 and 0 bits fixes the byte order whatever the machine's own is, so
        // the names are the same on every platform.
        for (unsigned b = 0; b < kWordBytes; ++b)
            key[w * kWordBytes + b] = static_cast<unsigned char>(words[w] >> (kBitsPerByte * (kWordBytes - 1 - b)));
    }
    // Bits from each byte's lowest upwards, five to a character, the first as its highest.
    std::string name;
    // With sequence 1 only byte 3 of the first word is set, and its lowest bit is bit 24 of the
    // key. Character 4 covers bits 20 to 24 and reads it last, giving value 1, so the name starts
    // with 00001. With sequence 2 the set bit is bit 25, the first of character 5, giving 16 and
    // the letter g.
    for (unsigned character = 0; character < kNameLength; ++character) {
        unsigned value = 0;
        // A character may span two bytes: character 1 takes bits 5 to 7 of byte 0, then bits 0 and
        // 1 of byte 1. The second bound stops character 19 after bit 95, before it would read past
        // the key. Its value is not padded to five bits, so it is 0 or 1.
        for (unsigned bit = character * kBitsPerCharacter;
             bit < (character + 1) * kBitsPerCharacter && bit < kKeyBytes * kBitsPerByte; ++bit)
            value = value * 2 + ((key[bit / kBitsPerByte] >> (bit % kBitsPerByte)) & 1u);
        // At most five bits were gathered, so the value is at most 31 and stays within the 32
        // characters of the alphabet.
        name += kNameAlphabet[value];
    }
    return name;
}

std::string onDiskName(Object object) { return onDiskName(idOf(object)); }

// The path has no leading directory, so callers have to put it under the root they use.
std::string projectOneDir() { return onDiskName(Object::ProjectOne); }
std::string projectTwoDir() { return onDiskName(Object::ProjectTwo); }
std::string configDir() { return pathUnder(projectOneDir(), onDiskName(Object::Config)); }
std::string phaseDir() { return pathUnder(projectOneDir(), onDiskName(Object::Phase)); }
// Systems nest below the phase, not directly below the project. The result is three names of 20
// characters with two slashes, 62 characters in all.
std::string systemDir() { return pathUnder(phaseDir(), onDiskName(Object::System)); }

}  // namespace sample
