// VersionsVersionNumberList: the version numbers of a sequence of versions, copied in the
// sequence's order, which Version_proxy::newVersionNumber (VersionNumber::nextFree) checks a
// new version's number against. One constructor per version class. The list owns the copies:
// clearing or destroying it deletes them, so it is not copied.
#pragma once

#include "base/SList.h"
#include "base/VersionNumber.h"
#include "repository/ConfigVersion.h"
#include "repository/CustomFileVersion.h"
#include "repository/FileVersion.h"
#include "repository/GroupVersion.h"
#include "repository/PhaseVersion.h"
#include "repository/SystemVersion.h"
#include "templates/ORB_Sequence.h"

class VersionsVersionNumberList : public SList<VersionNumber> {
public:
    // No numbers.
    VersionsVersionNumberList() = default;
    // The number of every version of the sequence (each fetched when not yet fetched); null
    // handles are left out.
    explicit VersionsVersionNumberList(const ORB_Sequence<ConfigVersion>& versions);
    explicit VersionsVersionNumberList(const ORB_Sequence<PhaseVersion>& versions);
    explicit VersionsVersionNumberList(const ORB_Sequence<SystemVersion>& versions);
    explicit VersionsVersionNumberList(const ORB_Sequence<FileVersion>& versions);
    explicit VersionsVersionNumberList(const ORB_Sequence<CustomFileVersion>& versions);
    explicit VersionsVersionNumberList(const ORB_Sequence<GroupVersion>& versions);
    VersionsVersionNumberList(const VersionsVersionNumberList&) = delete;
    VersionsVersionNumberList& operator=(const VersionsVersionNumberList&) = delete;
    // Deletes the numbers.
    ~VersionsVersionNumberList();

    // Deletes the numbers; the list is empty.
    void clear() { clearAndDestroy(); }

private:
    template <class V>
    void copyNumbers(const ORB_Sequence<V>& versions);
};
