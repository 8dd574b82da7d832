// RenameTargetMakers: the makers of the five kinds of rename target, one entry per kind. The
// rename searches make every target through this table, so that a changer class can join
// when it lands: an entry that is still null makes a search that meets a reference of its
// kind fail before anything is locked or changed. Tests put recording makers in.
#pragma once

class ConfigVersion;
class FileVersion;
class NameChangeTarget;
class OBID;
class SystemVersion;

struct RenameTargetMakers {
    // A system named after the item, in its version and the context.
    NameChangeTarget* (*systemVersion)(const SystemVersion& version, const ConfigVersion& context);
    // A file named after the item, in its version and the context.
    NameChangeTarget* (*fileVersion)(const FileVersion& version, const ConfigVersion& context);
    // A component item reference row of a diagram.
    NameChangeTarget* (*componentRef)(const OBID& row);
    // A property item reference row.
    NameChangeTarget* (*propertyRef)(const OBID& row);
    // An item property reference row.
    NameChangeTarget* (*itemPropertyRef)(const OBID& row);
};

// The table in use; it starts with the makers of the changers that exist.
RenameTargetMakers& renameTargetMakers();
// The table as it starts (for a test that put its own makers in to go back).
RenameTargetMakers defaultRenameTargetMakers();
