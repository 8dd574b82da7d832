// MergeLinkList_proxy: the merge links that lead into one version (module mergelinkl). It has
// no row, no table of its own and no rights: it lives in memory only, under its version's
// identifier with the class name "MergeLinkList", and its content is the rows of "mergelink"
// (the table id of the version's table owner) whose "c_tov" is the version. The version makes
// it on first use (Version_proxy::mergeLinkList) and keeps it; it is loaded on first access
// (state word 1).
//
// The links are indexed by their from version, then their to version (MergeLink_proxy::
// fromKey, toKey; compared by object identity), no pair twice. The version inserts and removes
// links as it makes and removes them, so the index stays equal to the table without a reread.
//
// Forgetting the cached state (clearCache, which the ORB runs on every object it holds when
// the object cache is reset) keeps the version and empties the index; a list that was loaded
// (or failed loading) is then read again at its next access, a deleted one (state 4) stays.
// A list the class factory makes for an identifier knows no version (the identifier does not
// name the version's class) until the version asks for its list.
//
// Failures are raised with module mergelinkl at the lines of the kLine constants below, naming
// the list: 112159 (loading: the database failed; the new state is 3), 112174 (loading a
// deleted list; it stays 4), 112147 (insert refused, with the link: a pair the index holds,
// 112093 before it), 112156 (remove refused, with the link: not in the index), 112140
// (destroy: the database failed deleting the rows; the index is kept).
#pragma once

#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/MergeLink.h"
#include "repository/MergeLinkList.h"
#include "repository/MergeLinkList_operations.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "orb/ORB_proxy.h"
#include "templates/AutoIndex2.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class PackedObject;

class MergeLinkList_proxy : public virtual ORB_proxy, public virtual MergeLinkList_operations {
public:
    using LinkIndex = AutoIndex2<MergeLink, Version, Version>;

    // The class factory's list of identifier id, in the given state, without a version yet.
    explicit MergeLinkList_proxy(const OBID& id, int state = kNotFetched);
    // The list of version, not yet loaded.
    explicit MergeLinkList_proxy(const Version& version);
    // Releases the index (and with it the links), then the version.
    ~MergeLinkList_proxy() override;

    const std::type_info& typeId() const override { return typeid(MergeLinkList_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // fullName of the list's version.
    String fullName() override;
    Version version() override;
    // The links in index order.
    ORB_Sequence<MergeLink> mergeLinks() override;
    // The version's corporate; null without a version.
    Corporate corporate() override;
    // The link from `from` into the list's version, or a null handle.
    MergeLink find(const Version& from) override;

    // Loading, the ORB's fetch: state 1 reads the links of the version (2, or 3 after 112159;
    // a list without a version stays 1); state 4 reports 112174 and stays; others stay.
    int state() override;
    // The state word, unchanged.
    int state2() override;
    // The ORB's invalidation: clearCache.
    void dropCachedState() override;
    // Empties the index and keeps the version; a state word of 2 or 3 becomes 1.
    virtual void clearCache();
    // Deletes every "mergelink" row into the version, then empties the index: 0, or -1
    // (the index as it was). The links' properties are not touched.
    virtual int destroy();

    // Loads the list unless it is present (a deleted one reports 112174 again): the new
    // state word.
    int fill();
    // link joins the index: 0, or -1.
    int insert(const MergeLink& link);
    // link leaves the index: 0, or -1.
    int remove(const MergeLink& link);

    // Message 112036 with the version.
    static FullName fullName(const Version& version);
    // The identifier of a version's list: the version's with the class name "MergeLinkList".
    static OBID listId(const OBID& versionId);
    // The list of version: the one the ORB holds under its identifier (which takes the version
    // when it knows none), else a new one.
    static MergeLinkList forVersion(const Version& version);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "mergelinkl";
    static constexpr int kLineNotRead = 79;  // 112159: loading failed
    static constexpr int kLineDeleted = 86;  // 112174: loading a deleted list
    static constexpr int kLineNotInserted = 158;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 172;  // 112156: remove refused
    static constexpr int kLineNotDestroyed = 189;  // 112140: destroy failed

    // The SELECT of the version's links into the index: the new state word.
    int load();

    Version version_;
    LinkIndex index_;
};
