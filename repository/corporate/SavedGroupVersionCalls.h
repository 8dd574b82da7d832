// SavedGroupVersionCalls: what a corporate group version asks of the saved-group version it
// was published from beside that version's ORB interface: to forget the corporate group
// version when it is destroyed. The saved-group version class implements it.
#pragma once

class SavedGroupVersionCalls {
public:
    virtual ~SavedGroupVersionCalls() = default;
    // -1 when the version has no corporate group version; otherwise the link is cleared and
    // the row stored: 0 or -1.
    virtual int clearCorporateGroupVersion() = 0;
};
