// LinkList_proxy: the base of the link lists, one per owner version and kind of link (module
// linklist): the configuration version's phase links, the phase version's system links, the
// system version's file and group links. A link list is a controlled list whose owner
// ("c_owner") is the owner version; its members are links (LinkObject_proxy), at most one per
// linked object, kept in the concrete list's indexes.
//
// Destroying a list takes every link with it: a working version a link named is removed
// through its versioned object (frozen instead when it may not go), a frozen one that no
// active owner version links any more is deactivated. Following moves a link of the given
// status from an ancestor of a newly frozen version onto that version, freezing the old one
// when it was still working. Both run in the caller's repository transaction, which undoes
// their work after a failure.
//
// Failures are raised with module linklist at the lines of the kLine constants below, naming
// the list; each operation says which messages it raises.
#pragma once

#include "repository/LinkList_operations.h"
#include "repository/LinkObject.h"
#include "repository/Version.h"
#include "repository/core/ControlledList_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
struct ORB_ClassInfo;

class LinkList_proxy : public ControlledList_proxy, public virtual LinkList_operations {
public:
    ~LinkList_proxy() override;

    const std::type_info& typeId() const override { return typeid(LinkList_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // Needs the destroy right on the list; then every link goes (out of the list, its row
    // destroyed) and the version it named is removed, frozen or deactivated; then the list
    // itself: 0 or -1. 112140 when the right is refused, listing the links raised, a link
    // could not be taken out or destroyed, or removing a working linked version or
    // deactivating a linked version failed.
    int destroy() override;

    // Moves the link of version's object onto version when its status is status (not 0) and
    // its version is an ancestor of version; the old version is frozen when it was working.
    // 0 also when nothing moves; -1 after 112168 (with the version first) when the old link
    // could not be taken out or destroyed, no new link was made or freezing the old working
    // version failed.
    virtual int follow(const Version& version, LinkObject::LinkStatus status);
    // Every link of the list, each once.
    virtual ORB_Sequence<LinkObject> links() = 0;
    // The link whose linked object is version's object; null when there is none or version
    // is not of the class the list links.
    virtual LinkObject findLink(const Version& version) = 0;
    // The link out of the list (the list's modify-list right, its indexes): 0 or -1.
    virtual int removeLink(const LinkObject& link) = 0;
    // The link into the list (the list's insert right, its indexes): 0 or -1.
    virtual int insertLink(const LinkObject& link) = 0;
    // A new link from owner to version with status, stored and inserted; null on failure.
    virtual LinkObject createLink(const Version& owner, const Version& version, LinkObject::LinkStatus status) = 0;

protected:
    // The part the most derived class builds with its bases.
    LinkList_proxy() = default;
    // An existing list, not yet fetched.
    explicit LinkList_proxy(const OBID& id);
    // The list of a result row; with readNow the controlled list's part is read from it.
    LinkList_proxy(const DatabaseObject& row, int readNow);
    // A new list of class info owned by the owner version, in the owner's tables.
    LinkList_proxy(const ORB_ClassInfo& info, const ControlledObject& owner);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "linklist";
    static constexpr int kLineDestroyRefused = 132;  // 112140: destroy refused
    static constexpr int kLineLinksFailed = 140;  // 112140: listing the links raised
    static constexpr int kLineLinkNotDropped = 156;  // 112140: a link not taken out or destroyed
    static constexpr int kLineVersionNotRemoved = 163;  // 112140: a working linked version not removed
    static constexpr int kLineVersionNotDeactivated = 171;  // 112140: a linked version not deactivated
    static constexpr int kLineNotMoved = 212;  // 112168: the old link kept, or no new link
    static constexpr int kLineOldNotFrozen = 220;  // 112168: the old working version not frozen

    // Takes link out and destroys it, then removes, freezes or deactivates its version: 0, or
    // -1 after the messages.
    int dropLink(const LinkObject& link);
    // Pushes 112140 with the list raised at line: -1.
    int notDestroyed(int line);
};
