// The projects and models of a corporate (module corporate). See
// repository/corporate/CorporateProjectsAndModels.h.
#include "repository/corporate/CorporateProjectsAndModels.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerCleanup.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/ClassRecordActions.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/ModelList_proxy.h"
#include "repository/corporate/Model_proxy.h"
#include "repository/corporate/ProjectMakers.h"
#include "repository/corporate/StoredName.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"

#include <cstdint>

namespace {

String catalogueText(int number) {
    return Message(MESSAGE, number).text();
}

// The handle, fetched when it is not yet fetched.
template <class Handle>
Handle fetchedHandle(const Handle& handle) {
    // The null test comes first because the state word is read through the handle. A null handle
    // passes through unchanged, so callers still have to test the result.
    if (!handle.isNull() && handle.get()->stateWord() == ORB_proxy::kNotFetched) handle.get()->ensureLoaded();
    return handle;
}

String newModelText(const String& name, const String& type) {
    return Model_proxy::modelFullName(name, type);
}

}  // namespace

ORB_Sequence<Project> CorporateProjectsAndModels::projects() {
    if (Corporate_proxy::checkDatabase() != 0) return ORB_Sequence<Project>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<Project>();
    const ProjectList list = fetchedHandle(corporate_.projectList());
    if (list.isNull()) return ORB_Sequence<Project>();
    return list.get()->projects();
}

Project CorporateProjectsAndModels::findProject(const String& name) {
    if (Corporate_proxy::checkDatabase() != 0) return Project();
    TransactionOnLevel level;
    if (level.begin() != 0) return Project();
    const ProjectList list = fetchedHandle(corporate_.projectList());
    if (list.isNull()) return Project();
    const Project found = list.get()->find(name);
    // The project found is handed out only once the level has committed; a failed commit turns
    // even a successful search into null.
    if (level.commit() != 0) return Project();
    return found;
}

Project CorporateProjectsAndModels::createProject(const String& name) {
    if (corporate_.reachable() != 0) return Project();
    // The stored form of the name is made once, before locking, and then serves for the lookup,
    // the new project and the messages, so the duplicate test compares the same text that is
    // stored.
    const String key = storedName(name);
    if (corporate_.lockForWrite(catalogueText(kMessageProjectReason)) != 0) return Project();
    // The lock taken above passes to createProjectLocked, which releases it on success and on
    // failure alike; nothing is left to unlock here.
    return createProjectLocked(key);
}

Project CorporateProjectsAndModels::createProjectLocked(const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // A null result from find can mean a free name or a failed search. Comparing the message count
    // with this starting value separates them: if it was 2 and is 3 after the search, the lookup
    // failed and nothing is created. Messages from before the call do not count.
    const int before = errors.count();
    const ProjectList list = fetchedHandle(corporate_.projectList());
    const Project existing = list.isNull() ? Project() : list.get()->find(name);
    if (errors.count() > before || list.isNull()) return refuseProject(kLineProjectLookup, name);
    // A duplicate leaves two messages: this one gives the reason, and the one from refuseProject
    // closes the failure with the project's full name.
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineProjectExists);
        return refuseProject(kLineProjectExistsClose, name);
    }
    if (list.get()->checkPermission(ClassRecordActions::kInsert) != 0) {
        return refuseProject(kLineProjectInsertRefused, name);
    }
    // Two rights are needed: insert on the project list, tested above, and create on the class
    // record named "Project". A missing record refuses the creation just as a missing right does.
    const ControlledClass record = fetchedHandle(corporate_.findControlledClass(String("Project")));
    if (record.isNull() || record.get()->checkPermission(ClassRecordActions::kCreate) != 0) {
        return refuseProject(kLineProjectCreateRefused, name);
    }
    // The id is reserved after the name and both rights have passed, so a refused request uses up
    // no table id. Zero means that none could be reserved.
    const long tableId = corporate_.reserveTableId();
    if (tableId == 0) return refuseProject(kLineProjectNoTableId, name);
    const Project made = fetchedHandle(ProjectMakers::current().newProject(Corporate(&corporate_), tableId, name));
    // This failure does not go through refuseProject, so the lock has to be released here.
    if (made.isNull() || made.get()->create() != 0) {
        corporate_.unlock();
        return Project();
    }
    // The list takes the project before the index does; when the insert fails, the short circuit
    // leaves the index untouched.
    if (list.get()->insert(widened<ControlledObject>(made)) != 0 ||
        ProjectMakers::current().addToIndex(list, made) != 0) {
        return refuseProject(kLineProjectInsertFailed, name);
    }
    corporate_.unlock();
    return made;
}

