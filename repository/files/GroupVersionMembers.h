// GroupVersionMembers: the four member indexes of a group version, the part of
// GroupVersion_proxy that owns them: explicit files ("grpfilink" joined with "file") by
// qualified name and type, explicit subgroups ("grpgrlink" joined with "group") by name, file
// selectors ("grpfisel") by item type and item selectors ("grpitsel") by file type and item type.
// An index is null until first use, then read from the member tables of the version's project
// with one SELECT; a second member of one key is refused by its index (112092 or 112093) and
// left out, and loading goes on. The version installs them empty when it is created and forgets
// them when its row is read again or its cache cleared, so that the next use reads them again.
// The part reaches the version through its public operations only (its tables and identifier).
#pragma once

#include "base/String.h"
#include "repository/File.h"
#include "repository/Group.h"
#include "repository/GroupFileSelector.h"
#include "repository/GroupItemSelector.h"
#include "templates/AutoIndex.h"
#include "templates/AutoIndex2.h"

#include <memory>

class GroupVersion_proxy;

class GroupVersionMembers {
public:
    using FileIndex = AutoIndex2<File, String, String>;
    using SubgroupIndex = AutoIndex<Group, String>;
    using FileSelectorIndex = AutoIndex<GroupFileSelector, String>;
    using ItemSelectorIndex = AutoIndex2<GroupItemSelector, String, String>;

    // The member indexes of version, which holds the part and outlives it; none loaded.
    explicit GroupVersionMembers(GroupVersion_proxy& version);
    ~GroupVersionMembers();
    GroupVersionMembers(const GroupVersionMembers&) = delete;
    GroupVersionMembers& operator=(const GroupVersionMembers&) = delete;

    // Each index, loaded first when it is not: null after 112159 naming the version when the
    // SELECT fails or the version has no project (the index stays unloaded, the next call reads
    // again).
    FileIndex* files();
    SubgroupIndex* subgroups();
    FileSelectorIndex* fileSelectors();
    ItemSelectorIndex* itemSelectors();
    // Every index empty and loaded: a new version has no members to read.
    void installEmpty();
    // Every index null, to be read again at its next use.
    void forget();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "groupv";
    // 112159 (the version): a member SELECT failed or the version has no project
    static constexpr int kLineMembersNotRead = 150;

    // Pushes 112159 naming the version at kLineMembersNotRead.
    void notRead();

    GroupVersion_proxy& version_;
    std::unique_ptr<FileIndex> files_;
    std::unique_ptr<SubgroupIndex> subgroups_;
    std::unique_ptr<FileSelectorIndex> fileSelectors_;
    std::unique_ptr<ItemSelectorIndex> itemSelectors_;
};
