// RemovalFlags: the flags of removeFile and removeDirectory (base/FileOps.h) that the sources of
// repository/files pass: a name that is already gone is no failure, and a failure pushes no
// message.
#pragma once

constexpr int kIgnoreMissing = 1;
constexpr int kQuiet = 1;
