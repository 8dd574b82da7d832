// CompLabel_proxy: one text shown with a diagram component (module complabel): the component,
// the label type the editing tool chose and the value text, in which names of repository items
// stand; each such name is a component item reference (CompItemRef_proxy) with its begin and
// length in the value. The row lives in "label" followed by the table id of the label's own
// identifier; its columns are those of its description, repository/generated/CompLabel.orb.
// The ORB method "itemRefs()" lists the label's references.
//
// replaceText puts an item's new name in place of one reference's old name and keeps the
// positions of the label's other references in step (the rename target of component item
// references asks it, through CompLabelCalls).
//
// A label is never stored without its component (the diagram part's mandatory-reference check
// with the component's column). Failures raised here, at the lines of the kLine constants
// below, naming the label (message 112032 with its diagram):
//     112159 ("itemRefs()": the SELECT failed; the level of the query rolls back)
//     112124 (replaceText: the span does not lie inside the value; nothing changes)
#pragma once

#include "repository/CompLabel_operations.h"
#include "repository/corporate/CompLabelCalls.h"
#include "repository/diagram/DiagramPart_proxy.h"

#include <typeinfo>

class FILabel;

class CompLabel_proxy : public virtual DiagramPart_proxy, public virtual CompLabel_operations, public CompLabelCalls {
public:
    // 1: an existing label, not yet fetched.
    explicit CompLabel_proxy(const OBID& id);
    // 2: the label of a result row; the row is read when read is not 0.
    CompLabel_proxy(const DatabaseObject& row, int read);
    // 3: a new label of diagram with the record's identifier (present, no row yet), component,
    // type and value.
    CompLabel_proxy(const Diagram& diagram, const FILabel& record);
    ~CompLabel_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "label" and the table id of the label's own identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/CompLabel_members.inc"

    // Catalogue message 112032 with the label's diagram.
    String fullName() override;
    // The diagram part's reset, then no component and empty texts.
    void clearCache() override;
    // The empty text or a null handle when the label cannot be loaded.
    String type() override;
    String value() override;
    Component component() override;
    // The label's item references in the database's order; empty on failure.
    ORB_Sequence<CompItemRef> itemRefs() override;

    // The project's tables.
    TableOwner* tableOwner() override;
    // The diagram's and the component's reference.
    int checkMandatoryReferences() override;

    // The span [begin, begin + length) of the value (begin -1: from the start, length -1: to
    // the end), without the white space around its old text, becomes text stripped; the row is
    // written, the reference at begin names item over the new span (length -1 stays -1), and
    // the references ending at or after begin move by the change of length: 0, or -1.
    int replaceText(int begin, int length, const String& text, const Item& item) override;
    // The record's component and value (the type stays), then storeRow: 0 or -1.
    int updateFrom(const FILabel& record);

    // The label of a fetched row: the proxy the ORB holds for its "c_id", else a new one; then
    // toHandle.
    static CompLabel fromRow(const DatabaseObject& row);
    // proxy, which reads row and joins the cache when it is not yet fetched or stale (a present
    // one keeps its fields), as a handle.
    static CompLabel toHandle(CompLabel_proxy* proxy, const DatabaseObject& row);

protected:
    // For classes below whose constructors name the identity.
    CompLabel_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "complabel";
    static constexpr int kLineItemRefs = 216;  // 112159: "itemRefs()": the SELECT failed
    static constexpr int kLineSpanOutside = 238;  // 112124: replaceText: the span lies outside

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // Rebinds the reference at begin to item over newLength (length -1 stays -1) and moves
    // those ending at or after begin by difference: -1 when the error stack grew from mark.
    int updateItemRefs(int begin, int length, int difference, int newLength, const Item& item, int mark);

    Component component_;
    String type_;
    String value_;
};
