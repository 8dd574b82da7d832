// Items (module item). See repository/files/Item_proxy.h.
#include "repository/files/Item_proxy.h"

#include "base/CharClass.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/File.h"
#include "repository/GraphComponent_operations.h"
#include "repository/Node.h"
#include "repository/core/CacheControl.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/files/ComponentKinds.h"
#include "repository/files/FileDecompChecker.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemStack.h"
#include "repository/files/QualifiedNames.h"
#include "repository/files/RowKinds.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <iterator>
#include <vector>

namespace {

// The classes whose rows the queries read through their row kinds.
constexpr char kWorkItemKind[] = "WorkItem";
constexpr char kSystemVersionKind[] = "SystemVersion";
constexpr char kFileVersionKind[] = "FileVersion";
constexpr char kNodeKind[] = "Node";

// checkName puts this text into its message when it meets kQualifiedNameSeparator, so the two have
// to be changed together.
constexpr char kSeparatorText[] = "/";

// The texts of Item::Scope 0 to 4.
constexpr const char* kScopeTexts[] = {"?", "phase", "phase reference", "system", "file"};

// Gives the table id with which a new item is constructed; 0 stands for a null project as well as
// for a project without a table owner.
uint32_t itemProjectTableId(const Project& project) {
    if (project.isNull()) return 0;
    TableOwner* owner = project->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

// Whether no connector starts at the node of a fetched row.
bool isLeaf(const RowKinds::Kind& nodes, const DatabaseObject& row) {
    // A row from which no node can be made counts as not a leaf, so componentDecompositions leaves
    // out its file version.
    const Node node = handleFromRow<Node>(nodes, row);
    return !node.isNull() && static_cast<GraphComponent_operations*>(node.operator->())->connectorsOut().length == 0;
}

// Starts the SELECT (or SELECT DISTINCT) of the kind's columns, of alias when one is given, into
// row.
Query* selectRows(const RowKinds::Kind& kind, DatabaseObject& row, bool distinct, const char* alias = nullptr) {
    // The columns must be described before selectRow, which takes them from row. The statement is
    // still incomplete on return: the caller adds the from and where parts, and the first fetch
    // comes in appendFetched.
    kind.describeColumns(row);
    Database& db = theDatabase();
    Query* query = distinct ? db.newSelectDistinct() : db.newSelect();
    db.selectRow(row, alias);
    return query;
}

// Fetches the rows of query into row, appending the object of each whose row passes to
// resulting; a row whose loader gives no object is left out. 0, or -1 when the statement
// failed.
template <class Handle, class Passes>
int appendFetched(Query* query, const RowKinds::Kind& kind, DatabaseObject& row, ORB_Sequence<Handle>& resulting,
                  Passes passes) {
    Database& db = theDatabase();
    // A nonzero fetch ends the loop both at the last row and on an error; only the status read
    // afterwards tells them apart. Objects appended before an error stay in resulting. The same
    // row buffer serves every fetch, which is why it is rewound before the loader reads it.
    while (db.fetch(query) == 0) {
        row.rewind();
        const Handle object = handleFromRow<Handle>(kind, row);
        if (!object.isNull() && passes(object)) *resulting.at(resulting.length, 1) = object;
    }
    return db.status() < 0 ? -1 : 0;
}

}  // namespace

// Always returns -1, so that a query method can raise the message and fail in one statement. The
// text number names what was being read, the line the place that reports it.
int Item_proxy::queryFailed(int textNumber, int line) {
    raiseServerError(kMessageNotRead, kModule, line) << FullName(textNumber).text();
    return -1;
}

Item_proxy::Item_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), qualifiedNameKey(this) {}

Item_proxy::Item_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), qualifiedNameKey(this) {
    // With read 0 the item's own columns stay unread and qualifiedNameKey is not set. Otherwise
    // readRow fills both; a call from a constructor runs this class's readRow, not an override in
    // a derived class.
    if (read != 0) readRow(row);
}

Item_proxy::Item_proxy(const OBID& id, const Project& project, const Item& qualifier, const String& name,
                       const ItemType& type)
    : RepositoryObject_proxy(id, kPresent),
      theProject(project),
      theQualifier(qualifier),
      theName(name),
      theType(type),
      qualifiedNameKey(this) {
    // The key is set in the body because qualifiedName reads the name and the qualifier through
    // the accessors, and both have to be initialized by then.
    qualifiedNameKey = qualifiedName(kQualifiedNameSeparator);
}

