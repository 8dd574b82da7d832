// ZQ_PathName: a path resolved against the framework's home roots.
//
// A relative directory, name and extension are looked for under each home root in order;
// the first root under which the file exists wins, and the path becomes root/directory/
// name.extension with found() 1. When no root holds the file, the path keeps the relative
// directory given and found() is 0. The home roots are the value of ZQ_home alone unless
// setSearchList gave others before the first resolution. Existence is asked of the
// process-wide DirCache, so every directory is listed once per run: a file created after
// its directory was first searched is not found later.
//
// ZQ_MsgName names the message catalogue file of a module (etc/message/message.<module>),
// ZQ_TplName a database template in the "templates" directory.
#pragma once

#include "base/Location.h"
#include "base/PathName.h"
#include "base/QZList.h"

class ZQ_PathName : public PathName {
public:
    // The fixed directories under a home root.
    enum FixedDir { Bitmaps, Bin, Etc, Reports, Templates, Tcl };

    // Resolves directory/name.extension under the home roots.
    ZQ_PathName(const String& directory, const String& name, const String& extension);
    // Resolves name.extension in one of the fixed directories.
    ZQ_PathName(FixedDir directory, const String& name, const String& extension);
    // The message catalogue file of module: etc/message/message.<module>.
    explicit ZQ_PathName(int module);

    // 1 when the file was found under a home root, 0 otherwise.
    int found() const { return found_; }

    // The name of a fixed directory ("bitmaps", "bin", "etc", "reports", "templates", "tcl").
    static const char* fixedDirName(FixedDir directory);

    // Replaces the home roots (deleting the current ones) by the Locations of list, in its
    // order; the list is emptied and the roots are owned from now on.
    static void setSearchList(QZList<Location>& list);
    // The home roots in search order (empty until the first resolution or setSearchList).
    static const QZList<Location>& searchList();

private:
    void resolve();

    int found_ = 0;
};

// The catalogue file of a module.
class ZQ_MsgName : public ZQ_PathName {
public:
    explicit ZQ_MsgName(int module) : ZQ_PathName(module) {}
};

// A database template file in the "templates" directory of the first home root holding it.
class ZQ_TplName : public ZQ_PathName {
public:
    ZQ_TplName(const String& name, const String& extension)
        : ZQ_PathName(Templates, name, extension) {}
};
