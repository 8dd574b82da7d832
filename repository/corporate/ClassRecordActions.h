// ClassRecordActions: the action bits of a class record's access rights, as the corporate's
// default class records grant them and the makers of projects and models check them. The
// bits keep to this struct: other files of the repository name their own action constants.
#pragma once

struct ClassRecordActions {
    static constexpr int kChangeRights = 0x1;
    static constexpr int kCreate = 0x2;
    static constexpr int kDestroy = 0x4;
    static constexpr int kRead = 0x8;
    static constexpr int kModify = 0x10;
    static constexpr int kInsert = 0x20;
    static constexpr int kModifyList = 0x40;
    static constexpr int kFreeze = 0x80;
    static constexpr int kUnfreeze = 0x100;
    static constexpr int kStatus = 0x200;
    // What the default records grant: a list's actions, a plain object's and an owned one's.
    static constexpr int kList = kChangeRights | kRead | kModify | kInsert | kModifyList;
    static constexpr int kPlain = kChangeRights | kRead | kModify;
    static constexpr int kOwned = kPlain | kCreate | kDestroy | kStatus;
};
