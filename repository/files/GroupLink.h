// GroupLink<Kind>: the stored form of one explicit member of a group version: the pair of the
// group version and the member (a file or a subgroup), one row each, in the table named by the
// kind's base name followed by the table id of the link's identifier (the group version's
// project). The group version keeps its explicit members in its own indexes and makes, reads
// and deletes the links; a link only stores the pair, names it and leads from it.
//
// Kind tells the member's handle class and the link's interface:
//     struct Kind {
//         using Member = File;
//         using Operations = GroupFileLink_operations;
//     };
// The row is the link class's, generated from its description (its columns the group version,
// groupVersion_, and the member, member_).
//
// The accessors raise nothing of their own: a link that cannot be loaded answers null handles
// (the load has said why). Both kinds are named in messages by message 112009 with the group
// version and the member ("?" for a null one).
#pragma once

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/GroupVersion.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/core/TableText.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Project_proxy.h"

template <class Kind>
class GroupLink : public virtual RepositoryObject_proxy, public virtual Kind::Operations {
public:
    using Member = typename Kind::Member;

    ~GroupLink() override = default;

    // The text of fullName of the group version and the member.
    String fullName() override { return fullName(groupVersion(), member()).text(); }
    // Null when the link cannot be loaded.
    GroupVersion groupVersion() override { return this->ensureLoaded() == 0 ? groupVersion_ : GroupVersion(); }
    // The group version's; null when the link cannot be loaded.
    System system() override {
        const GroupVersion version = groupVersion();
        return version.isNull() ? System() : version.get()->system();
    }
    Project project() override {
        const GroupVersion version = groupVersion();
        return version.isNull() ? Project() : version.get()->project();
    }

    // The project's tables; null without a project.
    TableOwner* tableOwner() override {
        const Project owner = project();
        return owner.isNull() ? nullptr : owner.get()->tableOwner();
    }
    // Forgets the row: the link is fetched again on next use; both handles null.
    virtual void clearCache() {
        Persistent_proxy::unload();
        groupVersion_ = GroupVersion();
        member_ = Member();
    }
    void unload() override { clearCache(); }

    // The FullName message 112009 with version and member.
    static FullName fullName(const GroupVersion& version, const Member& member) {
        FullName text(kMessageLinkText);
        text << objectHandle(version.get()) << objectHandle(member.get());
        return text;
    }

protected:
    // The virtual bases are the most derived class's: it gives the identifier (its new links
    // take newLinkTableId of the group version), this part the handles.
    // An existing link, not yet fetched, or the link of a result row (the link class reads
    // it): both handles null.
    GroupLink() = default;
    // A new link from version to member.
    GroupLink(const GroupVersion& version, const Member& member) : groupVersion_(version), member_(member) {}

    // The member; null when the link cannot be loaded.
    Member member() { return this->ensureLoaded() == 0 ? member_ : Member(); }

    // The table id of a new link of version: that of the group version's table owner, the
    // group version fetched first.
    static uint32_t newLinkTableId(const GroupVersion& version) {
        if (version.isNull()) return 0;
        version.get()->ensureLoaded();
        TableOwner* tables = version.get()->tableOwner();
        return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
    }

    // The row's references, which the link class's generated row code writes and reads.
    GroupVersion groupVersion_;
    Member member_;
};
