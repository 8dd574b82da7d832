// The five operations of the compressed version store over the map and the gzip copies. See
// repository/files/VersionStore.h.
#include "repository/files/VersionStore.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/PushSystemError.h"
#include "message/Messages117.h"
#include "repository/files/BFCSMap.h"
#include "repository/files/CompressedCopy.h"

#include <sys/stat.h>

namespace {

// Removes what createHistory made when its map could not be written: the map file, when it
// was created, and the history directory (one level).
void undoHistory(const BFCSMap& map, const TreeFolder& history, const TreeDoor& made) {
    const int ignoreMissing = 1;
    history.entry(map.mapFile().nameAndExtension()).removeFile(ignoreMissing);
    made.removeDirectory();
}

// Whether the map can record key for file: else 117012 (key, the line limit).
bool keyFits(const PathName& file, const String& key) {
    if (BFCSMap::entryLineFits(file.name(), key)) return true;
    errors().add(ERROR, 117012) << key << kMapLineLimit;
    return false;
}

// Loads the map and finds key's version file: 0, or -1 after the map's messages and closing
// (key), or after 117011 (key) alone when the map does not hold the key.
int findVersion(BFCSMap& map, const String& key, PathName& file, int closing) {
    if (map.load() != 0) {
        errors().add(ERROR, closing) << key;
        return -1;
    }
    if (map.find(key, file)) return 0;
    errors().add(ERROR, 117011) << key;
    return -1;
}

}  // namespace

int createHistory(const String& base, const String& name) {
    TreeFolder history;
    return createHistory(TreeFolder::byPath(base), name, history);
}

int createHistory(const TreeFolder& base, const String& name, TreeFolder& history) {
    const TreeDoor made = base.entry(name);
    if (made.makeDirectory() != 0) {
        errors().add(ERROR, 117001) << name << base.path();
        return -1;
    }
    // The folder just made, never a link put in its place since.
    if (made.enter(history) != 0) {
        pushSystemError();
        errors().add(ERROR, 117001) << name << base.path();
        return -1;
    }
    BFCSMap map(history);
    if (map.init() != 0) {
        undoHistory(map, history, made);
        errors().add(ERROR, 117001) << name << base.path();
        return -1;
    }
    return 0;
}

int removeHistory(const String& base, const String& name) {
    const BFCSMap map(base, name);
    if (removeDirectoryTree(map.historyDirectory()) == 0) return 0;
    errors().add(ERROR, 117002) << name << base;
    return -1;
}

int storeVersion(const String& base, const String& name, const String& key,
                 const PathName& source) {
    BFCSMap map(base, name);
    PathName file;
    if (map.load() != 0) {
        errors().add(ERROR, 117003) << key;
        return -1;
    }
    const int isNew = map.newEntry(key, file);
    if (!keyFits(file, key) || compressFile(source, file) != 0) {
        errors().add(ERROR, 117003) << key;
        return -1;
    }
    if (map.save() != 0) {
        // The old map is kept: it never named a new key's file, and it still names a known
        // key's file, which then holds the new version.
        if (isNew) removeFile(file);
        errors().add(ERROR, 117003) << key;
        return -1;
    }
    return 0;
}

namespace {

// Records the first count versions in a map loaded from the history (empty when fresh), as
// storeVersions records them, and saves it: what the map holds after the versions before a
// failed one.
int saveFirst(const TreeFolder& history, const std::vector<VersionText>& versions, std::size_t count, bool fresh) {
    BFCSMap map(history);
    if (!fresh && map.load() != 0) return -1;
    PathName file;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) map.reloadEntries();
        map.newEntry(versions[i].key, file);
    }
    return map.save();
}

// Compresses and writes one version as the file of its entry: 0, or -1 after the messages,
// with a new key's file deleted again.
int writeVersion(const TreeFolder& history, const VersionText& version, const PathName& file, bool isNew) {
    if (!keyFits(file, version.key)) return -1;
    std::string stored;
    if (compressText(version.text, stored, version.source, file) != 0) return -1;
    return writeVersionFile(history, stored, file, version.source, isNew != 0);
}