Item_proxy::Item_proxy(const ORB_ClassInfo& classInfo, const Project& project, const Item& qualifier,
                       const String& name, const ItemType& type)
    : RepositoryObject_proxy(classInfo, itemProjectTableId(project)),
      theProject(project),
      theQualifier(qualifier),
      theName(name),
      theType(type),
      qualifiedNameKey(this) {
    qualifiedNameKey = qualifiedName(kQualifiedNameSeparator);
}

Item_proxy::~Item_proxy() = default;

String Item_proxy::itemText(const String& name, const ItemType& type, const Item& qualifier) {
    if (qualifier.isNull()) {
        FullName text(kMessageItemText);
        text << name << type;
        return text.text();
    }
    FullName text(kMessageQualifiedItemText);
    // Only the direct qualifier is named. For c below b below a, the text holds b, c and the type
    // of c; the whole chain comes from qualifiedName.
    text << qualifier->itemName() << name << type;
    return text.text();
}

String Item_proxy::fullName() {
    return itemText(theName, theType, theQualifier);
}

Corporate Item_proxy::corporate() {
    const Project owner = project();
    return owner.isNull() ? Corporate() : owner->corporate();
}

String Item_proxy::itemName() {
    // A failed load looks like an empty name to the caller. The accessors for type, project and
    // qualifier do the same with an empty type or a null handle, so the methods built on project
    // test it for null before they go on.
    return ensureLoaded() == 0 ? theName : String();
}

ItemType Item_proxy::itemType() {
    return ensureLoaded() == 0 ? theType : ItemType();
}

Project Item_proxy::project() {
    return ensureLoaded() == 0 ? theProject : Project();
}

Item Item_proxy::qualifier() {
    return ensureLoaded() == 0 ? theQualifier : Item();
}

// Copies the name without its white space and refuses a separator. The output argument is written
// only on success: "a b" gives "ab", while a refused name leaves itemName as it was.
int Item_proxy::checkName(const String& spacedName, String& itemName) {
    if (spacedName.isEmpty()) {
        raiseServerError(kMessageNameEmpty, kModule, kLineNameEmpty);
        return -1;
    }
    String copied;
    bool dropped = false;
    // Copying stops as soon as the copy is one character over the limit, which is enough for the
    // length test below. Were the limit 4, "ab cdefg" would stop at "abcde". A separator beyond
    // that point is not reached, so such a name is reported as too long.
    for (unsigned i = 0; i < spacedName.length() && copied.length() <= kMaxNameLength; ++i) {
        const char c = spacedName[i];
        if (CharClass::isspace(c)) {
            dropped = true;
        } else if (c == kQualifiedNameSeparator) {
            raiseServerError(kMessageNameSeparator, kModule, kLineNameSeparator) << kSeparatorText << spacedName;
            return -1;
        } else {
            copied += c;
        }
    }
    if (copied.length() > kMaxNameLength) {
        raiseServerError(kMessageNameTooLong, kModule, kLineNameTooLong);
        return -1;
    }
    // A name of white space alone passes the first test and is caught here, after everything has
    // been dropped.
    if (copied.isEmpty()) {
        raiseServerError(kMessageNameEmpty, kModule, kLineNameEmpty);
        return -1;
    }
    itemName = dropped ? copied : spacedName;
    return 0;
}

// Walks from this item out to the outermost qualifier, then joins the names in reverse. For c
// below b below a, names holds c, b, a and the separator '/' gives "a/b/c".
String Item_proxy::qualifiedName(char separator) {
    // The names of the chain, innermost first; hold keeps the qualifier being visited alive.
    std::vector<String> names;
    OBIDSet met;
    Item hold;
    for (Item_proxy* at = this; at != nullptr; at = hold.get()) {
        // An identifier met twice means the qualifiers form a ring, which would keep the loop
        // going forever. The message is raised and the names gathered so far still make the
        // result: for a qualified by b and b by a, starting at a, that is "b/a".
        if (met.insert(at->id()) == 0) {
            raiseServerError(kMessageQualifierCycle, kModule, kLineQualifierCycle) << at->fullName();
            break;
        }
        names.push_back(at->itemName());
        // Assigning hold may release the item at points to, so at must not be used again until the
        // loop step has set it from the new hold. A null qualifier ends the walk.
        hold = at->qualifier();
    }
    String text;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (name != names.rbegin()) text += separator;
        text += *name;
    }
    return text;
}

