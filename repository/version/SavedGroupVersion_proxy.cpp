// Saved group versions (module svdgrpv). See repository/version/SavedGroupVersion_proxy.h.
#include "repository/version/SavedGroupVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>

namespace {

// The where texts of the queries below spell out both aliases ("filev.c_id", "link.c_svdgrpv"), so
// changing an alias here means changing those texts too.
constexpr char kSavedFileVersionAlias[] = "filev";
constexpr char kSavedLinkAlias[] = "link";

// A phase reference is saved as the phase definition it refers to.
constexpr int kPhaseDefinitionScope = 1;
constexpr int kPhaseReferenceDeclarationScope = 2;

// The table id of the saved group's table owner, the saved group fetched first when it is not
// yet.
uint32_t savedGroupTableId(const SavedGroup& savedGroup) {
    // Called only for its effect of fetching the saved group; the table id is then read from the
    // handle.
    loadedProxy(savedGroup);
    return tableOwnerIdOf(savedGroup);
}

String userName(const User& user) {
    // A version stores its creator as plain text, and a null user becomes an empty name.
    User_proxy* proxy = loadedProxy(user);
    return proxy == nullptr ? String() : proxy->userName();
}

// Asks for one element at the index equal to the current length, so the sequence grows at its end:
// with length 2 the element goes to index 2.
template <class T>
void appendElement(ORB_Sequence<T>& sequence, const T& element) {
    *sequence.at(sequence.length, 1) = element;
}

}  // namespace

SavedGroupVersion_proxy::SavedGroupVersion_proxy() = default;

SavedGroupVersion_proxy::SavedGroupVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemKeeper_proxy(id, kNotFetched), ControlledObject_proxy(id, kNotFetched) {}

// The controlled part is told not to read (0), because readRow below reads its columns and then
// the own ones in a single pass.
SavedGroupVersion_proxy::SavedGroupVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ItemKeeper_proxy(row), ControlledObject_proxy(row, 0) {
    if (read != 0) readRow(row);
}

// All three base parts must get the same class info and table id. The helper works from the
// argument because savedGroup_ is not yet initialised while the bases are built; it runs three
// times, but a fetched group need not be fetched again.
SavedGroupVersion_proxy::SavedGroupVersion_proxy(const SavedGroup& savedGroup, int versionNumber,
                                                 const String& comment, const User& creator)
    : RepositoryObject_proxy(SavedGroupVersion_classInfo, savedGroupTableId(savedGroup)),
      ItemKeeper_proxy(SavedGroupVersion_classInfo, TableOwner(static_cast<int>(savedGroupTableId(savedGroup)))),
      ControlledObject_proxy(SavedGroupVersion_classInfo, savedGroupTableId(savedGroup)),
      savedGroup_(savedGroup),
      versionNumber_(versionNumber),
      comments_(comment),
      creator_(userName(creator)),
      createTime_(Date::now()) {}

SavedGroupVersion_proxy::~SavedGroupVersion_proxy() = default;

String SavedGroupVersion_proxy::fullName(const SavedGroup& savedGroup, int versionNumber) {
    FullName text(kMessageVersionText);
    text << versionNumber << objectHandle(savedGroup.get());
    return text.text();
}

String SavedGroupVersion_proxy::fullName() {
    return fullName(savedGroup(), versionNumber());
}

// The constant -1 lets a caller raise the message and fail in one return statement; callers that
// answer a sequence or a handle drop it and return an empty one.
int SavedGroupVersion_proxy::refused(int message, int line) {
    raiseServerError(message, kModule, line) << id().asString();
    return -1;
}

// ---- accessors ----

int SavedGroupVersion_proxy::versionNumber() {
    return ensureLoaded() == 0 ? versionNumber_ : 0;
}

String SavedGroupVersion_proxy::comments() {
    return ensureLoaded() == 0 ? comments_ : String();
}

Date SavedGroupVersion_proxy::createTime() {
    return ensureLoaded() == 0 ? createTime_ : Date();
}

String SavedGroupVersion_proxy::creator() {
    return ensureLoaded() == 0 ? creator_ : String();
}

SavedGroup SavedGroupVersion_proxy::savedGroup() {
    return ensureLoaded() == 0 ? savedGroup_ : SavedGroup();
}

CorporateGroupVersion SavedGroupVersion_proxy::corporateGroupVersion() {
    return ensureLoaded() == 0 ? corporateGroupVersion_ : CorporateGroupVersion();
}

System SavedGroupVersion_proxy::system() {
    const SavedGroup owner = savedGroup();
    return owner.isNull() ? System() : owner.get()->system();
}

Project SavedGroupVersion_proxy::project() {
    const SavedGroup owner = savedGroup();
    return owner.isNull() ? Project() : owner.get()->project();
}

