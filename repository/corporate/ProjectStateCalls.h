// ProjectStateCalls: what a corporate group version asks of its project beside the project's
// ORB interface: whether the project is on line. The project class implements it.
#pragma once

class ProjectStateCalls {
public:
    virtual ~ProjectStateCalls() = default;
    // 1 when the project's row loads and its status word does not hold the off-line value 2,
    // else 0.
    virtual int isOnline() = 0;
};
