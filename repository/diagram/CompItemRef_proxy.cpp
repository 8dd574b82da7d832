// Component item references (module compitemr). See repository/diagram/CompItemRef_proxy.h.
#include "repository/diagram/CompItemRef_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TextSpan.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/Component_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/generated/MatrixTransfer.h"
#include "repository/project/Project_proxy.h"

namespace {

// Ties a stretch of a label's text to the repository item it names, and keeps copies of the types
// of the label, its component and the item. The record constructor and updateFrom both set the
// label and the item before copying the types, since the copies are read through those handles.
// Most accessors load the reference on demand. rebind and moveNameBegin change the held span and
// then update the row through updateAt; CompLabel_proxy calls them for its references after its
// text has changed.
ItemType itemTypeOf(const Item& item) {
    return item.isNull() ? ItemType() : item.get()->itemType();
}

// The reference rows of the library's readers (the item finder among them).
const struct KindEntry {
    // The constructor of this static object registers the row kind during static initialization,
    // so no caller has to do it. The entry pairs the column description with the function that
    // makes an object from such a row.
    KindEntry() {
        RowKinds::set("CompItemRef", {&CompItemRef_proxy::describeColumns, &objectFromRow<CompItemRef_proxy>});
    }
} kKindEntry;

}  // namespace

CompItemRef_proxy::CompItemRef_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

CompItemRef_proxy::CompItemRef_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

CompItemRef_proxy::CompItemRef_proxy(const Diagram& diagram, const FICompItemRef& record, const Item& item)
    : RepositoryObject_proxy(record.id, kPresent), item_(item) {
    setDiagram(diagram);
    takeLabel(record);
    takeName(record);
    // Here the qualifier item is exchanged for the one the reference's own project finds or
    // creates, whereas updateFrom keeps the record's item as it is. Without project calls the
    // qualifier item stays null. The qualifying reference is not taken here either; only
    // updateFrom sets it from the record.
    if (!record.qualifierItem.isNull()) {
        ProjectCalls* calls = callsOf<ProjectCalls>(project());
        if (calls != nullptr) qualifierItem_ = calls->findCreateQualifiedItem(record.qualifierItem);
    }
    copyTypes();
}

CompItemRef_proxy::~CompItemRef_proxy() = default;

// The component is not taken from the record but asked of the label, so label_ has to be set
// first. A nil label identifier gives a null component as well.
void CompItemRef_proxy::takeLabel(const FICompItemRef& record) {
    label_ = CompLabel(record.labelId);
    component_ = label_.isNull() ? Component() : label_.get()->component();
}

void CompItemRef_proxy::takeName(const FICompItemRef& record) {
    nameBegin_ = record.nameBegin;
    nameLength_ = record.nameLength;
    // The record counts scopes in its own way; scope_ holds the value after mapping, which is also
    // what goes into c_scope.
    scope_ = toRepositoryRefKind(record.scope);
    itemType_ = record.itemType;
}

// Needs label_, component_ and item_ to be set already. A null handle empties its copy here,
// unlike in writeRow, which falls back to the copy held.
void CompItemRef_proxy::copyTypes() {
    labelType_ = label_.isNull() ? String() : label_.get()->type();
    componentType_ = component_.isNull() ? String() : component_.get()->type();
    referencedItemType_ = itemTypeOf(item_);
}

int CompItemRef_proxy::updateFrom(const FICompItemRef& record, const Item& item) {
    takeLabel(record);
    item_ = item;
    qualifierRef_ = CompItemRef(record.qualifierId);
    takeName(record);
    qualifierItem_ = record.qualifierItem;
    // Comes after the label and item are replaced and before the store, so that the held copies
    // match the types writeRow takes from the live objects.
    copyTypes();
    return storeRow();
}

String CompItemRef_proxy::fullName() {
    return diagramFullName(kMessageRefText);
}

