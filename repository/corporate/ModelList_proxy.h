// ModelList_proxy: the one list of the models of a corporate, its owner (module modell; table
// "modell" followed by the table id of its identifier, the corporate's, with no column of its
// own). The members are not stored with the list: they are the rows of "model" of the
// corporate's table id whose "c_corporate" is the corporate, read by loadMembers each time the
// list's row is selected into an index by name, then type, that refuses a second model of one
// name and type (112093; loading goes on without it).
//
// Reading (find, models, members) needs the list loaded and read permission (8); otherwise it
// answers empty, adding no message of its own. The corporate inserts created models; a model
// being destroyed removes itself. Failures are raised with module modell at the lines of the kLine
// constants below, naming the model and the list (message 112043 with the corporate):
//     112159 (the database failed reading the models; the list alone)
//     112147 (insert or enter refused: no permission or a name and type the index holds)
//     112156 (remove refused: no permission or not in the index)
#pragma once

#include "repository/Corporate.h"
#include "repository/Model.h"
#include "repository/ModelList.h"
#include "repository/ModelList_operations.h"
#include "repository/core/ControlledList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class ModelList_proxy : public virtual ControlledList_proxy, public virtual ModelList_operations {
public:
    // tableBaseName, describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "modell" followed by the table id of the identifier.
    // fromRow: The list of a row: the proxy the ORB holds for its identifier (or a new one), read
    // from the row and entered in the cache when it was not yet fetched or stale.
#include "repository/rows/ModelList_members.inc"
    using ModelIndex = AutoIndex2<Model, String, String>;

    // An existing list, not yet fetched.
    explicit ModelList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ModelList_proxy(const DatabaseObject& row, int read);
    // The new list (not yet stored) of a corporate being created.
    explicit ModelList_proxy(const Corporate& corporate);
    ~ModelList_proxy() override;

    // listFullName of the corporate.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The corporate's table owner, the corporate fetched first when not yet fetched.
    TableOwner* tableOwner() override;

    // The members in index order (name, then type), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Model> models() override;
    // The model of exactly that name and type, after the read check; else a null handle.
    Model find(const String& name, const String& type) override;
    // Reads the corporate's models into the index: 0, or -1 after 112159.
    int loadMembers() override;
    // Selects the list's row, then reads the members afresh: every fetch of the list
    // reloads them. 0 or -1.
    int selectById() override;

    // model joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const Model& model);
    // model joins the index alone (a model restored from a row): 0 or -1.
    int enter(const Model& model);
    // model leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const Model& model);

    // The text of message 112043 with the corporate: how messages name the list.
    static String listFullName(const Corporate& corporate);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "modell";
    static constexpr int kLineNotRead = 96;  // 112159: reading failed
    static constexpr int kLineNotInserted = 118;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 131;  // 112156: removal refused

    // 112147 with the model and the list, -1.
    int refuseEntry(const Model& model);

    ModelIndex index_;
};