ORB_Sequence<WorkItem> Item_proxy::generations() {
    ORB_Sequence<WorkItem> found;
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0) return found;
    const RowKinds::Kind kind = RowKinds::find(kWorkItemKind);
    // Starting at -1 lets a row kind that is not found take the same error path as a failed
    // statement. After such an error the sequence may still hold the generations read before it.
    int read = -1;
    if (kind.isSet()) {
        DatabaseObject row;
        Query* query = selectRows(kind, row, false);
        Database& db = theDatabase();
        db.from(projectTable("wrkitem").chars());
        db.where("c_item = ", id());
        read = appendFetched(query, kind, row, found, [](const WorkItem&) { return true; });
    }
    if (read != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineGenerations)
            << (FullName(kMessageVersionsText) << id().asString()).text();
        return found;
    }
    level.commit();
    return found;
}

Item Item_proxy::findItem(const String& name, const ItemType& type) {
    const Project owner = project();
    // This item is passed as the qualifier, so the search is for an item directly below it.
    // Without a project there is nowhere to search and the result is null.
    return owner.isNull() ? Item() : owner->findItem(name, type, Item(this));
}

Item Item_proxy::findCreateItem(const String& name, const ItemType& type) {
    const Project owner = project();
    return owner.isNull() ? Item() : owner->findCreateItem(name, type, Item(this));
}

ORB_Sequence<Item> Item_proxy::subItems(Item_proxy* item) {
    ORB_Sequence<Item> found;
    if (item == nullptr) return found;
    OBIDSet visited;
    // The starting item counts as visited from the outset, so a ring of qualifiers can neither
    // list it among its own sub-items nor have it expanded again.
    visited.insert(item->id());
    ItemStack stack;
    stack.push(Item(item));
    const String table = item->tableName();
    DatabaseObject row;
    describeColumns(row);
    Database& db = theDatabase();
    // Each parent's rows are read to the end before the next statement starts; the children wait
    // on the stack, so one row buffer is enough. Siblings are listed together and the last one
    // pushed is expanded first: if r has a and b, a has c and b has d, the result is a, b, d, c.
    for (Item parent = stack.pop(); !parent.isNull(); parent = stack.pop()) {
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from(table.chars());
        db.where("c_qualifier = ", parent.get()->id());
        while (db.fetch(query) == 0) {
            row.rewind();
            const Item child = fromRow(row);
            if (child.isNull()) {
                // The loop is left before the last row, so the open query has to be dropped by
                // hand. The caller receives the items found up to here.
                db.dropQuery(query);
                return found;
            }
            if (visited.insert(child.get()->id()) == 0) continue;
            stack.push(child);
            *found.at(found.length, 1) = child;
        }
        if (db.status() < 0) {
            // The -1 is not used because this method returns a sequence: a failure shows only in
            // the raised message, and the items found so far are returned.
            queryFailed(kMessageSubItemsText, kLineSubItems);
            return found;
        }
    }
    return found;
}

KeyedValue<String>* Item_proxy::qualifiedNameKeyOf(const Item& item) {
    if (item.isNull()) return nullptr;
    return &item.operator->()->qualifiedNameKey;
}

TableOwner* Item_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner->tableOwner();
}

String Item_proxy::projectTable(const char* base) const {
    return tableText(base, id());
}

void Item_proxy::writeRow(DatabaseObject& row) {
    // The base class's columns go first and the item's own follow, the same order in which readRow
    // takes them; keep the two methods in step.
    RepositoryObject_proxy::writeRow(row);
    writeColumns(row);
}

void Item_proxy::readRow(const DatabaseObject& row) {
    RepositoryObject_proxy::readRow(row);
    readColumns(row);
    // The key depends on the name and the qualifier, so it can be computed only after readColumns.
    // This walks the whole qualifier chain and may therefore load the items above this one.
    qualifiedNameKey = qualifiedName(kQualifiedNameSeparator);
}

void Item_proxy::clearCache() {
    Persistent_proxy::unload();
    theName = String();
    theType = ItemType();
    theQualifier = Item();
    // The indexes are told last, because the key was derived from the name and qualifier that have
    // just been emptied.
    qualifiedNameKey.invalidateIndexes();
}

