// SystemFileLinkList_proxy: the file links of one system version (module sysfilinkl; table
// "sysfilinkl" of the system version's project; the shared part is
// repository/version/VersionLinkList.h). Its links are read with their file, file version and
// item rows ("link", "file", "filev", "item" of the project's tables; the file and file
// version rows through the row kinds "File" and "FileVersion").
//
// Four indexes: by file version (the head), by file, by the file's name (its qualified name
// with '/') and type, and by its item and type. So a system version holds at most one version
// of each file, and one file of each name and type and of each item and type.
// find(name, type) looks the name up without white space and cut to 80 characters, as names
// were stored; find(item, type) takes its arguments as they are.
//
// Failures are raised with module sysfilinkl at the lines of SystemVersionLinkKind's kLine
// constants (repository/version/SystemListOwner.h), naming the list (and the link):
//     112159 (reading the links failed, or a row kind is unset and nothing was read)
//     112147 (insert refused: no permission, a key an index holds (112092 for a version or file,
//             112093 for a name or item with type, before it), or no file link)
//     112156 (removal refused: no permission, not a member, or no file link)
#pragma once

#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/SystemFileLink.h"
#include "repository/SystemFileLinkList.h"
#include "repository/SystemFileLinkList_operations.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemListOwner.h"
#include "repository/version/VersionLinkList.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class PackedObject;
class SystemFileLinkList_proxy;

struct SystemFileLinkListKind : SystemVersionLinkKind {
    using ListProxy = SystemFileLinkList_proxy;
    using Link = SystemFileLink;
    using LinkProxy = SystemFileLink_proxy;
    using Object = File;
    using ObjectVersion = FileVersion;
    using Operations = SystemFileLinkList_operations;
    static constexpr const char* kModule = "sysfilinkl";
    static constexpr int kListText = 112060;
    static const ORB_ClassInfo& classInfo();
    static KeyedValue<FileVersion>* versionKey(const SystemFileLink& link) {
        return SystemFileLink_proxy::fileVersionKey(link);
    }
    static KeyedValue<File>* objectKey(const SystemFileLink& link) { return SystemFileLink_proxy::fileKey(link); }
    static File objectOf(const FileVersion& version) { return SystemFileLinkKind::objectOf(version); }
    static const std::vector<VersionLinkJoin>& joins();
    static const std::vector<const char*>& conditions();
};

class SystemFileLinkList_proxy : public VersionLinkList<SystemFileLinkListKind> {
public:
    using NameIndex = AutoIndex2<SystemFileLink, String, String>;
    using ItemIndex = AutoIndex2<SystemFileLink, Item, String>;

    // An existing list, not yet fetched.
    explicit SystemFileLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    SystemFileLinkList_proxy(const DatabaseObject& row, int read);
    // A new list of the system version owner, in the tables of its project.
    explicit SystemFileLinkList_proxy(const SystemVersion& owner);
    ~SystemFileLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName: The row (the controlled list's
    // columns), generated from the description.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemFileLinkList_members.inc"

    // The owner as a system version (null when it is none), and its system (the owner
    // fetched first); no permission check.
    SystemVersion systemVersion() override { return listOwner(); }
    System system() override { return systemOf(systemVersion()); }
    // After the read check, the members and their file versions in head order; else empty.
    ORB_Sequence<SystemFileLink> fileLinks() override { return kindLinks(); }
    ORB_Sequence<FileVersion> fileVersions() override { return kindVersions(); }
    // After the read check, the member of that file version, file, name and type (white space
    // removed, cut to 80) or item and type; else null.
    SystemFileLink find(const FileVersion& version) override { return findByVersion(version); }
    SystemFileLink find(const File& file) override { return findByObject(file); }
    SystemFileLink find(const String& name, const FileType& type) override;
    SystemFileLink find(const Item& item, const FileType& type) override;

private:
    // Joins the name and item indexes to the head, then the file index.
    void linkIndexes();

    NameIndex names_;
    ItemIndex items_;
};
