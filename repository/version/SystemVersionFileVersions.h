// SystemVersionFileVersions: the file versions of a system version, one at a time (module
// systemv). A system version holds the versions of its system's files by selection: one link
// of its file link list (repository/version/SystemFileLinkList_proxy.h) for each selected
// version, the item of the file declared in its item keeping. Here a first version of a file
// is made and selected, a version derived, copied in, selected, deselected and removed. None
// opens a transaction level except the deselection.
//
// Deselecting puts a version that no active system version links any more to rest: it is
// deactivated, or frozen when an active reference still uses it. Removing removes the link
// when nothing else uses the version, then the version from its file when nothing links or
// refers to it.
//
// Failures are raised with module systemv naming the version:
//     112133 (1110 createFileVersion, the text of the file's full name)
//     derive, each closed by 112137 (1206, 1211, 1220): 112191 (1205 another system's
//             version), 112242 (1210 a reused copy, with the text of 112098)
//     copy, closed by 112132 (1251): 112304 (1250 a reused copy, with the text of 112098);
//             copyInFileVersion's failures 112132 (1460)
//     select, each closed by 112163 (1320): 112184 (1305 a working version selected
//             elsewhere, naming that version), 112191 (1310 another system's version)
//     deselect, each closed by 112139 (1351, 1510): 112242 (1350 a reused copy), 112173
//             (1505 no link, the text of the link's full name)
//     remove: 112248 (1405 a reused copy); 112155 without module and line when the version's
//             row cannot be read; 112209 (1550 not a leaf), 112157 (1551, 1555 the uses could
//             not be counted, 1570 not removed or still used), 112155 (1560 the link could not
//             be removed), 112182 (1565 the links left), 112293 (1566 the references left)
// A null file version gets 112173 with its class name, then the operation's closing message
// naming "?".
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/LinkObject.h"
#include "repository/RepositoryObject.h"
#include "repository/Types.h"

class FileVersion_proxy;
class File_proxy;
class SystemVersion_proxy;

class SystemVersionFileVersions {
public:
    // The file versions of version, which outlives the object.
    explicit SystemVersionFileVersions(SystemVersion_proxy& version) : version_(version) {}

    // A first version of the file of item (of name and item type, made in the project when
    // missing) and type in the configuration of configVersion, the file made when the system
    // has none, the item declared and the version selected with status 1; null after 112133.
    FileVersion createFileVersion(const String& name, const ItemType& itemType, int scopePhase, const FileType& type,
                                  File::FileClass fileClass, const ConfigVersion& configVersion);
    FileVersion createFileVersion(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass,
                                  const ConfigVersion& configVersion);
    // A new version derived from version (of this system, not a reused copy) in the
    // configuration of configVersion, selected with status 1 in its place; null after 112137.
    FileVersion derive(const FileVersion& version, const ConfigVersion& configVersion);
    // The file version that stands for version here (copyInFileVersion); null after 112132.
    FileVersion copy(const FileVersion& version, const ConfigVersion& configVersion);
    // version selected with status in place of the version of its file selected so far, its
    // item declared, a deactivated version activated: 0 (also when it is selected already),
    // or -1 after 112163.
    int select(const FileVersion& version, LinkObject::LinkStatus status);
    // version no longer selected (deselectFileVersion); -1 after 112139.
    int deselect(const FileVersion& version);
    // version no longer selected and removed where nothing else uses it (removeFileVersion):
    // 0 or -1.
    int remove(const FileVersion& version);
    // A version of this system's own file that is not working, selected with status 1; any
    // other version copied into this version's file version of the same item (by qualified
    // name) and type, made when missing. The version that stands for version here; null after
    // 112132.
    FileVersion copyInFileVersion(const FileVersion& version);
    // The link to version removed and destroyed in a transaction level; a version no active
    // system version links any more is deactivated, or frozen when an active reference still
    // uses it: 0, or -1 after 112139.
    int deselectFileVersion(const FileVersion& version);
    // The link to version removed when nothing else uses it, and version removed from its
    // file when nothing links or refers to it: 0, or -1 after 112157.
    int removeFileVersion(const FileVersion& version);

private:
    // Pushes message naming object and the version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);
    // The steps of createFileVersion by item: null at the first failure, its messages pushed.
    FileVersion newFileVersion(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass,
                               const ConfigVersion& configVersion);
    // Declares item with scope unless the version declares it already other than as a
    // reference: 0, or -1 when that fails or the error stack grew past mark.
    int declareSelected(const Item& item, Item::Scope scope, int mark);
    // A link of the version to version with status, stored and in the list: 0 or -1.
    int linkTo(const FileVersion& version, LinkObject::LinkStatus status);
    // Whether version's file belongs to the version's system.
    bool ownSystem(FileVersion_proxy* version);
    // The checks and steps of select after the modify check, up to the declaration: 0 or -1.
    int selectChecked(const FileVersion& version);
    // The steps of copyInFileVersion after the file: null at the first failure.
    FileVersion copiedIn(FileVersion_proxy* source, File_proxy* file);
    // The file version left once no active system version links it: deactivated, or frozen
    // while an active reference uses it: 0 or -1.
    int putToRest(FileVersion_proxy* version);

    SystemVersion_proxy& version_;
};
