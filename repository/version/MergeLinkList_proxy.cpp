// The merge link lists of versions (module mergelinkl). See
// repository/version/MergeLinkList_proxy.h.
#include "repository/version/MergeLinkList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// Loading and destroying share this condition, so destroy() deletes the same set of rows that
// load() reads: those whose to version is the list's version.
constexpr char kIntoCondition[] = "c_tov = ";

}  // namespace

MergeLinkList_proxy::MergeLinkList_proxy(const OBID& id, int state)
    : ORB_proxy(id, state), index_(&MergeLink_proxy::fromKey, &MergeLink_proxy::toKey) {}

MergeLinkList_proxy::MergeLinkList_proxy(const Version& version)
    : ORB_proxy(listId(handleId(version)), kNotFetched),
      version_(version),
      index_(&MergeLink_proxy::fromKey, &MergeLink_proxy::toKey) {}

MergeLinkList_proxy::~MergeLinkList_proxy() = default;

FullName MergeLinkList_proxy::fullName(const Version& version) {
    FullName text(kMessageMergeLinksInto);
    text << objectHandle(version.get());
    return text;
}

String MergeLinkList_proxy::fullName() {
    return fullName(version_).text();
}

// The class name is replaced whatever the implementation id: under the version's own
// identifier the list would take the version's place in the ORB's object table.
OBID MergeLinkList_proxy::listId(const OBID& versionId) {
    OBID id = versionId;
    id.className = MergeLinkList_classInfo.className;
    return id;
}

MergeLinkList MergeLinkList_proxy::forVersion(const Version& version) {
    ORB_proxy* held = ORB_admin::findProxy(listId(handleId(version)));
    // ORB_proxy is a virtual base, from which static_cast cannot go down to this class. castTo
    // supplies the address as a void pointer, and the static_cast only gives it its type.
    auto* list =
        held == nullptr ? nullptr : static_cast<MergeLinkList_proxy*>(held->castTo(typeid(MergeLinkList_proxy)));
    if (list == nullptr) return MergeLinkList(new MergeLinkList_proxy(version));
    // A list made from its identifier alone would stay at kNotFetched in load() without this. A
    // version already known is kept.
    if (list->version_.isNull()) list->version_ = version;
    return MergeLinkList(list);
}

Version MergeLinkList_proxy::version() {
    return version_;
}

ORB_Sequence<MergeLink> MergeLinkList_proxy::mergeLinks() {
    // Nothing is loaded here or in find(); both answer from what the index holds at the time.
    return index_.elements();
}

Corporate MergeLinkList_proxy::corporate() {
    return version_.isNull() ? Corporate() : version_->corporate();
}

MergeLink MergeLinkList_proxy::find(const Version& from) {
    // The to key is the same for the whole list, so the from version alone picks the link.
    return index_.find(from, version_);
}

int MergeLinkList_proxy::state() {
    // The new state is returned but not stored here; fill() writes it into the state word. A
    // kStale list falls to the default branch, so a failed load is not tried again until
    // clearCache() has set the word back to kNotFetched.
    switch (stateWord()) {
        case kNotFetched:
            return load();
        case kDeleted:
            raiseServerError(kMessageDeleted, kModule, kLineDeleted) << fullName();
            return kDeleted;
        default:
            return stateWord();
    }
}

int MergeLinkList_proxy::state2() {
    return stateWord();
}

void MergeLinkList_proxy::dropCachedState() {
    clearCache();
}

void MergeLinkList_proxy::clearCache() {
    index_.clear();
    // kDeleted is left alone; turning it into kNotFetched would make the next access read the
    // table instead of reporting the deletion.
    if (stateWord() == kPresent || stateWord() == kStale) setStateWord(kNotFetched);
}

int MergeLinkList_proxy::fill() {
    if (stateWord() != kPresent) setStateWord(state());
    return stateWord();
}

// A second row of one pair stays out of the index, whose duplicate message is on the stack.
int MergeLinkList_proxy::load() {
    // Answering kNotFetched keeps the load open, so it can run once forVersion() has supplied the
    // version.
    if (version_.isNull()) return kNotFetched;
    DatabaseObject row;
    Query* query = MergeLink_proxy::selectLinks(row, kIntoCondition, version_);
    Database& db = theDatabase();
    while (db.fetch(query) == 0) {
        // Reading must start at the first column again for each fetched row, since the same row
        // object serves the whole loop.
        row.rewind();
        const MergeLink link = MergeLink_proxy::fromRow(row);
        if (!link.isNull()) index_.addAll(link);
    }
    // The loop ends on a nonzero fetch, whether the rows ran out or the database failed; the sign
    // of the status tells which. After three links and then a status of 0 the list is kPresent,
    // while a negative status makes it kStale.
    if (db.status() >= 0) return kPresent;
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
    return kStale;
}

int MergeLinkList_proxy::insert(const MergeLink& link) {
    if (index_.addAll(link) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << objectHandle(link.get()) << fullName();
    return -1;
}

int MergeLinkList_proxy::remove(const MergeLink& link) {
    if (index_.removeAll(link) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(link.get()) << fullName();
    return -1;
}

int MergeLinkList_proxy::destroy() {
    // The rows go before the index, so a database failure leaves the links in memory. A list
    // without a version has no rows to address and only empties its index.
    if (!version_.isNull() && MergeLink_proxy::deleteLinks(kIntoCondition, version_) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << fullName();
        return -1;
    }
    index_.clear();
    return 0;
}
