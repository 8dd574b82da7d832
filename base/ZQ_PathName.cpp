// ZQ_PathName: resolution of relative paths under the home roots through the directory cache.
#include "base/ZQ_PathName.h"

#include "base/DirCache.h"
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"

#include <cstdio>

namespace {

// Each constructor sets the relative path in the base class, then calls resolve(), which tries it
// under one process-wide list of roots and overwrites it on the first hit. That list is filled by
// setSearchList or, while it is still empty, by resolve() itself from ZQ_home. It is allocated on
// first use and not destroyed at exit.
QZList<Location>& homeRoots() {
    static QZList<Location>* const roots = new QZList<Location>;
    return *roots;
}

// The value of ZQ_home, through dirOrDot.
String homeValue() {
    const ZQVar* home = ZQUBEnvironment::instance()->getVar(ZQKey::home);
    return dirOrDot(home == nullptr ? String() : home->value());
}

// "message" in "etc".
String catalogueDirectory() {
    String directory(ZQDir::etc);
    return joinPath(directory, ZQDir::message);
}

String moduleText(int module) {
    // Three characters per byte plus sign and terminator: a 4-byte int gets 14, and -2147483648
    // needs 12.
    char text[sizeof(int) * 3 + 2];
    std::snprintf(text, sizeof text, "%d", module);
    return String(text);
}

}  // namespace

ZQ_PathName::ZQ_PathName(const String& directory, const String& name, const String& extension)
    : PathName(directory, name, extension) {
    resolve();
}

ZQ_PathName::ZQ_PathName(FixedDir directory, const String& name, const String& extension)
    : PathName(dirOrDot(fixedDirName(directory)), name, extension) {
    resolve();
}

ZQ_PathName::ZQ_PathName(int module)
    : PathName(catalogueDirectory(), ZQFilePart::message, moduleText(module)) {
    resolve();
}

const char* ZQ_PathName::fixedDirName(FixedDir directory) {
    switch (directory) {
        case Bitmaps: return ZQDir::bitmaps;
        case Bin: return ZQDir::bin;
        case Etc: return ZQDir::etc;
        case Reports: return ZQDir::reports;
        case Templates: return ZQDir::templates;
        case Tcl: return ZQDir::tcl;
    }
    // Reached only by a value outside the enumerators.
    return ZQDir::etc;
}

// An empty list leaves no roots, so the next resolve() falls back to ZQ_home.
void ZQ_PathName::setSearchList(QZList<Location>& list) {
    QZList<Location>& roots = homeRoots();
    roots.clearAndDestroy();
    roots.clear();
    for (int i = 0; i < list.count(); ++i) roots.append(list[i]);
    // Until here both lists hold the same pointers; emptying this one leaves the roots as sole
    // owner.
    list.clear();
}

const QZList<Location>& ZQ_PathName::searchList() {
    return homeRoots();
}

void ZQ_PathName::resolve() {
    QZList<Location>& roots = homeRoots();
    // The fallback stays in the list, so later changes to ZQ_home have no effect on it.
    if (roots.count() == 0) roots.append(new Location(homeValue()));
    for (int i = 0; i < roots.count(); ++i) {
        // dir() is still relative on every pass, since a hit returns at once: root /r and module 7
        // give /r/etc/message/message.7.
        PathName candidate(roots[i]->text() / dir(), name(), ext());
        if (DirCache::instance().contains(candidate)) {
            // The qualified call is needed because the derived class's own assignment hides the
            // one taking a PathName.
            PathName::operator=(candidate);
            found_ = 1;
            return;
        }
    }
}
