// SavedGroupCalls: what a corporate group asks of the saved group it was made from beside the
// saved group's ORB interface: to forget the group when the group is destroyed. The saved
// group class implements it.
#pragma once

class SavedGroupCalls {
public:
    virtual ~SavedGroupCalls() = default;
    // After the modify check, the saved group's link to its corporate group is cleared and its
    // row stored, inside a repository transaction level: 0 or -1.
    virtual int clearCorporateGroup() = 0;
};
