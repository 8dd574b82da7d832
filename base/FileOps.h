// File operations: the system's only way to create, copy, rename, remove and inspect files
// and directories.
//
// Every operation answers 0 on success and -1 on failure (unless it says otherwise). A
// failing system call first pushes the system error (SYSERR, errno and its text), then an
// ERROR of module 11 naming the path or paths; the numbers are given with each operation.
//
// Removals take three flags, passed on to every removal they call:
//   ignoreMissing  a path that does not exist is no error;
//   quiet          no failure is reported and the operation answers 0;
//   force          the path is made writable (owner read and write bits) before removal.
// A file or directory whose owner write bit is clear counts as read-only: it is removed
// only with force, whatever the directory holding it allows. Symbolic links are removed
// as links: their targets are never entered, changed or removed.
//
// Directories are created with mode 0755, temporary files exclusively with mode 0600.
#pragma once

#include "base/PathName.h"
#include "base/QZList.h"
#include "base/String.h"

#include <cstddef>

// Creates or truncates the file. Open: SYSERR, 11018 (path); close: SYSERR, 11021 (path).
int createEmptyFile(const PathName& path);
// Sets the file's access and modification times to now. SYSERR, 11034 (path).
int touchFile(const PathName& path);
// Creates a new empty file (mode 0600, opened exclusively) under a new temporary name in the
// system's temporary directory, its name beginning with prefix (none when null), and answers
// its path; on failure the messages of createEmptyFile and the empty PathName().
PathName createTempFile(const char* prefix = nullptr);

// Creates one directory. SYSERR, 11022 (directory).
int makeDirectory(const String& directory);
// Creates the directory and every missing parent ('\' is read as a separator too). When a
// parent is not writable: SYSERR, 11023 (that parent); every failure ends with 11022
// (directory).
int makePath(const String& directory);

// The permission bits (mode & 0777), or -1: status unreadable (after the messages of
// FileStatus), or missing: 11014 (text) / 11013 (path).
int fileMode(const String& path);
int fileMode(const PathName& path);
// Sets the permission bits. SYSERR, 11016 (path).
int setFileMode(const String& path, int mode);
int setFileMode(const PathName& path, int mode);
// Clears the owner's write bit and sets the owner's read bit; messages as fileMode, then
// as setFileMode.
int makeReadOnly(const String& path);
int makeReadOnly(const PathName& path);
// Sets the owner's read and write bits; messages as fileMode, then as setFileMode.
int makeWritable(const String& path);
int makeWritable(const PathName& path);

// Copies the bytes of source to target in blocks of 4096. Source unopenable: SYSERR, 11017
// (source); target unopenable: SYSERR, 11018 (target). A read error: SYSERR, 11019
// (source); a write error: SYSERR, 11020 (target); a failing close of the target: SYSERR,
// 11021 (target); each of these three ends with 11029 (source, target). A failed copy
// leaves the partial target. A target that is the source file itself (by device and inode,
// whatever its name) is refused before anything is written: 11055, 11029 (source, target).
int copyFile(const PathName& source, const PathName& target);
// copyFile to the same name and extension in directory.
int copyToDirectory(const PathName& source, const String& directory);

// Renames or moves. SYSERR, 11028 (from, to).
int renameFile(const PathName& from, const PathName& to);
// Renames or moves. SYSERR, 11025 (from, to).
int renameFile(const String& from, const String& to);

// Deletes a file (or a symbolic link). SYSERR, 11027 (path).
int removeFile(const PathName& path, int ignoreMissing = 0, int quiet = 0, int force = 0);
// Deletes an empty directory. SYSERR, 11024 (directory).
int removeDirectory(const String& directory, int ignoreMissing = 0, int quiet = 0,
                    int force = 0);
// Deletes a directory with everything below it, bottom-up; stops at the first entry that
// fails. Listing: SYSERR, 11026 (directory); status of an entry: SYSERR, 11015 (entry);
// otherwise the messages of removeFile and removeDirectory. A symbolic link (also
// directory itself) is removed as a link.
int removeDirectoryTree(const String& directory, int ignoreMissing = 0, int quiet = 0,
                        int force = 0);

// The whole text of the file; CR LF line ends are read as LF. Open: SYSERR, 11017 (path);
// read: SYSERR, 11019 (path).
int readWholeFile(const PathName& path, String& text);
// Replaces the file's contents by text. Open: SYSERR, 11018 (path); write: SYSERR; close:
// SYSERR, 11021 (path); after a write or close failure also 11020 (path).
int writeWholeFile(const PathName& path, const String& text);
// Writes all size bytes to descriptor, again after an interrupted or partial write: true, or
// false with errno (EIO for a write that took nothing); nothing pushed.
bool writeAllBytes(int descriptor, const char* bytes, std::size_t size);

// 1 when the path exists, 0 when the system says it does not (no such entry, or a part of
// the path is no directory; nothing pushed), -1 on any other failure (SYSERR only).
int isAccessible(const String& path);
// The owner of the file (FileStatus::owner); the empty text when the status cannot be read,
// and after 11013 (path) when the file does not exist.
String fileOwner(const char* path);

// Replaces the texts of list (deleting them) by the names of the directory's entries ("."
// and ".." left out), sorted by byte order when sorted is non-zero. 11026 (directory) after
// the messages of the listing.
int listDirectory(const String& directory, QZList<String>& list, int sorted);

// The path of the dump-on file: the value of ZQ_debug_dumponfile when it names an existing
// file, else the empty text. Leaves the error stack as it was.
String locateDumpOnFile();
// Makes locateDumpOnFile the error stack's dump-on file locator (base/DumpOnException.h).
void installDumpOnFileLocator();

namespace Winsock {
// The text of a Windows Sockets error code (10004 to 11004), or null for any other code.
// Socket errors of this platform are errno values; the table serves codes that arrive in
// data or from peers written on Windows.
const char* systemErrorText(int code);
}  // namespace Winsock