Corporate SavedGroupVersion_proxy::corporate() {
    const SavedGroup owner = savedGroup();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

SecurityLevel SavedGroupVersion_proxy::securityLevel() {
    const System owner = system();
    return owner.isNull() ? SecurityLevel() : owner.get()->securityLevel();
}

TableOwner* SavedGroupVersion_proxy::tableOwner() {
    // loadedProxy fetches the project before its table owner is asked for; without a saved group
    // the project is null and so is the result.
    Project_proxy* owner = loadedProxy(project());
    return owner == nullptr ? nullptr : owner->tableOwner();
}

String SavedGroupVersion_proxy::projectTable(const char* base) {
    // The leading :: is needed because the member tableName(), which takes no argument, would
    // otherwise hide the free function.
    return ::tableName(base, static_cast<int>(tableOwnerIdOf(project())));
}

// ---- rows ----

void SavedGroupVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeColumns(row);
}

void SavedGroupVersion_proxy::readRow(const DatabaseObject& row) {
    // Columns are read in the order writeRow writes them, the controlled part first; changing one
    // method without the other would put values into the wrong fields.
    ControlledObject_proxy::readRow(row);
    readColumns(row);
    // Any row read ends the filling: a version at status 5 that is read again drops to 4 and takes
    // no more declarations.
    status_ = kStored;
}

void SavedGroupVersion_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    ItemKeeper_proxy::clearCache();
    savedGroup_ = SavedGroup();
    versionNumber_ = 0;
    comments_ = String();
    creator_ = String();
    createTime_ = Date();
    // Length 0 marks the cache as unread, so the next fileVersions call goes to the database.
    fileVersionCache_ = ORB_Sequence<FileVersion>();
    corporateGroupVersion_ = CorporateGroupVersion();
}

// ---- the keeper's slots ----

int SavedGroupVersion_proxy::versionStatus() {
    return ensureLoaded() == 0 ? status_ : 0;
}

ItemKeeper SavedGroupVersion_proxy::declarationKeeper(Item::Scope) {
    return ItemKeeper(this);
}

int SavedGroupVersion_proxy::checkScope(Item::Scope) {
    return 0;
}

int SavedGroupVersion_proxy::declarationBlocked(const Item&, Item::Scope) {
    return 0;
}

ItemSaver* SavedGroupVersion_proxy::newItemSaver() {
    const SavedGroup owner = savedGroup();
    const System holder = owner.isNull() ? System() : owner.get()->system();
    // The system is fetched through its proxy and wrapped in a handle again so that its
    // SystemCalls interface can be asked for. A missing saved group or system also ends in the
    // null check below.
    SystemCalls* calls = callsOf<SystemCalls>(System(loadedProxy(holder)));
    if (calls == nullptr) {
        raiseServerError(kMessageMissing, kModule, kLineNoDirectory) << System_classInfo.name;
        return nullptr;
    }
    // The saver is newly allocated and not kept here, so it passes to the caller.
    return new ItemSaver(calls->directory().path(), FSName(owner), FSName(static_cast<ORB_proxy*>(this)));
}

// ---- lifecycle ----

int SavedGroupVersion_proxy::create() {
    return ControlledObject_proxy::create();
}

int SavedGroupVersion_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    // Tested before anything is deleted, so a promoted version keeps its links, declarations and
    // row. clearCorporateGroupVersion has to succeed first if such a version is to go.
    if (!corporateGroupVersion_.isNull()) return refused(kMessagePromotedNotDestroyed, kLinePromoted);
    // Dropping the declarations may release the last reference to this version.
    const SavedGroupVersion self(this);
    // fileLinks answers an empty sequence both for no links and for a failed read. Comparing the
    // message count before and after tells the two apart; without it a failed read would let the
    // version's row go while its link rows stay.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<SavedGroupFileLink> links = fileLinks();
    if (ExceptionHandler::instance().count() > mark) return refused(kMessageNotDestroyed, kLineLinkNotDeleted);
    for (int32_t i = 0; i < links.length; ++i) {
        // The first failure stops the removal with earlier links already deleted. This method
        // begins no transaction level, so undoing those deletions is up to the level the caller
        // holds.
        if (links[i].get()->deleteRow() != 0) return refused(kMessageNotDestroyed, kLineLinkNotDeleted);
    }
    fileVersionCache_ = ORB_Sequence<FileVersion>();
    if (discardItems() != 0) return refused(kMessageNotDestroyed, kLineItemsNotDiscarded);
    // The version's own row goes last, after the links and declarations that depend on it.
    return ControlledObject_proxy::destroy();
}

// ---- file versions ----