// The common way out for a refused creation: it adds the closing message, releases the write lock
// and prints the messages. It returns null so that a caller can return its result directly, and it
// must be called with the lock held.
Project CorporateProjectsAndModels::refuseProject(int line, const String& name) {
    raiseServerError(kMessageNotCreated, kModule, line) << ProjectMakers::projectFullName(name);
    corporate_.unlock();
    ExceptionHandler::instance().print();
    return Project();
}

// Decides whether a row keeps its id. For example, a row of this corporate with c_tableid 42 that
// is not in use gives 42, and the corporate is told to keep 42 so that a later reservation does
// not hand it out again. With 42 in use, or a row of another corporate, the result is 0 and the
// corporate's counter is left alone.
long CorporateProjectsAndModels::importedTableId(const DatabaseObject& row, bool inUse) {
    if (row.getReference("c_corporate").compare(corporate_.id()) != 0 || inUse) return 0;
    const long tableId = row.getLong("c_tableid");
    corporate_.keepTableId(tableId);
    return tableId;
}

// Completes importedTableId: a nonzero tableId is left as it is, while 0 is replaced by a reserved
// one. The new id goes into both the caller's variable and the row, because the object is built
// from both and they have to agree. Returns -1 when no id could be reserved.
int CorporateProjectsAndModels::givenTableId(DatabaseObject& row, long& tableId) {
    if (tableId != 0) return 0;
    tableId = corporate_.reserveTableId();
    if (tableId == 0) return -1;
    row.setTableId(static_cast<int>(tableId));
    return 0;
}

namespace {

// Whether one of the projects carries the table id in its identifier.
bool usesTableId(const ORB_Sequence<Project>& projects, long tableId) {
    for (int32_t i = 0; i < projects.length; ++i) {
        // The id is read from the handle's identifier, so the projects need not be fetched for
        // this test.
        if (static_cast<long>(handleId(projects[i]).extra) == tableId) return true;
    }
    return false;
}

// Whether one of the models owns the table id. A model's identifier carries the corporate's
// table id, so its own id comes from its row.
bool usesTableId(const ORB_Sequence<Model>& models, long tableId) {
    for (int32_t i = 0; i < models.length; ++i) {
        // Each model is fetched before its id is read, and one whose handle is null is passed
        // over.
        const Model model = fetchedHandle(models[i]);
        if (!model.isNull() && static_cast<long>(model.get()->TableOwner::tableId()) == tableId) return true;
    }
    return false;
}

}  // namespace

Project CorporateProjectsAndModels::importProject(DatabaseObject& row) {
    ServerCleanup guard(kMessageNotCreated);
    guard << row.getString("c_name");
    TransactionOnLevel level;
    if (level.begin() != 0) return Project();
    if (corporate_.lockForWrite(catalogueText(kMessageImportReason)) != 0) {
        ExceptionHandler::instance().print();
        return Project();
    }
    // The import runs inside the level begun above, and importProjectLocked has released the
    // corporate's lock by the time it returns, whether it succeeded or not. A null result leaves
    // without the commit.
    const Project made = importProjectLocked(row);
    if (made.isNull()) {
        ExceptionHandler::instance().print();
        return Project();
    }
    if (level.commit() != 0) return Project();
    return made;
}

Project CorporateProjectsAndModels::importProjectLocked(DatabaseObject& row) {
    long tableId = importedTableId(row, usesTableId(projects(), row.getLong("c_tableid")));
    Project made;
    // The id must be settled first, since givenTableId may rewrite the row from which the project
    // is built. Without an id, made stays null and the import ends in the failure branch below.
    if (givenTableId(row, tableId) == 0) made = fetchedHandle(ProjectMakers::current().projectFromRow(Corporate(&corporate_), tableId, row));
    const ProjectList list = fetchedHandle(corporate_.projectList());
    // The order of the tests matters: the null checks guard the calls behind them, and the project
    // enters the index only after its row has been inserted.
    const bool stored = !made.isNull() && made.get()->insertRow() == 0 && !list.isNull() &&
                        ProjectMakers::current().addToIndex(list, made) == 0;
    if (!stored) {
        corporate_.unlock();
        return Project();
    }
    // A failed unlock also counts as a failed import: the null makes importProject return before
    // its commit.
    return corporate_.unlock() == 0 ? made : Project();
}

// ---- models ----

