// ControlledObject_proxy: the base of the controlled repository objects (module controlo). It
// joins each object to the access record of its class at its security level
// (ControlledClass_proxy): the record's mask is what the object supports, and the record's own
// rights are a gate that every action but changing rights (1) passes before the object's own
// rights decide. Creation passes the record's check for action 2 when the record supports it,
// destruction the object's check for action 4 when the object supports it. It adds no column.
//
// Failures are raised with module controlo at the lines of the kLine constants below, naming
// the object; each operation says which messages it raises.
#pragma once

#include "repository/ControlledClass.h"
#include "repository/ControlledObject_operations.h"
#include "repository/core/Controlled_proxy.h"

#include <typeinfo>

class ControlledObject_proxy : public virtual Controlled_proxy, public virtual ControlledObject_operations {
public:
    const std::type_info& typeId() const override { return typeid(ControlledObject_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // 0 when the action passes the class record (unless it is 1) and the object's own rights,
    // else -1 with the access messages.
    int checkPermission(int action) override;
    using Controlled_proxy::checkPermission;
    // The same test unreported: 1 or 0.
    int hasPermission(Controlled::Action action) override;
    // The class record's actions; 0 without a record.
    Controlled::ActionMap supportedActions() override;
    // The record must exist and allow creation when it supports it; then Controlled_proxy's
    // (112133 without record or when the creation is refused).
    int create() override;
    // Destruction must be allowed when the object supports it; then Controlled_proxy's.
    int destroy() override;

    // The record of the object's class at its level; a null handle after 112173 with message
    // 112013 and the class name (the object has no level, or the level no record).
    ControlledClass controlledClass() override;
    // Merges every right of rights, cut to the supported actions, into the object's own
    // rights: 0 or -1 (112125 when merging into a right or creating one failed). It makes no
    // permission test.
    virtual int copyRights(const RightsIndex& rights);

protected:
    ControlledObject_proxy() = default;
    ControlledObject_proxy(const OBID& id, int state) : RepositoryObject_proxy(id, state) {}
    // The object of a result row; the row is read when read is not 0.
    ControlledObject_proxy(const DatabaseObject& row, int read);
    // A new object of class cls in the owner of table id tableId.
    ControlledObject_proxy(const ORB_ClassInfo& cls, uint32_t tableId) : RepositoryObject_proxy(cls, tableId) {}
    // destroy's first step: 0 when the object does not support destruction or the client may
    // destroy it, else -1 after 112140.
    int checkDestroyRight();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "controlo";
    static constexpr int kLineNoLevel = 287;  // 112173: the object has no level
    static constexpr int kLineNoRecord = 295;  // 112173: the level has no record for the class
    static constexpr int kLineCreateNoRecord = 170;  // 112133: create without record
    static constexpr int kLineCreateRefused = 177;  // 112133: create refused
    static constexpr int kLineDestroyRefused = 196;  // 112140: destroy refused
    static constexpr int kLineMergeFailed = 229;  // 112125: merging into a right failed
    static constexpr int kLineCreateRightFailed = 237;  // 112125: creating a right failed

    // Whether the action passes both gates.
    bool permitted(Controlled::Action action, int report);
};