// Stores versions in the history with map (loaded, or fresh), as storeVersions does.
int storeInMap(BFCSMap& map, const TreeFolder& history, const std::vector<VersionText>& versions, bool fresh) {
    std::vector<PathName> newFiles;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (i > 0) map.reloadEntries();
        PathName file;
        const int isNew = map.newEntry(versions[i].key, file);
        if (writeVersion(history, versions[i], file, isNew != 0) != 0) {
            if (i > 0) saveFirst(history, versions, i, fresh);
            errors().add(ERROR, 117003) << versions[i].key;
            return -1;
        }
        if (isNew) newFiles.push_back(file);
    }
    if (map.save() != 0) {
        for (const PathName& file : newFiles) history.entry(file.nameAndExtension()).removeFile();
        errors().add(ERROR, 117003) << versions.front().key;
        return -1;
    }
    return 0;
}

}  // namespace

int storeVersions(const String& base, const String& name, const std::vector<VersionText>& versions, bool fresh) {
    return storeVersions(TreeFolder::byPath(base / dirOrDot(name)), versions, fresh);
}

int storeVersions(const TreeFolder& history, const std::vector<VersionText>& versions, bool fresh) {
    if (versions.empty()) return 0;
    BFCSMap map(history);
    if (!fresh && map.load() != 0) {
        errors().add(ERROR, 117003) << versions.front().key;
        return -1;
    }
    return storeInMap(map, history, versions, fresh);
}

int storeVersionsInNewHistory(const TreeFolder& base, const String& name, const std::vector<VersionText>& versions,
                              TreeFolder& history) {
    const TreeDoor made = base.entry(name);
    const int mark = errors().count();
    if (made.makeDirectory() != 0) {
        struct stat taken;
        if (made.status(taken) != 0) {
            errors().add(ERROR, 117001) << name << base.path();
            return -1;
        }
        errors().removeFrom(mark);
        return kHistoryTaken;
    }
    if (made.enter(history) != 0) {
        pushSystemError();
        errors().add(ERROR, 117001) << name << base.path();
        return -1;
    }
    BFCSMap map(history);
    if (map.initKeptOpen() != 0) {
        undoHistory(map, history, made);
        errors().add(ERROR, 117001) << name << base.path();
        return -1;
    }
    return storeInMap(map, history, versions, true);
}

int retrieveVersion(const String& base, const String& name, const String& key,
                    const PathName& target) {
    BFCSMap map(base, name);
    PathName file;
    if (findVersion(map, key, file, kMessageNotRetrieved) != 0) return -1;
    // The map or a directory holds no version (the map, plain text, would be copied as it is).
    if (!map.isVersionFile(file)) {
        errors().add(ERROR, 117013) << map.mapFile() << key;
    } else if (decompressFile(file, target) == 0) {
        return 0;
    }
    errors().add(ERROR, kMessageNotRetrieved) << key;
    return -1;
}

int retrieveVersionText(const String& base, const String& name, const String& key, const PathName& target,
                        std::string& text) {
    text.clear();
    BFCSMap map(base, name);
    PathName file;
    if (findVersion(map, key, file, kMessageNotRetrieved) != 0) return -1;
    if (!map.isVersionFile(file)) {
        errors().add(ERROR, 117013) << map.mapFile() << key;
    } else if (decompressText(file, target, text) == 0) {
        return 0;
    }
    errors().add(ERROR, kMessageNotRetrieved) << key;
    return -1;
}

int removeVersion(const String& base, const String& name, const String& key) {
    BFCSMap map(base, name);
    PathName file;
    if (findVersion(map, key, file, kMessageVersionNotRemoved) != 0) return -1;
    map.remove(key);
    if (map.save() != 0) {
        errors().add(ERROR, kMessageVersionNotRemoved) << key;
        return -1;
    }
    // The key is gone from the map; a file that cannot be deleted leaves its messages only. A
    // file the map still holds (a damaged map named it for another key too, or named the map
    // itself or a directory) is kept.
    if (!map.holds(file)) removeFile(file);
    return 0;
}
