// DiagramPart_proxy: the base of everything of a diagram's content that the repository stores as
// a row (module diagpart): labels, item references and the parts of graphs and matrices. A part
// belongs to exactly one diagram version, which it names in its column "c_diagram" after the
// root's "c_id"; a concrete class appends its own columns and names its table. The part asks its
// diagram for its corporate, project, system and item keeper (a null handle without a diagram),
// and lives in the cache entry of its diagram, so that all parts of a diagram are refetched
// together when the diagram's cache lock is given up.
//
// Every concrete part has three constructors: from an identifier (not yet fetched, for its ORB
// class factory), from a result row (read when asked), and from a diagram and the part's
// file-info record (the record's identifier, present, no row written yet). The class itself
// has no factory: it is abstract.
//
// A stored part always names its diagram (its reading takes "c_diagram" as a mandatory
// reference, which ends the process on a nil identifier). So no part is inserted or updated
// while a mandatory reference column would be nil: create and storeRow, and the writing
// operations of the classes below, refuse first with ERROR 112402 naming the part and the
// column, and write nothing. Failures raised here, at the lines of the kLine constants below:
//     112402 (the mandatory-reference check)
//     112124 (storeRow: the row could not be updated), naming the part
#pragma once

#include "repository/Diagram.h"
#include "repository/DiagramPart_operations.h"
#include "repository/core/PropertyObject_proxy.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class DiagramPart_proxy : public virtual PropertyObject_proxy, public virtual DiagramPart_operations {
public:
    ~DiagramPart_proxy() override;

    const std::type_info& typeId() const override { return typeid(DiagramPart_proxy); }
    // castTo, packObject: Generated with the class file.
    // writeRow: The property object's fields, then "c_diagram" (nil without a diagram).
    // readRow: The property object's fields, then the diagram as a mandatory reference.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/DiagramPart_members.inc"

    // The diagram's corporate; a null handle without a diagram.
    Corporate corporate() override;
    // The diagram, as the keeper of the items its properties name; null without a diagram.
    ItemKeeper itemKeeper() override;
    // A null handle when the part cannot be loaded.
    Diagram diagram() override;
    // The property object's reset, then no diagram.
    void clearCache() override;
    // The project and system of the diagram's file; null handles without a diagram.
    Project project() override;
    System system() override;
    // Joins the cache entry of the diagram (of the nil identifier without one), or refreshes
    // the part's own entry.
    virtual void joinCache();
    void touchCache() override { joinCache(); }
    // Inserts the row after the mandatory-reference check: 0 or -1.
    int create() override;

    // Updates the row after the mandatory-reference check (logging the part as changed): 0,
    // or -1 after 112124.
    int storeRow();
    // Takes the part into diagram; no row is written: 0.
    int setDiagram(const Diagram& diagram);
    // 0 when no mandatory reference column would be written nil, else -1 after ERROR 112402
    // with the part and the first such column.
    virtual int checkMandatoryReferences();

protected:
    // The identifier is the most derived class's; a part built from a record takes its
    // diagram with setDiagram (the base is a virtual one).
    DiagramPart_proxy() = default;

    // -1 after ERROR 112402 with the part and column when id is nil, else 0.
    int refusedNil(const OBID& id, const char* column);
    // The text of catalogue message number with the part's diagram: the full name of a part.
    String diagramFullName(int number);
    // The table id of the part's project (0 without one): the suffix of its content tables.
    int projectTableId();
    // The loaded state's table owner: the project's, fetched when not yet fetched.
    TableOwner* projectTables();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "diagpart";
    static constexpr int kLineNilReference = 75;  // 112402: the mandatory-reference check
    static constexpr int kLineNotStored = 101;  // 112124: storeRow: the row not updated

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    Diagram diagram_;
};
