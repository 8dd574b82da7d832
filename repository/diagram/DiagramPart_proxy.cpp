// Diagram parts (module diagpart). See repository/diagram/DiagramPart_proxy.h.
#include "repository/diagram/DiagramPart_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/core/CacheControl.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/project/Project_proxy.h"

DiagramPart_proxy::~DiagramPart_proxy() = default;

Corporate DiagramPart_proxy::corporate() {
    const Diagram owner = diagram();
    return owner.isNull() ? Corporate() : static_cast<RepositoryObject_proxy*>(owner.get())->corporate();
}

ItemKeeper DiagramPart_proxy::itemKeeper() {
    const Diagram owner = diagram();
    return owner.isNull() ? ItemKeeper() : widened<ItemKeeper>(owner);
}

Diagram DiagramPart_proxy::diagram() {
    // The field is filled by reading the row, so the part is loaded first. A failed load gives the
    // null handle, which corporate, itemKeeper, project and system turn into a null handle of
    // their own kind.
    return ensureLoaded() == 0 ? diagram_ : Diagram();
}

void DiagramPart_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    // create, storeRow and joinCache read this field without loading, so after the reset they see
    // no diagram until the row is read again or setDiagram runs.
    diagram_ = Diagram();
}

Project DiagramPart_proxy::project() {
    const Diagram owner = diagram();
    return owner.isNull() ? Project() : static_cast<FileVersion_operations*>(owner.get())->project();
}

System DiagramPart_proxy::system() {
    const Diagram owner = diagram();
    return owner.isNull() ? System() : static_cast<FileVersion_operations*>(owner.get())->system();
}

void DiagramPart_proxy::joinCache() {
    // The diagram's identifier picks the entry only while the part has none. A part already in an
    // entry just refreshes it, so a later setDiagram does not by itself move the part.
    if (cacheEntry() != nullptr) return CacheControl::refresh(cacheEntry());
    CacheControl::join(cacheEntryField(), this, handleId(diagram_));
}

int DiagramPart_proxy::create() {
    // The check is virtual, so this one call also covers mandatory columns that a subclass adds.
    if (checkMandatoryReferences() != 0) return -1;
    return PropertyObject_proxy::create();
}

int DiagramPart_proxy::storeRow() {
    if (checkMandatoryReferences() != 0) return -1;
    // Only a failed update adds 112124; a refused reference has already raised its own message.
    if (updateRow() == 0) return 0;
    raiseServerError(kMessageNotStored, kModule, kLineNotStored) << objectHandle(this);
    return -1;
}

int DiagramPart_proxy::setDiagram(const Diagram& diagram) {
    diagram_ = diagram;
    return 0;
}

int DiagramPart_proxy::checkMandatoryReferences() {
    return refusedNil(handleId(diagram_), "c_diagram");
}

int DiagramPart_proxy::refusedNil(const OBID& id, const char* column) {
    if (!id.isNil()) return 0;
    raiseServerError(kMessageWouldNameNoObject, kModule, kLineNilReference) << objectHandle(this) << column;
    return -1;
}

String DiagramPart_proxy::diagramFullName(int number) {
    FullName text(number);
    text << objectHandle(diagram().get());
    return text.text();
}

int DiagramPart_proxy::projectTableId() {
    TableOwner* tables = projectTables();
    return tables == nullptr ? 0 : tables->tableId();
}

TableOwner* DiagramPart_proxy::projectTables() {
    const Project owner = project();
    if (owner.isNull()) return nullptr;
    // The table owner belongs to the project's loaded state, so an unfetched project is loaded
    // first; one in another state is asked as it stands.
    if (owner.get()->stateWord() == kNotFetched) owner.get()->ensureLoaded();
    return owner.get()->tableOwner();
}

// The row code generated from the description (repository/generated/DiagramPart.orb).
#include "repository/rows/DiagramPart_row.inc"
