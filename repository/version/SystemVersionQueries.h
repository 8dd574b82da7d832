// SystemVersionQueries: the database questions a system version asks about itself (module
// systemv), over the tables of its project (the table id its identifier carries): the phase
// versions holding it ("phsyslink" joined with "phasev"), the configuration versions holding
// those ("cnfphlink", "configv"), the system versions based on it ("systemv") and the
// property item references of the project ("propitr").
//
// The phase versions, their links and the configuration versions are read through the row
// kinds "PhaseVersion", "PhaseSystemLink" and "ConfigVersion" (repository/files/RowKinds.h):
// while a kind is unset its query is not run and fails as a failed statement does.
//
// phaseVersions, phaseVersionLinks, derivedSystemVersions and contextOf each run in a
// transaction level of their own; the others in the caller's. Failures are raised with
// module systemv at the lines of the kLine constants below; each question says which messages
// it raises.
#pragma once

#include "orb/OBID.h"
#include "repository/ConfigVersion.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemVersion.h"
#include "templates/ORB_Sequence.h"

#include <utility>
#include <vector>

class SystemVersion_proxy;

class SystemVersionQueries {
public:
    // The questions of version, which outlives the object.
    explicit SystemVersionQueries(SystemVersion_proxy& version) : version_(version) {}

    // The links of "phsyslink" naming the version, each phase version made known from its
    // row first; the phase versions alone. Fetch order; empty after 112159 with the text of
    // 112034 with the version's identifier.
    ORB_Sequence<PhaseSystemLink> phaseVersionLinks();
    ORB_Sequence<PhaseVersion> phaseVersions();
    // The "systemv" rows whose base is the version, in fetch order; empty after 112159 with
    // the text of 112068 (systemText names the system in it).
    ORB_Sequence<SystemVersion> derivedSystemVersions(const String& systemText);
    // The phase version of the first link, null when none; the first that is not working;
    // the number of links (activeOnly: from phase versions not deactivated). Null or -1
    // after 112127 with the version.
    RepositoryObject firstLinkingVersion();
    RepositoryObject firstNonWorkingLinkingVersion();
    int linkCount(int activeOnly);
    // 0 when a phase version links both the version and other ("phsyslink" twice), else -1
    // after 112127 with the version (also when the query fails).
    int sharePhaseVersion(const OBID& other);
    // The one configuration version holding the version through its phase versions; null
    // when none, after 112211 when more than one, after 112159 with the text of 112034 when
    // the rows cannot be read.
    ConfigVersion contextOf();
    // Every (object, item) pair of the project's "propitr" rows, in fetch order: 0, or -1
    // after 112159 with the table name.
    int propertyItemRows(std::vector<std::pair<OBID, OBID>>& rows);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLinePhaseLinksNotRead = 740;  // 112159: phaseVersionLinks
    static constexpr int kLinePhaseVersionsNotRead = 745;  // 112159: phaseVersions
    static constexpr int kLineDerivedNotRead = 750;  // 112159: derivedSystemVersions
    static constexpr int kLinePropertyItemsNotRead = 840;  // 112159: propertyItemRows
    static constexpr int kLineFirstLinkNotRead = 930;  // 112127: firstLinkingVersion
    static constexpr int kLineFirstNonWorkingNotRead = 935;  // 112127: firstNonWorkingLinkingVersion
    static constexpr int kLineLinkCountNotRead = 940;  // 112127: linkCount
    static constexpr int kLineSeveralContexts = 955;  // 112211: more than one configuration version
    static constexpr int kLineContextNotRead = 960;  // 112159: contextOf
    static constexpr int kLineNoSharedPhaseVersion = 1915;  // 112127: sharePhaseVersion

    // The table of the version's project with that base name.
    String table(const char* base) const;
    // 112159 with the text of 112034 filled with the version's identifier, raised at line.
    void notRead(int line);
    // 112127 naming the version, raised at line.
    void linksNotRead(int line);

    SystemVersion_proxy& version_;
};