// Deleting an item is refused in every case: two messages are raised, no statement is run and the
// result is -1.
int Item_proxy::deleteRow() {
    raiseServerError(kMessageNoDelete, kModule, kLineNoDelete) << id().asString();
    raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << id().asString();
    return -1;
}

void Item_proxy::touchCache() {
    if (cacheEntry() == nullptr) {
        // An item without an entry joins the cache under its project's identifier. The field is
        // read directly, not through project(), which would first try to load the item.
        CacheControl::join(cacheEntryField(), this, handleId(theProject));
    } else {
        CacheControl::refresh(cacheEntry());
    }
}

// Runs one query for each requested group and stops at the first failure. Results are appended, so
// what the sequences held before stays, and what was added before a failure stays too. Files and
// components share resultingFiles without a merge: a file version found by both is listed twice.
int Item_proxy::getDecompositions(PhaseVersion phaseV, SystemVersion sysV, Item::DecompositionFlags flags,
                                  const ORB_Sequence<String>& fileTypes,
                                  ORB_Sequence<SystemVersion>& resultingSystems,
                                  ORB_Sequence<FileVersion>& resultingFiles) {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (flags == 0) return 0;
    if ((flags & Item::decompSystems) != 0 && systemDecompositions(phaseV, resultingSystems) != 0) return -1;
    if ((flags & Item::decompFiles) != 0 && fileDecompositions(phaseV, sysV, fileTypes, resultingFiles) != 0) {
        return -1;
    }
    if ((flags & kComponentKinds) != 0 &&
        componentDecompositions(phaseV, sysV, flags, fileTypes, resultingFiles) != 0) {
        return -1;
    }
    return level.commit() == 0 ? 0 : -1;
}

int Item_proxy::systemDecompositions(const PhaseVersion& phaseV, ORB_Sequence<SystemVersion>& resulting) {
    const RowKinds::Kind kind = RowKinds::find(kSystemVersionKind);
    if (!kind.isSet()) return queryFailed(kMessageSystemsText, kLineSystems);
    DatabaseObject row;
    Query* query = selectRows(kind, row, false, "sysv");
    Database& db = theDatabase();
    db.from(projectTable("systemv").chars(), "sysv");
    db.from(projectTable("system").chars(), "sys");
    db.from(projectTable("phsyslink").chars(), "phsys");
    // The joins lead from the item to its systems, from those to the links of the given phase
    // version, and from each link to the system version it names. Only versions linked in that
    // phase are found.
    db.where("    sys.c_item\t=", id());
    db.where("and sys.c_id         = phsys.c_system");
    db.where("and phsys.c_phasev\t=", handleId(phaseV));
    db.where("and phsys.c_systemv  = sysv.c_id");
    if (appendFetched(query, kind, row, resulting, [](const SystemVersion&) { return true; }) != 0) {
        return queryFailed(kMessageSystemsText, kLineSystems);
    }
    return 0;
}

int Item_proxy::fileDecompositions(const PhaseVersion& phaseV, const SystemVersion& sysV,
                                   const ORB_Sequence<String>& fileTypes, ORB_Sequence<FileVersion>& resulting) {
    const RowKinds::Kind kind = RowKinds::find(kFileVersionKind);
    if (!kind.isSet()) return queryFailed(kMessageFilesText, kLineFiles);
    DatabaseObject row;
    // DISTINCT is needed for the phase branch: a file version linked to two systems of the phase
    // comes out of the join twice but must be listed once.
    Query* query = selectRows(kind, row, true, "filev");
    Database& db = theDatabase();
    db.from(projectTable("file").chars(), "file");
    db.from(projectTable("filev").chars(), "filev");
    db.from(projectTable("sysfilink").chars(), "sysfile");
    db.where("    file.c_item\t        =", id());
    // A given system version decides alone and phaseV is not looked at. Without one, the phase's
    // links supply all its system versions, and the files linked to any of them qualify.
    if (!sysV.isNull()) {
        db.where("and file.c_id\t   \t= sysfile.c_file");
        db.where("and sysfile.c_systemv\t=", handleId(sysV));
        db.where("and sysfile.c_filev\t= filev.c_id");
    } else {
        db.from(projectTable("phsyslink").chars(), "phsys");
        db.where("and phsys.c_phasev\t=", handleId(phaseV));
        db.where("and phsys.c_systemv\t= sysfile.c_systemv");
        db.where("and sysfile.c_file\t= file.c_id");
        db.where("and sysfile.c_filev\t= filev.c_id");
    }
    // The file type is tested on each fetched object, not in the statement, so versions of other
    // types are read and then left out.
    const auto typed = [&fileTypes](const FileVersion& version) {
        return FileDecompChecker_::hasFileType(version, fileTypes);
    };
    if (appendFetched(query, kind, row, resulting, typed) != 0) return queryFailed(kMessageFilesText, kLineFiles);
    return 0;
}

