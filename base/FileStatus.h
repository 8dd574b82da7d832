// FileStatus: what the system knows about one path, read when the object is made: whether
// it exists, its type, size, owner, modification time and permission bits.
//
// A path that does not exist is no error: the status is valid and `exists` is 0. When the
// status of an existing path cannot be read, the system error and ERROR 11015 (the path)
// are pushed and `valid` stays 0.
#pragma once

#include "base/Date.h"
#include "base/String.h"

#include <cstdint>

class PathName;

class FileStatus {
public:
    enum Type : int { Regular = 0, Directory = 1, Other = 2, Unknown = 3 };
    // Whether a symbolic link is followed to its target (stat) or described itself (lstat:
    // a link is of type Other).
    enum class Links { Follow, Describe };

    explicit FileStatus(const char* path, Links links = Links::Follow);
    explicit FileStatus(const String& path, Links links = Links::Follow);
    explicit FileStatus(const PathName& path, Links links = Links::Follow);

    // 1 when the status was determined (also for a path that does not exist).
    int valid = 0;
    int exists = 0;
    // Regular, Directory, Other, or Unknown until read.
    int type = Unknown;
    // The size in bytes of a regular file, else 0.
    std::int64_t size = 0;
    // The owning account's name in lower case; empty when it cannot be determined.
    String owner;
    Date modified;
    // The nine permission bits (mode & 0777).
    int mode = 0;
    int ownerRead = 0;
    int ownerWrite = 0;
    int ownerExecute = 0;
    int groupRead = 0;
    int groupWrite = 0;
    int groupExecute = 0;
    int otherRead = 0;
    int otherWrite = 0;
    int otherExecute = 0;

private:
    void read(const char* path, Links links);
};
