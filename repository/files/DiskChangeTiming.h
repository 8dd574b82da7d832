// DiskChangeTiming: when the file classes of repository/files (the files, their versions and
// the version mover) have a change to the disk made: the value of their "now" arguments that
// leaves it to the commit of the transaction that is running.
#pragma once

// Changes to the disk wait for the commit inside a transaction.
constexpr int kDeferredToCommit = 0;