ORB_Sequence<FileVersion> SavedGroupVersion_proxy::fileVersions() {
    if (ensureLoaded() != 0) return ORB_Sequence<FileVersion>();
    // A version that really has no file versions is never counted as cached and is queried again
    // on each call.
    if (fileVersionCache_.length != 0) return fileVersionCache_;
    ORB_Sequence<FileVersion> versions;
    // The rows are collected in a local sequence, so a read that breaks off halfway leaves the
    // cache untouched.
    if (readFileVersions(versions) != 0) return ORB_Sequence<FileVersion>();
    fileVersionCache_ = versions;
    return versions;
}

int SavedGroupVersion_proxy::readFileVersions(ORB_Sequence<FileVersion>& versions) {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    DatabaseObject versionRow;
    FileVersion_proxy::describeColumns(versionRow);
    DatabaseObject linkRow;
    SavedGroupFileLink_proxy::describeColumns(linkRow);
    const String versionTable = projectTable(FileVersion_proxy::tableBaseName());
    const String linkTable = projectTable(SavedGroupFileLink_proxy::tableBaseName());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(versionRow, kSavedFileVersionAlias);
    db.selectRow(linkRow, kSavedLinkAlias);
    db.from(versionTable.chars(), kSavedFileVersionAlias);
    db.from(linkTable.chars(), kSavedLinkAlias);
    db.where("link.c_svdgrpv = ", id());
    // The where texts are joined into one condition, which is why this one starts with "and". The
    // first picks this version's links, the second matches each link to its file version.
    db.where("and link.c_filev = filev.c_id");
    while (db.fetch(query) == 0) {
        // Puts the row back to its first column, since reading one result moves through the
        // columns.
        versionRow.rewind();
        appendElement(versions, FileVersion_proxy::fromRow(versionRow));
    }
    // The loop ends on any fetch result other than 0, at the end of the rows as well as on an
    // error; only a negative status means the database failed.
    if (db.status() < 0) return refused(kMessageNotRead, kLineFileVersionsNotRead);
    // A failed commit makes the whole read fail, and fileVersions then discards the rows
    // collected.
    return level.commit();
}

ORB_Sequence<SavedGroupFileLink> SavedGroupVersion_proxy::fileLinks() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SavedGroupFileLink>();
    ORB_Sequence<SavedGroupFileLink> links;
    DatabaseObject row;
    SavedGroupFileLink_proxy::describeColumns(row);
    const String table = projectTable(SavedGroupFileLink_proxy::tableBaseName());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kSavedLinkAlias);
    db.from(table.chars(), kSavedLinkAlias);
    db.where("link.c_svdgrpv = ", id());
    while (db.fetch(query) == 0) {
        row.rewind();
        appendElement(links, SavedGroupFileLink_proxy::fromRow(row));
    }
    if (db.status() < 0) {
        // The return value is dropped because this method answers a sequence; the raised message
        // is what destroy detects through its message count.
        refused(kMessageNotRead, kLineLinksNotRead);
        return ORB_Sequence<SavedGroupFileLink>();
    }
    if (level.commit() != 0) return ORB_Sequence<SavedGroupFileLink>();
    return links;
}

int SavedGroupVersion_proxy::addFileVersion(const FileVersion& fileVersion) {
    if (refusedNull(fileVersion)) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // The link's constructor takes its table id from this version, so the row lands in the tables
    // of the same project.
    const SavedGroupFileLink link(new SavedGroupFileLink_proxy(SavedGroupVersion(this), fileVersion));
    if (link.get()->insertRow() != 0 || level.commit() != 0) return -1;
    // Reached only after the insert and the commit have succeeded, so a failed call leaves the
    // cache as it was.
    appendElement(fileVersionCache_, fileVersion);
    return 0;
}

int SavedGroupVersion_proxy::addWorkItem(const WorkItem& workItem) {
    if (refusedNull(workItem)) return -1;
    WorkItem_proxy* source = workItem.get();
    const Item item = source->item();
    // Looking for an existing declaration first keeps an item from being declared twice; a second
    // work item for the same item only copies its properties onto the first declaration.
    WorkItem declaration = findWorkItem(item);
    if (declaration.isNull()) {
        const int scope = static_cast<int>(source->scope());
        // A source with scope 2 is declared with scope 1, while scopes 1 and 3 pass through
        // unchanged.
        declaration = declareItem(item, static_cast<Item::Scope>(scope == kPhaseReferenceDeclarationScope ? kPhaseDefinitionScope : scope));
        if (declaration.isNull()) return -1;
    }
    return declaration.get()->copyProperties(PropertyObject(static_cast<PropertyObject_proxy*>(source)));
}

// ---- removing a file link ----

