// Component labels (module complabel). See repository/diagram/CompLabel_proxy.h.
#include "repository/diagram/CompLabel_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/DatabaseObject.h"
#include "database/LongValue.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TextSpan.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/Component_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/fileinfo/FIPart.h"

namespace {

// Keeps a component label's type and text, and edits the text together with the references that
// point into it. replaceText splices the value, writes the label's row and then lets
// updateItemRefs rebind or shift the references found through c_label. Those calls report failure
// on the shared error stack, so success is judged by comparing its count with a mark taken
// beforehand.
constexpr char kItemRefCondition[] = "c_label = ";

}  // namespace

CompLabel_proxy::CompLabel_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

CompLabel_proxy::CompLabel_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

CompLabel_proxy::CompLabel_proxy(const Diagram& diagram, const FILabel& record)
    : RepositoryObject_proxy(record.id, kPresent), component_(record.componentId), type_(record.type), value_(record.value) {
    setDiagram(diagram);
}

CompLabel_proxy::~CompLabel_proxy() = default;

String CompLabel_proxy::fullName() {
    return diagramFullName(kMessageLabelText);
}

void CompLabel_proxy::clearCache() {
    DiagramPart_proxy::clearCache();
    component_ = Component();
    type_ = String();
    value_ = String();
}

String CompLabel_proxy::type() {
    return ensureLoaded() == 0 ? type_ : String();
}

String CompLabel_proxy::value() {
    return ensureLoaded() == 0 ? value_ : String();
}

Component CompLabel_proxy::component() {
    return ensureLoaded() == 0 ? component_ : Component();
}

TableOwner* CompLabel_proxy::tableOwner() {
    return projectTables();
}

int CompLabel_proxy::checkMandatoryReferences() {
    if (DiagramPart_proxy::checkMandatoryReferences() != 0) return -1;
    return refusedNil(handleId(component_), "c_component");
}

int CompLabel_proxy::updateFrom(const FILabel& record) {
    component_ = Component(record.componentId);
    value_ = record.value;
    return storeRow();
}

ORB_Sequence<CompItemRef> CompLabel_proxy::itemRefs() {
    // Without project tables there is nothing to query, and the empty sequence comes back with no
    // error raised here.
    if (projectTables() == nullptr) return ORB_Sequence<CompItemRef>();
    return selectParts<CompItemRef>(&CompItemRef_proxy::describeColumns, &CompItemRef_proxy::fromRow,
                                    CompItemRef_proxy::tableBaseName(), projectTableId(), kItemRefCondition, id(),
                                    {kMessageNotRead, kModule, kLineItemRefs, objectHandle(this)});
}

int CompLabel_proxy::replaceText(int begin, int length, const String& text, const Item& item) {
    // The value must be loaded before it is measured and spliced, and the mandatory references are
    // checked before it changes.
    if (ensureLoaded() != 0 || checkMandatoryReferences() != 0) return -1;
    const int start = begin < 0 ? 0 : begin;
    // The old length is worked out before replaceSpan alters value_. For begin 4 and length 3,
    // count is 3; if replaceSpan answers 5, the references get a difference of 2. For begin -1 and
    // length -1 on a value of 12 characters, start is 0 and count is 12, so an answer of 8 gives
    // -4.
    const int count = length < 0 ? static_cast<int>(value_.length()) - start : length;
    const int newLength = replaceSpan(value_, begin, length, text);
    if (newLength < 0) {
        // A reference whose span no longer fits the text: nothing is replaced.
        raiseServerError(kMessageNotStored, kModule, kLineSpanOutside) << objectHandle(this);
        return -1;
    }
    if (updateRow() != 0) return -1;
    // The mark is taken after the label's own row is written, so errors already on the stack do
    // not count as failures of the references.
    const int mark = ExceptionHandler::instance().count();
    return updateItemRefs(begin, length, newLength - count, newLength, item, mark);
}

int CompLabel_proxy::updateItemRefs(int begin, int length, int difference, int newLength, const Item& item, int mark) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const ORB_Sequence<CompItemRef> refs = itemRefs();
    // The loop stops at the first reference that raises an error. If itemRefs itself fails, the
    // sequence is empty but the stack has grown, so the final comparison still answers -1.
    for (int32_t i = 0; i < refs.length && errors.count() == mark; ++i) {
        CompItemRef_proxy* ref = refs[i].get();
        ref->fetched();
        if (ref->nameBegin() == begin) {
            // A reference that ran to the end of the text keeps that open length instead of a
            // fixed number, so it goes on covering the whole text when the value changes again.
            ref->rebind(item, begin, length == kWholeSpan ? kWholeSpan : newLength);
        } else if (ref->nameBegin() + ref->nameLength() >= begin && difference != 0) {
            ref->moveNameBegin(difference);
        }
    }
    return errors.count() == mark ? 0 : -1;
}

CompLabel CompLabel_proxy::fromRow(const DatabaseObject& row) {
    return toHandle(ORB_typedProxy<CompLabel_proxy>(CompLabel_classInfo, rowIdentifier(row)), row);
}

// Takes the proxy as an argument, so a caller that already holds one can skip the identifier
// lookup done in fromRow.
CompLabel CompLabel_proxy::toHandle(CompLabel_proxy* proxy, const DatabaseObject& row) {
    return partHandle<CompLabel>(proxy, row);
}

// The row code generated from the description (repository/generated/CompLabel.orb).
#include "repository/rows/CompLabel_row.inc"
