// Components (module component). See repository/diagram/Component_proxy.h.
#include "repository/diagram/Component_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIPart.h"

namespace {

// Gives graph and matrix parts their type text and the list of their labels. updateFrom and
// takeType both accept a record's type, but only updateFrom goes on to store the row. labels()
// selects from the label table on each call and keeps no list.
constexpr char kLabelCondition[] = "c_component = ";

}  // namespace

// RepositoryObject_proxy is not initialized here: as a virtual base it is built by the most
// derived class, as Cell_proxy's record constructor does with the identifier and state.
Component_proxy::Component_proxy(const Diagram& diagram, const FIComponent& record)
    : type_(record.type) {
    setDiagram(diagram);
}

Component_proxy::~Component_proxy() = default;

void Component_proxy::clearCache() {
    DiagramPart_proxy::clearCache();
    type_ = String();
}

String Component_proxy::type() {
    return ensureLoaded() == 0 ? type_ : String();
}

void Component_proxy::takeType(const FIComponent& record) {
    type_ = record.type;
}

int Component_proxy::updateFrom(const FIComponent& record) {
    type_ = record.type;
    return storeRow();
}

ORB_Sequence<CompLabel> Component_proxy::labels() {
    // Without project tables the answer is empty and no error is raised here.
    if (projectTables() == nullptr) return ORB_Sequence<CompLabel>();
    return selectParts<CompLabel>(&CompLabel_proxy::describeColumns, &CompLabel_proxy::fromRow,
                                  CompLabel_proxy::tableBaseName(), projectTableId(), kLabelCondition, id(),
                                  {kMessageNotRead, kModule, kLineLabels, objectHandle(this)});
}

// The row code generated from the description (repository/generated/Component.orb).
#include "repository/rows/Component_row.inc"
