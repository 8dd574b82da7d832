// GroupSavedGroupCalls: what a saved group asks of its group beside the group's ORB interface:
// to forget the saved group when the saved group is destroyed. The group class implements it.
#pragma once

class GroupSavedGroupCalls {
public:
    virtual ~GroupSavedGroupCalls() = default;
    // After the group's modify check, its saved group becomes null and its row is stored,
    // inside a repository transaction level: 0 or -1.
    virtual int clearSavedGroup() = 0;
};
