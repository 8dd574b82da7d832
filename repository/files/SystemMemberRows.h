// SystemMemberRows: what the file list and the group list of a system (repository/files/
// FileList_proxy.h, repository/files/GroupList_proxy.h) share about their members' rows: the
// condition naming the system, and the length a member's name is stored with.
#pragma once

// The condition of the members' rows of one system.
constexpr char kSystemMemberCondition[] = "c_system = ";
// Names are stored without white space and cut to this length.
constexpr int kMemberNameLength = 80;
