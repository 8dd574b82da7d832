// CompItemRef_proxy: a name inside a component label's text that stands for a repository item
// (module compitemr). The reference names its label (and through it its component and diagram),
// the item, where in the label's value the name begins and how long it is (-1: from the start,
// to the end), the item scope it was declared in (1 phase, 2 phase reference, 3 system, 4 file;
// 0 when it is qualified), the item type the name asks for, and what qualifies it: another
// reference or an item. It also keeps copies of the label's, the component's and the item's
// types, renewed from the live objects whenever the row is written.
//
// The row lives in "compitr" followed by the table id of the reference's own identifier; its
// columns are those of its description, repository/generated/CompItemRef.orb. Other parts of
// the repository read the table through the row kind "CompItemRef"
// (repository/files/RowKinds.h), which this class fills.
//
// A reference is never stored without its label (the diagram part's mandatory-reference check
// with the label's column). Failures raised here, at the lines of the kLine constants below,
// naming the reference (message 112002 with its diagram): 112124 (rebind, moveNameBegin: the
// row could not be updated).
#pragma once

#include "repository/CompItemRef_operations.h"
#include "repository/corporate/CompItemRefCalls.h"
#include "repository/diagram/DiagramPart_proxy.h"

#include <typeinfo>

class FICompItemRef;

class CompItemRef_proxy : public virtual DiagramPart_proxy,
                          public virtual CompItemRef_operations,
                          public CompItemRefCalls {
public:
    // 1: an existing reference, not yet fetched.
    explicit CompItemRef_proxy(const OBID& id);
    // 2: the reference of a result row; the row is read when read is not 0.
    CompItemRef_proxy(const DatabaseObject& row, int read);
    // 3: a new reference of diagram (present, no row yet) with the record's identifier, label
    // (and the label's component), name span, item type and scope, naming item; a qualifier
    // item of another project is replaced by its counterpart in the reference's project, made
    // when missing.
    CompItemRef_proxy(const Diagram& diagram, const FICompItemRef& record, const Item& item);
    ~CompItemRef_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "compitr" and the table id of the reference's own identifier.
    // describeColumns: The diagram part's columns, then the twelve columns of the reference.
#include "repository/rows/CompItemRef_members.inc"

    // Catalogue message 112002 with the reference's diagram.
    String fullName() override;
    // The diagram part's fields, then the label's identifier, the label's component, the
    // item, the qualifying reference, the span, the scope, the item type, the qualifier item
    // and the types of the live label, component and item (the copies where one is null).
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The diagram part's reset, then every handle null, the numbers 0, the texts empty.
    void clearCache() override;

    // Each loads the reference first: 0, the empty text or a null handle when it cannot be
    // loaded. scope answers the held value either way.
    int nameBegin() override;
    int nameLength() override;
    // The name the reference covers in its label's value; empty for any span outside it.
    String itemName() override;
    Item::Scope scope() override;
    ItemType itemType() override;
    Component component() override;
    CompLabel label() override;
    Item item() override;
    // The qualifier item.
    Item qualifier() override;
    CompItemRef qualifierRef() override;

    // The project's tables.
    TableOwner* tableOwner() override;
    // The diagram's and the label's reference.
    int checkMandatoryReferences() override;

    // The reference names item at nameBegin for nameLength; a qualifier item becomes item's
    // qualifier. The row is updated: 0, or -1 after 112124.
    int rebind(const Item& item, int nameBegin, int nameLength) override;
    // The name begins delta characters further; the row is updated: 0, or -1 after 112124.
    int moveNameBegin(int delta);
    // The record's label (and its component), qualifying reference, span, scope and item type
    // and its qualifier item as it is, naming item; then storeRow: 0 or -1.
    int updateFrom(const FICompItemRef& record, const Item& item);

    // The reference of a fetched row: the proxy the ORB holds for its "c_id" (a present one
    // keeps its fields), else a new one, which reads the row and joins the cache.
    static CompItemRef fromRow(const DatabaseObject& row);

protected:
    // For classes below whose constructors name the identity.
    CompItemRef_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "compitemr";
    static constexpr int kLineRebind = 412;  // 112124: rebind
    static constexpr int kLineMove = 431;  // 112124: moveNameBegin

    // The own columns read in table order (generated from the description; writeRow writes
    // them with the live types).
    void readColumns(const DatabaseObject& row);

    // The label of the record's label identifier and that label's component.
    void takeLabel(const FICompItemRef& record);
    // The record's span, mapped scope and item type.
    void takeName(const FICompItemRef& record);
    // The type copies from the live label, component and item.
    void copyTypes();
    // Updates the row: 0, or -1 after 112124 raised at line.
    int updateAt(int line);

    CompLabel label_;
    Component component_;
    Item item_;
    CompItemRef qualifierRef_;
    int nameBegin_ = 0;
    int nameLength_ = 0;
    int scope_ = 0;
    ItemType itemType_;
    Item qualifierItem_;
    String labelType_;
    String componentType_;
    String referencedItemType_;
};
