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
#pragma once

#include "base/PathName.h"

#include <zlib.h>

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
// Pushes the last error of an open gzip file: the system error when zlib reports one (-1),
// else 11032 (writing non-zero) or 11033 with zlib's error text. Answers zlib's error number.
int reportGzError(gzFile file, int writing);
// The text of a zlib error code: -1 "file error", -2 "stream error", -3 "data error",
// -4 "insufficient memory", -5 "buffer error"; "unknown error" for every other code.
const char* zlibErrorText(int code);
