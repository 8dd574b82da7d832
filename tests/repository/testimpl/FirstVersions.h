// The first versions that several image tests pack: their version and file-version fields as
// the golden images were encoded from.
#pragma once

#include "tests/generated/ClassWorld.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "repository/testimpl/FileVersion_proxy.h"

namespace repositorytest {

// Version "1.1" named "first" of object: status 1, comments "init", created at 100 by ann,
// updated at 200 by bob, merge-link list 53.
inline void fillFirstVersion(Version_proxy* v, const char* fullName, const Versionable& object) {
    v->fullNameValue = fullName;
    v->versionNumberValue = VersionNumber("1.1");
    v->versionNameValue = "first";
    v->statusValue = 1;
    v->commentsValue = "init";
    v->createTimeValue = Date(100);
    v->updateTimeValue = Date(200);
    v->creatorValue = "ann";
    v->updatorValue = "bob";
    v->objectValue = object;
    v->mergeLinkListValue = MergeLinkList(classtest::idOf("MergeLinkList", 53));
}

// The first version of File 4, incorporated, in Project 23, System 22, Config 30 and Phase 31.
inline void fillFirstFileVersion(FileVersion_proxy* v, const char* fullName) {
    fillFirstVersion(v, fullName, Versionable(classtest::idOf("File", 4)));
    v->incorporationValue = 1;
    v->projectValue = Project(classtest::idOf("Project", 23));
    v->systemValue = System(classtest::idOf("System", 22));
    v->fileValue = File(classtest::idOf("File", 4));
    v->configValue = Config(classtest::idOf("Config", 30));
    v->phaseValue = Phase(classtest::idOf("Phase", 31));
}

}  // namespace repositorytest
