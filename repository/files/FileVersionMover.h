// FileVersionMover: how a file version follows a new item or a new system version, built
// around the file of the version (module file). The file name changer calls its moveVersion
// when the item that names a file is renamed, a system version's moveDefinition when an item's
// definition moves to another system version.
//
// moveVersion renames the file in place when the version is its only one, stays in its own
// system version and no file of the new item and type exists there (File_proxy::setItem).
// Otherwise the version moves to the target system's file of the new item and the file's type,
// found or made: it leaves the old file's version list, takes the first free number of the
// target's configuration without base version, and joins the new file's list; its contents
// follow (see below), then everything that referred to it or to the old file
// (moveReferences). moveReferences repoints a reference when the version keeps its system
// version or the referrer lies in another system; otherwise it makes the reference again in
// the system version the target system selects in the referrer's context and removes the old
// one. A link made again in a system version other than the target carries the declaration of
// the file's item along, unless that is a phase reference.
//
// The contents: a working file whose directory changes is copied to the new path and the old
// one deleted; a deactivated version's stored contents are retrieved from the old file's
// history into the new working path and stored in the target file's history (binary for
// class 4), where its activation will look for them. The old history entry stays, as a
// version's removal leaves it. Every disk change is deferred into the caller's transaction.
//
// Neither opens a transaction: the callers' hold the changes, and nothing done before a
// failure is undone here. Progress is reported at once with MESSAGE 112091 through the
// messenger, never on the error stack: the version and the new file's name when the version
// keeps its system version, else the old file and the target system. Failures are raised with
// module file at the lines of the kLine constants below; each operation says which messages
// it raises.
// Any growth of the error stack in a step fails the move, also through a call that answers
// success.
#pragma once

#include "base/VersionNumber.h"
#include "repository/ConfigVersion.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "orb/ORB_object.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"

#include <vector>

class File_proxy;
class FileVersion_proxy;
class Message;
class SystemVersion_proxy;

class FileVersionMover {
public:
    // The mover of file's versions; file outlives it.
    explicit FileVersionMover(File_proxy& file);

    // version (a version of the file) takes item as its name and target as its system
    // version; context null: the version's current context, the version must be working.
    // 0 or -1. 112151 with the version closes a null version, target or item (after 112173
    // naming the class), a target file of another class or one that holds a version already
    // (after 112172), a version not working without context (after 112175), no own system
    // version in the context, no target system or target file (also for want of a declaration
    // of the file's item in the own system version), a version that could not be renumbered
    // or whose contents could not follow, and references that did not follow.
    int moveVersion(const FileVersion& version, const SystemVersion& target, const Item& item,
                    const ConfigVersion& context);
    // What refers to version or to the file follows version into targetFile in target; same
    // tells that the version kept its system version. 0 or -1: 112338 with the old file and
    // the target after 112175 when a referrer's system version is not working; 112264 with
    // the target system and the phase version a referrer's context selects when the target
    // system selects no version there.
    int moveReferences(const FileVersion& version, const SystemVersion& target, const File& targetFile, int same);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "file";
    static constexpr int kLineNullClosed = 412;  // 112151 after 112173: a null argument
    static constexpr int kLineOtherClass = 420;  // 112172: the target file is of another class
    static constexpr int kLineOtherClassClosed = 422;  // 112151 after kLineOtherClass
    static constexpr int kLineNotWorking = 430;  // 112175: no context, and not working
    static constexpr int kLineNotWorkingClosed = 432;  // 112151 after kLineNotWorking
    static constexpr int kLineNoOwnVersion = 440;  // 112151: no own system version in the context
    static constexpr int kLineNoTargetFile = 450;  // 112151: no target system or target file
    static constexpr int kLineHeld = 460;  // 112172: the target holds a version of the file
    static constexpr int kLineHeldClosed = 462;  // 112151 after kLineHeld
    static constexpr int kLineNotRelocated = 470;  // 112151: not renumbered, or the contents
    static constexpr int kLineReferencesNotMoved = 480;  // 112151: the references did not follow
    static constexpr int kLineReferrerNotWorking = 510;  // 112175: a referrer's system version
    static constexpr int kLineReferrerNotWorkingClosed = 511;  // 112338 after kLineReferrerNotWorking
    static constexpr int kLineNoSelection = 520;  // 112264: no version selected in the context
    // The message number at line, raised in the module.
    static Message& raise(int number, int line);

    // Where a version's contents lie before it moves.
    struct Place;

    // Prints the progress line of the move.
    void reportProgress(FileVersion_proxy* version, const Item& item, const System& targetSystem, bool same);
    // The target system's file of item, made when there is none: null after the messages.
    File madeTargetFile(const SystemVersion& own, const System& targetSystem, const Item& item,
                        const ConfigVersion& context);
    // Steps 13 to 16: the version leaves the file for targetFile with the number; its
    // contents follow. 0 or -1.
    int relocate(FileVersion_proxy* version, const File& targetFile, const VersionNumber& number);
    // The contents at from follow the version to its place now: 0 or -1.
    int carryContents(FileVersion_proxy* version, const Place& from);
    // The referrers of the version and the file, in the order of their kinds.
    std::vector<ORB_object> referrers(const FileVersion& version);
    // Points referrer at targetFile or, for an item property reference, its new object: 0 or -1.
    int retarget(const ORB_object& referrer, const File& targetFile, const System& targetSystem);
    // Makes referrer again in the version the target system selects in the context of its
    // system version, then removes it: 0 or -1.
    int recreate(const ORB_object& referrer, const FileVersion& version, const SystemVersion& target,
                 const File& targetFile, const System& targetSystem);
    // The link again in newSystemVersion, the old one removed and destroyed, the declaration of
    // the file's item carried along when newSystemVersion is not the target: 0 or -1.
    int recreateLink(const ORB_object& referrer, const FileVersion& version, const SystemVersion& oldVersion,
                     const SystemVersion& newVersion, const SystemVersion& target);

    File_proxy& file_;
};