ORB_Sequence<Model> CorporateProjectsAndModels::models() {
    if (Corporate_proxy::checkDatabase() != 0) return ORB_Sequence<Model>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<Model>();
    const ModelList list = fetchedHandle(corporate_.modelList());
    return list.isNull() ? ORB_Sequence<Model>() : list.get()->models();
}

Model CorporateProjectsAndModels::findModel(const String& name, const String& type) {
    if (Corporate_proxy::checkDatabase() != 0) return Model();
    TransactionOnLevel level;
    if (level.begin() != 0) return Model();
    const ModelList list = fetchedHandle(corporate_.modelList());
    // A missing list gives a null model here and still goes through the commit, whereas
    // findProject returns before it.
    const Model found = list.isNull() ? Model() : list.get()->find(name, type);
    if (level.commit() != 0) return Model();
    return found;
}

Model CorporateProjectsAndModels::createModel(const String& name, const String& type) {
    if (corporate_.reachable() != 0) return Model();
    if (corporate_.lockForWrite(catalogueText(kMessageModelReason)) != 0) return Model();
    return createModelLocked(name, type);
}

Model CorporateProjectsAndModels::createModelLocked(const String& name, const String& type) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ModelList list = fetchedHandle(corporate_.modelList());
    const Model existing = list.isNull() ? Model() : list.get()->find(name, type);
    // The growth in messages is tested before the result of find is used, as in
    // createProjectLocked, so a failed search is not taken for a free name.
    if (errors.count() > before || list.isNull()) return refuseModel(kLineModelLookup, name, type);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineModelExists);
        return refuseModel(kLineModelExistsClose, name, type);
    }
    if (list.get()->checkPermission(ClassRecordActions::kInsert) != 0) {
        return refuseModel(kLineModelInsertRefused, name, type);
    }
    const ControlledClass record = fetchedHandle(corporate_.findControlledClass(String("Model")));
    if (record.isNull() || record.get()->checkPermission(ClassRecordActions::kCreate) != 0) {
        return refuseModel(kLineModelCreateRefused, name, type);
    }
    const long tableId = corporate_.reserveTableId();
    if (tableId == 0) return refuseModel(kLineModelNoTableId, name, type);
    // The model is constructed directly here, while projects come from ProjectMakers. The handle
    // comes straight from new, so it is not tested for null.
    const Model made(new Model_proxy(Corporate(&corporate_), tableId, name, type));
    if (made.get()->create() != 0) {
        corporate_.unlock();
        return Model();
    }
    // This single insert completes the listing; unlike a project, a model has no separate index
    // step here.
    if (list.get()->insert(made) != 0) return refuseModel(kLineModelInsertFailed, name, type);
    corporate_.unlock();
    return made;
}

Model CorporateProjectsAndModels::refuseModel(int line, const String& name, const String& type) {
    raiseServerError(kMessageNotCreated, kModule, line) << newModelText(name, type);
    corporate_.unlock();
    ExceptionHandler::instance().print();
    return Model();
}

Model CorporateProjectsAndModels::importModel(DatabaseObject& row) {
    ServerCleanup guard(kMessageNotCreated);
    guard << row.getString("c_name");
    TransactionOnLevel level;
    if (level.begin() != 0) return Model();
    if (corporate_.lockForWrite(catalogueText(kMessageModelImportReason)) != 0) {
        ExceptionHandler::instance().print();
        return Model();
    }
    const Model made = importModelLocked(row);
    if (made.isNull()) {
        ExceptionHandler::instance().print();
        return Model();
    }
    // On success importModelLocked returns with the write lock still held, so it is released here,
    // before the commit. On failure it has already released the lock, which is why the branch
    // above does not.
    corporate_.unlock();
    if (level.commit() != 0) return Model();
    return made;
}

Model CorporateProjectsAndModels::importModelLocked(DatabaseObject& row) {
    long tableId = importedTableId(row, usesTableId(models(), row.getLong("c_tableid")));
    Model made;
    // As with projects, the row may have received a new table id just before, so the model is
    // built after givenTableId and not earlier.
    if (givenTableId(row, tableId) == 0) made = Model(new Model_proxy(Corporate(&corporate_), tableId, row));
    const ModelList list = fetchedHandle(corporate_.modelList());
    // Evaluated from left to right: the row is stored before the model enters the list, and a
    // failure at any point skips the rest. The null returned then keeps importModel from
    // committing.
    if (made.isNull() || made.get()->storeRow() != 0 || list.isNull() || list.get()->enter(made) != 0) {
        corporate_.unlock();
        return Model();
    }
    return made;
}
