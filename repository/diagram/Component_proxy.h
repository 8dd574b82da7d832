// Component_proxy: the base of the diagram parts that carry labels, the graph and matrix
// components (module component). It adds the type text that the editing tool chose, stored
// unchanged in the column "c_type" after the diagram part's columns, and the ORB method
// "labels()": the labels of table "label" of the project whose "c_component" is the component.
// The class is abstract: it has no factory and no table of its own.
//
// Failures raised here, at the line of the kLine constant below: 112159 ("labels()": the
// SELECT failed), naming the component; the level of the query then rolls back.
#pragma once

#include "repository/Component_operations.h"
#include "repository/diagram/DiagramPart_proxy.h"

#include <typeinfo>

class FIComponent;

class Component_proxy : public virtual DiagramPart_proxy, public virtual Component_operations {
public:
    ~Component_proxy() override;

    const std::type_info& typeId() const override { return typeid(Component_proxy); }
    // castTo, packObject: Generated with the class file.
    // writeRow, readRow: The diagram part's fields, then "c_type".
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Component_members.inc"

    // The diagram part's reset, then an empty type.
    void clearCache() override;
    // The empty text when the component cannot be loaded.
    String type() override;
    // The labels of the component in the database's order; empty on failure or without a
    // project.
    ORB_Sequence<CompLabel> labels() override;

    // The record's type, then storeRow; the diagram never changes: 0 or -1.
    int updateFrom(const FIComponent& record);
    // The record's type only, for a part taken over from a handle before its row exists.
    void takeType(const FIComponent& record);

protected:
    Component_proxy() = default;
    // A component of diagram with the record's type (the identifier is the most derived
    // class's).
    Component_proxy(const Diagram& diagram, const FIComponent& record);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "component";
    static constexpr int kLineLabels = 133;  // 112159: "labels()": the SELECT failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    String type_;
};