int SavedGroupVersion_proxy::removeFileLink(const SavedGroupFileLink& link) {
    if (ensureLoaded() != 0) return 0;
    if (refusedNull(link)) return -1;
    // Compares proxies by address, which relies on the ORB holding one proxy for each identifier.
    // A link that cannot be loaded answers a null version and is refused here too.
    if (link.get()->savedGroupVersion().get() != this) {
        raiseServerError(kMessageOtherProject, kModule, kLineOtherVersion) << objectHandle(link.get());
        return -1;
    }
    // Removing the emptied version through its saved group may release its last reference.
    const SavedGroupVersion self(this);
    return dropLink(link);
}

WorkItem SavedGroupVersion_proxy::definitionOf(const SavedGroupFileLink& link) {
    // Walks from the link to its file version, file and item, fetching each. A break anywhere
    // gives a null work item, which dropLink takes as no declaration to remove.
    FileVersion_proxy* version = loadedProxy(link.get()->fileVersion());
    File_proxy* file = version == nullptr ? nullptr : loadedProxy(version->file());
    Item_proxy* item = file == nullptr ? nullptr : loadedProxy(file->item());
    if (item == nullptr) return WorkItem();
    return findDefinition(file->name(), item->itemType(), ConfigVersion());
}

int SavedGroupVersion_proxy::dropLink(const SavedGroupFileLink& link) {
    // The declarations must be in memory before definitionOf can search them, and a failure at
    // this point has changed nothing.
    if (loadItems() != 0) return -1;
    // Looked up before the link row is deleted, because the search starts from the link's own file
    // version.
    const WorkItem definition = definitionOf(link);
    if (link.get()->deleteRow() != 0) return -1;
    if (!definition.isNull() && removeDeclaration(definition) != 0) return -1;
    // Emptied so that the count below comes from the remaining link rows and not from a list that
    // still holds the removed file version.
    fileVersionCache_ = ORB_Sequence<FileVersion>();
    const int mark = ExceptionHandler::instance().count();
    const bool empty = fileVersions().length == 0 && definedItems().length == 0;
    // Both lists also come back empty when reading them fails. The message count keeps such a
    // failure from being taken for an emptied version, which would then be removed.
    if (ExceptionHandler::instance().count() > mark) return -1;
    // One remaining file version or one remaining definition is enough to keep the version; its
    // reduced declarations are then stored.
    if (!empty) return saveItems();
    SavedGroup_proxy* owner = loadedProxy(savedGroup_);
    if (owner != nullptr && owner->removeVersion(SavedGroupVersion(this)) == 0) return 0;
    // The version stays when its removal fails, so its declarations are stored again. The result
    // is ignored because the call already answers -1.
    saveItems();
    return -1;
}

// ---- promotion ----

CorporateGroupVersion SavedGroupVersion_proxy::toCorporate(const String& comment) {
    SavedGroup_proxy* owner = loadedProxy(savedGroup());
    // Without a saved group the name is empty, and the overload then fails on its own check of the
    // owner.
    return toCorporate(comment, owner == nullptr ? String() : owner->savedGroupName());
}

CorporateGroupVersion SavedGroupVersion_proxy::toCorporate(const String& comment, const String& name) {
    if (ensureLoaded() != 0 || !corporateGroupVersion_.isNull()) return CorporateGroupVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return CorporateGroupVersion();
    SavedGroup_proxy* owner = loadedProxy(savedGroup_);
    const CorporateGroup group = owner == nullptr ? CorporateGroup() : owner->findOrCreateCorporateGroup(name);
    if (group.isNull()) {
        refused(kMessageNotPromoted, kLineNoCorporateGroup);
        return CorporateGroupVersion();
    }
    // Set before updateRow because the row is written from the fields; the new reference would
    // otherwise not be stored.
    corporateGroupVersion_ = group.get()->createVersion(SavedGroupVersion(this), comment);
    if (corporateGroupVersion_.isNull() || updateRow() != 0) {
        // Taken back after a failure, since a handle left here would make the version count as
        // promoted: a second attempt would answer null and destroy would refuse.
        corporateGroupVersion_ = CorporateGroupVersion();
        refused(kMessageNotPromoted, kLineNoCorporateGroupVersion);
        return CorporateGroupVersion();
    }
    // Copied before the commit, so the answer does not depend on the field afterwards.
    const CorporateGroupVersion made = corporateGroupVersion_;
    if (level.commit() != 0) return CorporateGroupVersion();
    return made;
}

// Undoes the version's side of a promotion: once the field is null, toCorporate can promote again
// and destroy no longer refuses.
int SavedGroupVersion_proxy::clearCorporateGroupVersion() {
    if (ensureLoaded() != 0 || corporateGroupVersion_.isNull()) return -1;
    corporateGroupVersion_ = CorporateGroupVersion();
    return updateRow();
}

// The row code generated from the description (repository/generated/SavedGroupVersion.orb).
#include "repository/rows/SavedGroupVersion_row.inc"
