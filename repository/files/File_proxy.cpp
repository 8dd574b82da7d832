// The files of the systems (module file). See repository/files/File_proxy.h.
#include "repository/files/File_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/FileList_proxy.h"
#include "repository/FileVersionList_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"

#include <cstdint>

namespace {

constexpr char kTableBase[] = "file";
constexpr char kNameSeparator = '/';
constexpr int kMessageFileText = 112020;

// The proxy of a handle, fetched first when it is not yet; null for a null handle.
template <class Handle>
auto loadedProxy(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// The tables of a new file of system: its project's, else those of table id 0.
TableOwner tablesOf(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

String qualifiedNameOf(const Item& item) {
    return item.isNull() ? String() : item.get()->qualifiedName(kNameSeparator);
}

// Queries that read whole file rows read them through this entry.
const bool kRowKind =
    (RowKinds::set("File", {&File_proxy::describeColumns, &objectFromRow<File_proxy>}), true);

}  // namespace

File_proxy::File_proxy() : item_(this), name_(this), type_(this) {}

File_proxy::File_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), item_(this), name_(this), type_(this) {}

File_proxy::File_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), item_(this), name_(this), type_(this) {
    if (read != 0) readRow(row);
}

File_proxy::File_proxy(const System& system, const Item& item, const FileType& type, int initialScope,
                       File::FileClass fileClass)
    : RepositoryObject_proxy(File_classInfo, tablesOf(system)),
      Versionable_proxy(File_classInfo, tablesOf(system)),
      fileClass_(static_cast<int>(fileClass)),
      system_(system),
      initialScope_(initialScope),
      item_(this, item),
      name_(this, qualifiedNameOf(item)),
      type_(this, type) {}

// The keys leave every index that holds them with the members.
File_proxy::~File_proxy() = default;

String File_proxy::name() {
    if (ensureLoaded() != 0) return String();
    const Item item = item_.value();
    return item.isNull() ? String() : item.get()->name();
}

FileType File_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : FileType();
}

File::FileClass File_proxy::fileClass() {
    return static_cast<File::FileClass>(ensureLoaded() == 0 ? fileClass_ : 0);
}

Project File_proxy::project() {
    System_proxy* proxy = loadedProxy(system());
    return proxy == nullptr ? Project() : proxy->project();
}

System File_proxy::system() {
    return ensureLoaded() == 0 ? system_ : System();
}

Item File_proxy::item() {
    return ensureLoaded() == 0 ? item_.value() : Item();
}

FileVersionList File_proxy::fileVersionList() {
    return ensureLoaded() == 0 ? versionList_ : FileVersionList();
}

ORB_Sequence<FileVersion> File_proxy::fileVersions() {
    const FileVersionList list = fileVersionList();
    return list.isNull() ? ORB_Sequence<FileVersion>() : list->fileVersions();
}

String File_proxy::qualifiedName(char separator) {
    const Item item = this->item();
    return item.isNull() ? String() : item.get()->qualifiedName(separator);
}

int File_proxy::isDiagram() {
    return fileClass_ == kMatrixDiagram || fileClass_ == kGraphDiagram ? 1 : 0;
}

int File_proxy::isExternal() {
    return fileClass_ == kExternalText || fileClass_ == kExternalBinary ? 1 : 0;
}

int File_proxy::initialScope() {
    return ensureLoaded() == 0 ? initialScope_ : 0;
}

VersionList File_proxy::versionList() {
    const FileVersionList list = fileVersionList();
    return VersionList(static_cast<VersionList_proxy*>(list.get()));
}

ControlledList File_proxy::ownerList() {
    System_proxy* proxy = loadedProxy(system());
    if (proxy == nullptr) return ControlledList();
    const FileList list = proxy->fileList();
    return ControlledList(static_cast<ControlledList_proxy*>(list.get()));
}

System File_proxy::fetchedSystem() {
    const System system = this->system();
    loadedProxy(system);
    return system;
}

const char* File_proxy::tableBaseName() {
    return kTableBase;
}

String File_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* File_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

FullName File_proxy::makeFullName(const String& name, const FileType& type) {
    FullName text(kMessageFileText);
    text << name << type;
    return text;
}

String File_proxy::fullName() {
    return makeFullName(qualifiedName(kNameSeparator), type()).text();
}

Corporate File_proxy::corporate() {
    const System system = fetchedSystem();
    return system.isNull() ? Corporate() : system.get()->corporate();
}

SecurityLevel File_proxy::securityLevel() {
    const Project project = this->project();
    return project.isNull() ? SecurityLevel() : SecurityLevel(static_cast<SecurityLevel_proxy*>(project.get()));
}

void File_proxy::describeColumns(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_system");
    row.addOBIDColumn("c_item");
    row.addStringColumn("c_type");
    row.addShortColumn("c_class");
    row.addOBIDColumn("c_versionl");
    row.addShortColumn("c_iscope");
}

void File_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    row.add("c_system", system_.objectId());
    row.add("c_item", item_.value().objectId());
    row.add("c_type", type_.value());
    row.add("c_class", static_cast<short>(fileClass_));
    row.add("c_versionl", versionList_.objectId());
    row.add("c_iscope", static_cast<short>(initialScope_));
}

void File_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    system_ = System(row.nextReference());
    item_ = Item(row.nextReference());
    type_ = row.nextString();
    fileClass_ = row.nextShort();
    versionList_ = FileVersionList(row.nextReference());
    initialScope_ = row.nextShort();
    name_ = qualifiedNameOf(item_.value());
}

void File_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    system_ = System();
    versionList_ = FileVersionList();
    fileClass_ = 0;
    initialScope_ = 0;
    item_.invalidateIndexes();
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

File File_proxy::fromRow(const DatabaseObject& row) {
    File_proxy* proxy = ORB_typedProxy<File_proxy>(File_classInfo, rowIdentifier(row));
    if (proxy == nullptr) return File();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return File(proxy);
}

KeyedValue<Item>* File_proxy::itemKey(const File& file) {
    File_proxy* proxy = loadedProxy(file);
    return proxy == nullptr ? nullptr : &proxy->item_;
}

KeyedValue<String>* File_proxy::nameKey(const File& file) {
    File_proxy* proxy = loadedProxy(file);
    return proxy == nullptr ? nullptr : &proxy->name_;
}

KeyedValue<String>* File_proxy::typeKey(const File& file) {
    File_proxy* proxy = loadedProxy(file);
    return proxy == nullptr ? nullptr : &proxy->type_;
}
