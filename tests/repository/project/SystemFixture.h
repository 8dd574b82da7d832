// Test support for the systems and their lists: the phase fixture (project 7, its tables from
// "proj_create", among them those of what a system owns and reads) with the program's makers of
// what a phase owns installed, one phase "A", and items of the project (qualified by another item
// when asked).
#pragma once

#include "tests/repository/project/PhaseFixture.h"

#include "repository/files/FileList_proxy.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupList_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/project/PhaseClassMakers.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

#include <string>

namespace systemtest {

using namespace phasetest;

// An item of a project (project 7 unless given) named name, qualified by qualifier (none
// unless given); present and never stored.
class NamedItemD : public Item_proxy {
public:
    NamedItemD(const Project& project, const char* name, const Item& qualifier = Item(), uint32_t tableId = kProjectTable)
        : NamedItemD(OBID::create("Item", kRunImplemId, tableId), project, name, qualifier) {}

private:
    NamedItemD(const OBID& id, const Project& project, const char* name, const Item& qualifier)
        : RepositoryObject_proxy(id, kPresent), Item_proxy(id, project, qualifier, String(name), ItemType("I")) {}
};

class SystemTest : public PhaseTest {
protected:
    void SetUp() override {
        PhaseTest::SetUp();
        // Files and system versions take their project as their level.
        const SecurityLevel projectLevel(static_cast<SecurityLevel_proxy*>(projectProxy));
        for (const char* name : {"File", "FileVersionList", "FileVersion", "SystemVersion"}) {
            const ControlledClass made(new ControlledClass_proxy(String(name), String(name), kAllActions, projectLevel));
            ASSERT_EQ(made.get()->create(), 0) << name << raisedText();
            records.push_back(made);
        }
        client.hold(projectLevel, role("owner"));
        PhaseMakers::install(&systemMakers);
        phase = newPhase("A");
        // The phase keeps its list by identifier: the test holds it.
        systemList = phase.isNull() ? SystemList() : phase.get()->systemList();
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        systems.clear();
        systemList = SystemList();
        phase = Phase();
        PhaseTest::TearDown();
    }

    // A system of the phase named by item, made and entered in the phase's list in a committed
    // transaction; null on failure.
    System systemOf(const Item& item, const char* type = "DFD", int defineItem = 1) {
        System made;
        inTransaction([&] {
            made = phase.get()->createSystem(item, SystemType(type), defineItem);
            return made.isNull() ? -1 : 0;
        });
        if (!made.isNull()) systems.push_back(made);
        return made;
    }
    System systemNamed(const char* name, const char* type = "DFD") {
        return systemOf(Item(new NamedItemD(project, name)), type);
    }

    SystemList_proxy* phaseSystems() { return dynamic_cast<SystemList_proxy*>(systemList.get()); }

    PhaseClassMakers systemMakers;
    Phase phase;
    SystemList systemList;
    std::vector<System> systems;
};

}  // namespace systemtest
