// StoreDirectory: the directory texts that the version readers hand to the file and item
// converters (convert/app/FileConverter.h, convert/app/ItemConverter.h), and their refusal of
// a version whose object has no directory in the file store.
//
// The directory of a version's stored files is that of the object's level or system in the
// file store. A directory text may come from restored rows written on Windows, so '\' is read
// as a separator and the text is written with '/'. Item files lie in the directory's
// subdirectory "items", joined with one separator. An object without a directory (its level
// or system cannot be had, or answers the base's ".", the process's current directory) has no
// stored files to work on: the reader refuses the version rather than work in the current
// directory.
#pragma once

#include "base/String.h"

class FSDir;
class OBID;
class System;

// The directory's text, '\' written as '/'; the empty text when the directory is the
// current directory ".", which no object of the file store has.
String storeDirectoryText(const FSDir& directory);

// The text of system's directory (storeDirectoryText); empty when the system is null or
// cannot be fetched (its directory is then ".").
String systemDirectoryText(const System& system);

// The text joined with "items": a '/' between, none when the text already ends in '/' or '\';
// '\' written as '/'.
String itemsDirectoryText(const String& directory);

// ERROR 195026 with the version's identifier text, the version whose stored files cannot be
// converted without a directory: -1.
int refusedWithoutDirectory(const OBID& version);
