// LinkObject_proxy: the base of the links by which an owner version selects one version of an
// object one level below it (module linkobj): a configuration version its phase versions, a
// phase version its system versions, a system version its file and group versions. Every link
// row begins with the columns of its description, repository/generated/LinkObject.orb; each
// concrete link class appends its own columns and answers its owner and linked version.
//
// The status is stored as it is given, any 32-bit value: 1 (fixed) stays on its version, 2
// (following) moves on to each newly frozen descendant of the version it names (through its
// list, LinkList_proxy::follow), 0 is the status of a link not yet read. Its controlled
// object part is an ordinary base.
//
// Failures of status(newStatus) are raised with module linkobj at the lines of the kLine constants
// below, naming the link; the checks' own refusals stand alone:
//     112244 (the linked version is taken over by reuse), then 112164
//     112164 (writing the new status failed)
//     112173 (the link names no owner or no linked version)
#pragma once

#include "repository/LinkObject.h"
#include "repository/LinkObject_operations.h"
#include "repository/Version.h"
#include "repository/core/ControlledObject_proxy.h"

#include <cstdint>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;
struct ORB_ClassInfo;

class LinkObject_proxy : public ControlledObject_proxy, public virtual LinkObject_operations {
public:
    static constexpr int kFixedLink = 1;
    static constexpr int kFollowingLink = 2;

    ~LinkObject_proxy() override;

    const std::type_info& typeId() const override { return typeid(LinkObject_proxy); }
    // castTo, packObject: Generated with the class file.
    // writeRow, readRow: The controlled object's part, then "c_status" as an int.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/LinkObject_members.inc"

    // The status, the row loaded first; 0 when it cannot be loaded.
    LinkObject::LinkStatus status() override;
    // Changes the status: the linked version must allow a status change (0x200), the owner
    // version be modifiable, the linked version not taken over by reuse; then the row is
    // written in a transaction level of its own: 0, or -1 after the messages.
    int status(LinkObject::LinkStatus newStatus) override;
    // The owner version and the linked version: null here; each link class answers its own
    // (its row loaded first, null when it cannot be loaded).
    virtual Version ownerVersion();
    virtual Version linkedVersion();

    // The controlled object's part, then status 0.
    void clearCache() override;

protected:
    // The part the most derived class builds with its bases.
    LinkObject_proxy() = default;
    // An existing link, not yet fetched: status 0.
    explicit LinkObject_proxy(const OBID& id);
    // The link of a result row; with readNow the controlled object's part and the status are
    // read from it.
    LinkObject_proxy(const DatabaseObject& row, int readNow);
    // A new link of class info with that status in the tables of owner.
    LinkObject_proxy(LinkObject::LinkStatus status, const ORB_ClassInfo& info, const TableOwner& owner);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "linkobj";
    static constexpr int kLineNoVersion = 170;  // 112173: no owner or no linked version
    static constexpr int kLineReused = 177;  // 112244: the linked version is taken over by reuse
    static constexpr int kLineReusedClosed = 178;  // 112164 after kLineReused
    static constexpr int kLineNotWritten = 184;  // 112164: writing the new status failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    int32_t status_ = 0;
};
