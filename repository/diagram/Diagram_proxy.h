// Diagram_proxy: a version of a diagram file (module diagram), at once a file version and an
// item keeper: the items the diagram defines are declared in the diagram itself with scope 4
// (file), those it only uses in the system version that holds it. The graph and matrix versions
// (Graph_proxy.h, Matrix_proxy.h) derive from it and own their parts; this class holds what
// both share:
//   - the diagram-wide queries of labels, component item references and property values, and
//     the removal of every content row (the graph and matrix remove their parts first);
//   - deactivation (the content written to the background file, the working file, and its rows
//     removed; the declarations put away in the items history; then the file version's own) and
//     activation (status 5, the working file and the declarations restored, the background file
//     written back as rows, then frozen) (Diagram_proxy.cpp, DiagramBackground.cpp);
//   - the change appliers that "saveGraph" and "saveMatrix" run, one per kind of record
//     (DiagramChanges.cpp);
//   - the item keeper's answers: declarations of scope 4 only, the other scopes kept by the
//     working version's system version, import, export, refer, the unused declarations removed,
//     the items its contents refer to.
//
// Its row is the file version's; it has no field of its own. The class is abstract: its ORB
// class has no factory.
//
// Failures are raised (ERROR) with module diagram at the lines of the kLine constants below,
// the diagram named by its full name unless said; each operation says which messages it raises.
#pragma once

#include "repository/CompItemRef.h"
#include "repository/CompLabel.h"
#include "repository/Component.h"
#include "repository/ConfigVersion.h"
#include "repository/Diagram.h"
#include "repository/Diagram_operations.h"
#include "repository/ItemFinder.h"
#include "repository/PropertyValue.h"
#include "repository/files/DiagramRefCalls.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "templates/ORB_Sequence.h"

#include <initializer_list>
#include <typeinfo>

class FICell;
class FICompItemRef;
class FIConnectedNode;
class FIConnector;
class FILabel;
class FINode;
class FIProperty;
class FIRow;
class FISegment;
class OBIDSet;
class PackedObject;
struct ItemDelta;

