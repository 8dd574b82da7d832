// FileNameChanger: the name-change target of a file version whose file is named by an item
// (NameChangeTarget). When the item is renamed or replaced, the version follows: it becomes a
// version of the file of the new item and the same type in its own system version (the one
// its system selects in the rename's context), through FileVersionMover::moveVersion with no
// context, after the new item's declaration was brought into that system version when
// another keeper holds it. A rename to the item the file has already changes nothing.
// retarget and rename do the same: the file's name is its item's, so the new name's text and
// useOld are not used. source(), lockTarget() and target() all answer the version.
//
// Its messages are pushed with module file at the lines of the kLine constants below: ERROR
// 112158 (the version is not working: the version and the name the file would get, then
// 112185; the declaration could not be moved in, the version could not be moved: the version
// and the new item). A null version or new item is refused with 112173 ("FileVersion",
// "Item") and 112158. Nothing done before a failure is undone here: the rename's transaction
// does that.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/core/NameChangeTarget.h"

class FileNameChanger : public NameChangeTarget {
public:
    FileNameChanger(const FileVersion& version, ConfigVersion context);
    ~FileNameChanger() override;

    // The version.
    RepositoryObject source() override;
    // The version's full name.
    String description() override;
    RepositoryObject lockTarget() override;
    // The item of the version's file.
    Item referencedItem() override;
    // The version after the change: the same version.
    RepositoryObject target() override;
    // rename with newItem's name.
    int retarget(const Item& newItem) override;
    // The version follows newItem (see above): 0 or -1.
    int rename(const Item& newItem, const String& newSpacedName, int useOld) override;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "file";
    static constexpr int kLineNullItem = 600;  // 112158 after 112173: a null version or item
    static constexpr int kLineNotWorking = 610;  // 112158: the version is not working
    static constexpr int kLineNotWorkingClosed = 611;  // 112185 after kLineNotWorking
    static constexpr int kLineDeclarationNotMoved = 620;  // 112158: the declaration not moved in
    static constexpr int kLineVersionNotMoved = 630;  // 112158: the version not moved

    FileVersion version_;
    FileVersion changedVersion_;
    ConfigVersion context_;
};
