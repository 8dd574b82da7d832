// FileVersionCalls: what a corporate group version asks of the file versions it offers beside
// their ORB interface: to mark them as part of a published corporate group and to take the
// mark back. The file version class implements it.
#pragma once

class FileVersionCalls {
public:
    virtual ~FileVersionCalls() = default;
    // Sets the version's "c_incorporate" mark (0 at once when it is set already), freezing a
    // working version and activating a deactivated one on the way, then logs the change and
    // stores the row: 0 or -1.
    virtual int incorporate() = 0;
    // Clears the mark, logs the change and stores the row: 0, or -1 also when the mark is not
    // set.
    virtual int unincorporate() = 0;
};