int Item_proxy::componentDecompositions(const PhaseVersion& phaseV, const SystemVersion& sysV, int flags,
                                        const ORB_Sequence<String>& fileTypes,
                                        ORB_Sequence<FileVersion>& resulting) {
    // Bit 4 outranks 8 and 16, bit 8 outranks 16.
    const bool components = (flags & Item::decompComponents) != 0;
    // Exactly one of the three is true: flags 12 give components, 24 parents, 16 leaves. Since
    // leaves is simply what remains, the method relies on getDecompositions calling it only when a
    // component bit is set.
    const bool parents = !components && (flags & Item::decompParents) != 0;
    const bool leaves = !components && !parents;
    const RowKinds::Kind kind = RowKinds::find(kFileVersionKind);
    const RowKinds::Kind nodes = RowKinds::find(kNodeKind);
    // The node rows are fetched only in the leaf case, so a missing node kind does not stop the
    // other two.
    if (!kind.isSet() || (leaves && !nodes.isSet())) return queryFailed(kMessageComponentsText, kLineComponents);
    DatabaseObject row;
    DatabaseObject nodeRow;
    Query* query = selectRows(kind, row, true, "filev");
    Database& db = theDatabase();
    db.from(projectTable("compitr").chars(), "ref");
    db.from(projectTable("filev").chars(), "filev");
    db.from(projectTable("sysfilink").chars(), "sysfile");
    db.where("    ref.c_item        =", id());
    db.where("and ref.c_diagram     = filev.c_id");
    db.where("and filev.c_id        = sysfile.c_filev");
    // Parents and leaves are told apart by their connectors, so the references are narrowed to
    // components that are nodes. For plain components the node table stays out and every kind of
    // component counts.
    if (!components) {
        db.from(projectTable("node").chars(), "node");
        db.where("and node.c_id         = ref.c_component");
    }
    if (!sysV.isNull()) {
        db.where(components ? "and sysfile.c_systemv    = " : "and sysfile.c_systemv = ", handleId(sysV));
    } else {
        db.from(projectTable("phsyslink").chars(), "phsys");
        db.where("and sysfile.c_systemv = phsys.c_systemv");
        db.where("and phsys.c_phasev    = ", handleId(phaseV));
    }
    // For parents the join itself is the test: a node without an outgoing connector finds no
    // partner row. A node with three connectors gives three equal rows, which DISTINCT reduces to
    // one.
    if (parents) {
        db.from(projectTable("conn").chars(), "conn");
        db.where("and node.c_id       = conn.c_from");
    } else if (leaves) {
        // The absence of connectors is not tested in the statement. Instead the node's columns are
        // selected beside the version's, so that passes can build the node of each row and ask it.
        nodes.describeColumns(nodeRow);
        db.selectRow(nodeRow, "node");
    }
    const auto passes = [&](const FileVersion& version) {
        if (leaves) {
            // One fetch fills both rows, but appendFetched rewinds only the version's, so the
            // node's has to be rewound here before it is read.
            nodeRow.rewind();
            if (!isLeaf(nodes, nodeRow)) return false;
        }
        return FileDecompChecker_::hasFileType(version, fileTypes);
    };
    if (appendFetched(query, kind, row, resulting, passes) != 0) {
        return queryFailed(kMessageComponentsText, kLineComponents);
    }
    return 0;
}

Message& operator<<(Message& message, Item::Scope scope) {
    const int value = static_cast<int>(scope);
    // The range test keeps the value inside the table. Scope 3 inserts "system"; -1 or 5 inserts
    // nothing at all, not even the "?" of scope 0.
    if (value >= 0 && value < static_cast<int>(std::size(kScopeTexts))) {
        message << kScopeTexts[value];
    }
    return message;
}

// The row code generated from the description (repository/generated/Item.orb).
#include "repository/rows/Item_row.inc"
