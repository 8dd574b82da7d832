// The copies of the compressed version store: a file into its gzip form (RFC 1952, zlib's
// default level) and a gzip stream back into the bytes it holds, both in blocks of 4096
// bytes and byte for byte (no line-end conversion). An empty file is kept as an empty file
// without a gzip header, and reading an empty file gives no bytes. Every other version file is
// a gzip stream: a non-empty file that is none (its header damaged or gone) is refused as a
// data error, where zlib's gzip reader would copy its plain bytes.
//
// Failures push the system error (SYSERR) or a zlib error (11032 writing, 11033 reading, with
// zlib's text), then 11030 (compressFile) or 11031 (decompressFile) with the source and the
// target path.
//
// One compressor serves every copy of the process: its stream is made once and reset for each
// version, so that a run of many versions does not make and free zlib's state for each.
#pragma once

#include "base/PathName.h"
#include "base/TreeDoor.h"

#include <zlib.h>

#include <string>

// Makes target the gzip form of source. The stream is written to the target's name with
// ".tmp" appended (a leftover removed first, then created exclusively) and renamed over the
// target once zlib has closed it, so a failed copy leaves the target as it was and no
// temporary file behind. The steps below the final 11030 push: removal of the leftover,
// SYSERR, 11027; creation, SYSERR, 11018 or 11021; rename, SYSERR, 11028.
int compressFile(const PathName& source, const PathName& target);
// Makes target the bytes of source's gzip stream. The bytes go to the target's name with
// ".tmp" appended (a leftover removed first, then created exclusively, with the mode of the
// target when it exists) and are renamed over the target once the whole stream was read, so
// a failed copy (a damaged or truncated stream too, a read error 11033) leaves the target as
// it was and no temporary file behind. A non-empty source that is no gzip stream is refused
// before the target is touched: 11033 with "data error", then 11031. A target this process
// may not write is refused (the system error).
int decompressFile(const PathName& source, const PathName& target);
// The bytes of a version file for text, held in memory: the gzip stream that compressFile
// writes for a file of those bytes, byte for byte; none for an empty text. A failure of zlib
// pushes 11032 with its text, then 11030 with source (the file the text stands for in
// messages) and target.
int compressText(const std::string& text, std::string& stored, const PathName& source, const PathName& target);
// Writes stored, the bytes compressText made, as the version file target. A fresh target (a
// file that no map entry names: the file of a new key) is created in place, exclusively and
// never through a symbolic link, after a leftover at its name was removed; a failed write
// removes it again. Any other target is replaced as compressFile replaces it, through the
// temporary file and a rename, so that a failure leaves it as it was. The messages of
// compressFile, with source standing for the text.
int writeVersionFile(const std::string& stored, const PathName& target, const PathName& source, bool fresh);
// The same with target in folder, a folder reached (base/TreeDoor.h): the file is made and
// renamed through it, and a link at a fresh target's name is refused when its guard refuses
// links.
int writeVersionFile(const TreeFolder& folder, const std::string& stored, const PathName& target,
                     const PathName& source, bool fresh);
// The bytes of source's gzip stream, into text, with decompressFile's checks and messages;
// target names the file the bytes stand for in them. text holds nothing after a failure.
int decompressText(const PathName& source, const PathName& target, std::string& text);
// Pushes the last error of an open gzip file: the system error when zlib reports one (-1),
// else 11032 (writing non-zero) or 11033 with zlib's error text. Answers zlib's error number.
int reportGzError(gzFile file, int writing);
// The text of a zlib error code: -1 "file error", -2 "stream error", -3 "data error",
// -4 "insufficient memory", -5 "buffer error"; "unknown error" for every other code.
const char* zlibErrorText(int code);