void CompItemRef_proxy::writeRow(DatabaseObject& row) {
    DiagramPart_proxy::writeRow(row);
    // The label's own component and the live types are written; the fields stay as they are.
    const Component written = label_.isNull() ? Component() : label_.get()->component();
    // Each type comes from the live object if its handle is set, else from the copy held. A
    // reference whose item is null thus writes a nil c_item but still keeps the last known item
    // type in c_itemtype.
    const String labelType = label_.isNull() ? labelType_ : label_.get()->type();
    const String componentType = written.isNull() ? componentType_ : written.get()->type();
    const String itemType = item_.isNull() ? referencedItemType_ : itemTypeOf(item_);
    row.add("c_label", handleId(label_));
    // This is the component the label names now, which can differ from component_ if the label was
    // moved to another component after this reference was filled.
    row.add("c_component", handleId(written));
    row.add("c_item", handleId(item_));
    row.add("c_qualref", handleId(qualifierRef_));
    row.add("c_namebegin", nameBegin_);
    row.add("c_namelen", nameLength_);
    row.add("c_scope", scope_);
    row.add("c_itype", itemType_);
    row.add("c_qual", handleId(qualifierItem_));
    row.add("c_labeltype", labelType);
    row.add("c_comptype", componentType);
    row.add("c_itemtype", itemType);
}

void CompItemRef_proxy::readRow(const DatabaseObject& row) {
    DiagramPart_proxy::readRow(row);
    readColumns(row);
}

void CompItemRef_proxy::clearCache() {
    DiagramPart_proxy::clearCache();
    label_ = CompLabel();
    component_ = Component();
    item_ = Item();
    qualifierRef_ = CompItemRef();
    nameBegin_ = nameLength_ = scope_ = 0;
    itemType_ = ItemType();
    qualifierItem_ = Item();
    labelType_ = componentType_ = referencedItemType_ = String();
}

int CompItemRef_proxy::nameBegin() {
    return ensureLoaded() == 0 ? nameBegin_ : 0;
}

int CompItemRef_proxy::nameLength() {
    return ensureLoaded() == 0 ? nameLength_ : 0;
}

String CompItemRef_proxy::itemName() {
    if (label_.isNull()) return String();
    return spanText(label_.get()->value(), nameBegin_, nameLength_);
}

Item::Scope CompItemRef_proxy::scope() {
    ensureLoaded();
    return static_cast<Item::Scope>(scope_);
}

ItemType CompItemRef_proxy::itemType() {
    return ensureLoaded() == 0 ? itemType_ : ItemType();
}

Component CompItemRef_proxy::component() {
    return ensureLoaded() == 0 ? component_ : Component();
}

CompLabel CompItemRef_proxy::label() {
    return ensureLoaded() == 0 ? label_ : CompLabel();
}

Item CompItemRef_proxy::item() {
    return ensureLoaded() == 0 ? item_ : Item();
}

Item CompItemRef_proxy::qualifier() {
    return ensureLoaded() == 0 ? qualifierItem_ : Item();
}

CompItemRef CompItemRef_proxy::qualifierRef() {
    return ensureLoaded() == 0 ? qualifierRef_ : CompItemRef();
}

TableOwner* CompItemRef_proxy::tableOwner() {
    return projectTables();
}

int CompItemRef_proxy::checkMandatoryReferences() {
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    return refusedNil(handleId(label_), "c_label");
}

int CompItemRef_proxy::rebind(const Item& item, int nameBegin, int nameLength) {
    // The check runs before any field changes, so a reference refused for a missing diagram or
    // label keeps its old item and span.
    if (checkMandatoryReferences() != 0) return -1;
    item_ = item;
    // Only a reference that already has a qualifier item gets a new one; an unqualified reference
    // stays unqualified even if the new item has a qualifier. A null item clears the qualifier.
    if (!qualifierItem_.isNull()) qualifierItem_ = item.isNull() ? Item() : item.get()->qualifier();
    nameBegin_ = nameBegin;
    nameLength_ = nameLength;
    return updateAt(kLineRebind);
}

int CompItemRef_proxy::moveNameBegin(int delta) {
    if (checkMandatoryReferences() != 0) return -1;
    // The delta is signed: with nameBegin_ at 10, a delta of -3 gives 7 and a delta of 2 gives 12.
    // The length stays as it is.
    nameBegin_ += delta;
    return updateAt(kLineMove);
}

// Shared end of rebind and moveNameBegin. The line passed in is the only thing in the raised error
// that tells which of the two failed.
int CompItemRef_proxy::updateAt(int line) {
    if (updateRow() == 0) return 0;
    raiseServerError(kMessageNotStored, kModule, line) << objectHandle(this);
    return -1;
}

CompItemRef CompItemRef_proxy::fromRow(const DatabaseObject& row) {
    return partHandle<CompItemRef>(ORB_typedProxy<CompItemRef_proxy>(CompItemRef_classInfo, rowIdentifier(row)), row);
}

// The row code generated from the description (repository/generated/CompItemRef.orb).
#include "repository/rows/CompItemRef_row.inc"