class Diagram_proxy : public FileVersion_proxy,
                      public ItemKeeper_proxy,
                      public virtual Diagram_operations,
                      public virtual DiagramRefCalls {
public:
    ~Diagram_proxy() override;

    // Generated with the class file: the keeper part's and the file version part's answers
    // merged; the image is the file version part, then the keeper part.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    const std::type_info& typeId() const override = 0;
    // The dispatch reaches these through the interface, not a like-named member of a base.
    using Diagram_operations::components;
    using Diagram_operations::definedItemRefs;
    using Diagram_operations::undefinedItemRefs;
    using FileVersion_proxy::project;

    // Both bases ask: the version's corporate, the project of the version's file, working
    // (status 1 or 5), the working version's context.
    Corporate corporate() override;
    Project project() override;
    int isWorking() override;
    ConfigVersion currentContext() override;
    // The file version's cache, then the keeper's (its index emptied).
    void clearCache() override;
    // The file version's create: 0 or -1.
    int create() override;
    // While the content rows exist (status neither 3 nor 5): the declarations dropped and the
    // contents removed (112140 when either fails); then the file version's destroy and the
    // keeper's own step: 0 or -1.
    int destroy() override;
    // Status 4 stays (0); status 3 is refused (112266); else the background saved and the
    // declarations put away (112136 when either fails), then the file version's deactivate.
    int deactivate() override;
    // Only a deactivated version (112265): status 5 in memory, the working file restored at
    // once, the declarations loaded, the background restored (112121 and the cache cleared when
    // a step fails), then the file version's activate (frozen; the cache cleared when it
    // fails): 0 or -1.
    int activate() override;

    // The file version's part (a deactivated version activated), then, for a working system
    // version, the items the diagram's references name that the diagram does not declare
    // itself declared there with the references' scope (file scope left out): 0, or -1 when a
    // step raised a message.
    int prepareSelection(const SystemVersion& systemVersion) override;

    // No components: the graph and the matrix answer their own.
    ORB_Sequence<Component> components() override;
    // The declarations (definedItemRefs) found from context for the items the diagram's
    // references name, and the items without one (undefinedItemRefs), each item once in the
    // order of its first reference; empty once a look-up raised a message.
    ORB_Sequence<WorkItem> definedItemRefs(const ConfigVersion& context) override;
    ORB_Sequence<Item> undefinedItemRefs(const ConfigVersion& context) override;

    // The diagram's labels, component item references and property values ("c_diagram = ",
    // in the database's order); empty after 112159 with the diagram, or without a project.
    // propertyValues is empty also for a version whose file is no diagram.
    ORB_Sequence<CompLabel> compLabels();
    ORB_Sequence<CompItemRef> compItemRefs() override;
    ORB_Sequence<PropertyValue> propertyValues();
    // Adds to used the items (with their qualifier chains) that the component item references
    // and the property item references of the diagram's own properties name, those the diagram
    // declares itself (undefinedOnly 0) or those it does not (undefinedOnly 1): 0, or -1 after
    // 112159 (with the table's name when "propitr" cannot be read).
    int collectReferencedItems(OBIDSet& used, int undefinedOnly) override;

    // Deletes the property values, labels and component item references of the diagram, in
    // this order, stopping at the first failing statement: 0 or -1, no message of its own.
    virtual int removeContents();
    // Deletes the diagram's rows of each of partBases' tables in this order (every statement
    // runs), then removeContents above: 0, or -1 when anything failed, no message of its own.
    int removeContentsWith(std::initializer_list<const char*> partBases);
    // The content rows written to the background file, the version's working file, and then
    // removed (none when the file could not be written): 0 or -1, no message of its own.
    virtual int saveBackground();
    // The background file read back under a read lock of the diagram and stored as rows with
    // fresh identifiers: 0 or -1, no message of its own.
    int restoreBackground();

    // The item keeper's slots: the version's status; the diagram itself for scope 4, the
    // working version's system version for 1 to 3; only scope 4 taken; a clash with any
    // declaration of the item here; the saver of the version's directory with the file's and
    // the version's FSName. declarationKeeper raises 112223 with the scope when no system
    // version holds the diagram; checkScope 112215 with the scope and the diagram for scope 0
    // or another scope than 4; newItemSaver 112173 with "System" when the diagram has no
    // directory.
    int versionStatus() override;
    ItemKeeper declarationKeeper(Item::Scope scope) override;
    int checkScope(Item::Scope scope) override;
    int declarationBlocked(const Item& item, Item::Scope scope) override;
    ItemSaver* newItemSaver() override;
    // The diagram's declaration of the counterpart of item in its project (nothing made),
    // looked up in the whole index, loaded first: null when none or when loading failed.
    WorkItem findWorkItem(const Item& item) override;
    // The diagram itself: its properties declare their items here.
    ItemKeeper itemKeeper() override;
    // The version of the diagram's system selected in context, as the finder above the
    // diagram; null when none.
    ItemFinder enclosingScope(const ConfigVersion& context) override;
    // Each of the three below needs a working version (112175 otherwise); their other refusals
    // have no argument.
    // The item becomes the diagram's (scope 4): declared, or its definition along the current
    // context taken over: 0 or -1 (112224 for a qualified item, 112231 for an item the diagram
    // defines).
    int import(const Item& item) override;
    // The diagram's declaration moves to its system version (scope 3 restricted, else 1),
    // replacing the declaration there: 0 or -1 (112225 for a qualified item, 112232 for one
    // the diagram does not declare, 112230 / 112229 against a phase-scope declaration there
    // when restricted / a system-scope one when not).
    int exportItem(const Item& item, int restricted) override;
    // The system version declares the item for the diagram (scope 3 restricted, else 2),
    // taking over the diagram's declaration of it when there is one: 0 or -1 (112225 for a
    // qualified item, 112240 / 112239 as exportItem's 112230 / 112229).
    int refer(const Item& item, int restricted) override;
    // Every declaration whose item the diagram's contents do not name goes: 0 or -1.
    int removeUnusedDeclarations() override;

    // The change appliers of one save, each over its records in sequence order: a created
    // record becomes a part under its identifier, a deleted one's part is destroyed (its
    // identifier joins deleted), a changed one's part is updated. The segments, rows and cells
    // are made first and linked after (two passes). Only this diagram's parts of the applier's
    // kind are touched (112401 otherwise). 0, or -1 at the first record that failed (the
    // records before it stay applied).
    int applyNodeChanges(const ORB_Sequence<FINode>& changes, OBIDSet& deleted);
    int applyConnectorChanges(const ORB_Sequence<FIConnector>& changes, OBIDSet& deleted);
    int applyConnectedNodeChanges(const ORB_Sequence<FIConnectedNode>& changes, OBIDSet& deleted);
    int applySegmentChanges(const ORB_Sequence<FISegment>& changes, OBIDSet& deleted);
    int applyRowChanges(const ORB_Sequence<FIRow>& changes, OBIDSet& deleted);
    int applyCellChanges(const ORB_Sequence<FICell>& changes, OBIDSet& deleted);
    int applyLabelChanges(const ORB_Sequence<FILabel>& changes, OBIDSet& deleted);
    // The references' items resolved first (every look-up and declaration before any row is
    // written), then the created, changed and deleted references stored; an ItemDelta for each
    // created reference with an item and each changed one whose item changed.
    int applyItemRefChanges(const ORB_Sequence<FICompItemRef>& changes, OBIDSet& deleted,
                            ORB_Sequence<ItemDelta>& itemChanges);
    // The property records of the diagram's own properties and its parts' (parts deleted in
    // this save skipped).
    int applyPropertyChanges(const ORB_Sequence<FIProperty>& changes, const OBIDSet& deleted);

    // The table of base in the diagram's project's tables ("node" + table id); empty without a
    // project.
    String contentTable(const char* base);
    // Deletes the rows of table whose "c_diagram" is this diagram: 0, or -1 when the database
    // status is negative.
    int deleteContentRows(const String& table);
    // Whether the object of id is this diagram.
    bool isThis(const OBID& id) const;

protected:
    // Whether the error stack holds more messages than mark, a count taken before a step.
    static bool grewSince(int mark);

    // The three forms of the file version's constructors; the keeper part of the same object.
    explicit Diagram_proxy(const OBID& id);
    Diagram_proxy(const DatabaseObject& row, int read);
    Diagram_proxy(const ORB_ClassInfo& info, const File& file, const Diagram& base, const Config& config,
                  const VersionNumber& number, int initialScope);
    // For the classes below whose most derived part names the identity.
    Diagram_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "diagram";
    static constexpr int kLineDeactivatedAlready = 110;  // 112266: deactivate of a deactivated version
    static constexpr int kLineNotDeactivated = 115;  // 112136: background or declarations not put away
    static constexpr int kLineNotActive = 120;  // 112265: activate of a version not deactivated
    static constexpr int kLineNotActivated = 125;  // 112121: a step of the activation failed
    static constexpr int kLineNotDestroyed = 130;  // 112140: declarations or contents not removed
    static constexpr int kLineLabels = 140;  // 112159: the labels
    static constexpr int kLineItemRefs = 141;  // 112159: the item references
    static constexpr int kLinePropertyValues = 142;  // 112159: the property values
    static constexpr int kLinePropertyItems = 145;  // 112159: "propitr" of collectReferencedItems
    static constexpr int kLineScopeRefused = 150;  // 112215: a scope refused
    static constexpr int kLineNoSystemVersion = 155;  // 112223: no system version holds the diagram
    static constexpr int kLineNoDirectory = 157;  // 112173: no directory for the item saver
    static constexpr int kLineNotWorking = 160;  // 112175: import, export, refer when not working
    static constexpr int kLineImportQualified = 161;  // 112224: import of a qualified item
    static constexpr int kLineQualified = 162;  // 112225: export or refer of a qualified item
    static constexpr int kLineDefinedHere = 163;  // 112231: import of an item the diagram defines
    static constexpr int kLineNotDeclaredHere = 164;  // 112232: export of an item not declared here
    static constexpr int kLineExportToPhaseScope = 165;  // 112230: export against a phase-scope declaration
    static constexpr int kLineExportToSystemScope = 166;  // 112229: export against a system-scope declaration
    static constexpr int kLineReferToPhaseScope = 167;  // 112240: refer against a phase-scope declaration
    static constexpr int kLineReferToSystemScope = 168;  // 112239: refer against a system-scope declaration

    // ERROR 112215 naming the scope (by its name, "?" outside 0 to 4) and the diagram.
    static void scopeRefused(Item::Scope scope, Diagram_proxy* diagram);

    // The item keeper part's finder chain from context: the diagram's own definition unless a
    // reference, else upwards.
    WorkItem definitionFrom(const Item& item, const ConfigVersion& context);
    // The items of the diagram's references, each once, in the order of their first reference;
    // found says whether a definition was found from context. -1 once a message was raised.
    int referencedItems(const ConfigVersion& context, ORB_Sequence<WorkItem>* defined, ORB_Sequence<Item>* undefined);
    // ERROR number at line naming the diagram: -1.
    int refused(int number, int line);
    // 0 while the version is working, else -1 after 112175.
    int checkWorking();
    // The system version whose link holds this working version; null otherwise.
    ItemKeeper holdingSystemVersion();
};
