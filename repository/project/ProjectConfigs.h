// ProjectConfigs: the configurations of a project and their versions (module project):
// listing and finding configurations, creating one in the project's configuration list
// under its name without white space (cut to 80 characters; a name taken is refused with
// 112172), every version of every configuration read from the project's configuration
// version table, finding a version by configuration name and number, creating a working
// version of a configuration of this project (112186 for another project's), or of the named
// configuration, made first when missing, and removing a leaf version through its
// configuration (112209 for a version that is not a leaf). Each operation needs an operable
// project; the changing ones run in a transaction level of their own.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigList.h"
#include "repository/ConfigVersion.h"
#include "templates/ORB_Sequence.h"

class Project_proxy;

class ProjectConfigs {
public:
    // The configurations of project, which outlives the object.
    explicit ProjectConfigs(Project_proxy& project) : project_(project) {}

    // The operations of the same names of Project_proxy (see there).
    ORB_Sequence<Config> configs();
    ORB_Sequence<ConfigVersion> configVersions();
    Config findConfig(const String& name);
    Config createConfig(const String& name);
    ConfigVersion findConfigVersion(const String& name, const VersionNumber& nr);
    ConfigVersion createConfigVersion(const Config& config);
    ConfigVersion createConfigVersion(const String& name);
    int remove(const ConfigVersion& configVersion);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "project";
    static constexpr int kLineConfigLookup = 1241;
    static constexpr int kLineConfigExists = 1244;
    static constexpr int kLineConfigExistsClose = 1245;
    static constexpr int kLineConfigInsert = 1253;
    static constexpr int kLineConfigVersionsRead = 1285;
    static constexpr int kLineConfigVersionLookup = 1331;
    static constexpr int kLineOtherProject = 1361;
    static constexpr int kLineOtherProjectClose = 1362;
    static constexpr int kLineNullConfigClose = 1363;
    static constexpr int kLineNotLeaf = 1388;
    static constexpr int kLineNotLeafClose = 1389;
    static constexpr int kLineNotRemoved = 1396;

    // The list, fetched, of an operable project whose row loads; else null.
    ConfigList operableConfigList();
    // The steps of the operations inside their transaction levels.
    Config createConfigSteps(const String& clean);
    ORB_Sequence<ConfigVersion> selectConfigVersions();
    ConfigVersion createConfigVersionSteps(const String& name);

    Project_proxy& project_;
};
