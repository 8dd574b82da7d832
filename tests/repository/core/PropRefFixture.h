// Test support for the property references, their lists and stores: a property reference
// class of the tests' own standing for both kinds (Ref, over the property reference base,
// stored in "fipropref3" or "itpropref3" as made), doubles of a project (table id kTableId), a
// system at the fixture's level and a system version of them, and a fixture over the access
// fixture with the reference, list and store tables made and Ref's class record; and the names
// of a sequence of property values.
#pragma once

#include "AccessFixture.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "orb/ORB_admin.h"
#include "repository/project/Project_proxy.h"
#include "tests/repository/core/RowFixture.h"

#include "database/LongValue.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "repository/project/System_proxy.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/PropertyReference_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "tests/support/DescribedRow.h"
#include "repository/core/PropertyReferenceStore_proxy.h"

#include <string>
#include <vector>

namespace coretest {

// A project that is the table owner of its table id (kTableId unless given), which its
// identifier carries too.
class ProjectDouble : public Project_proxy {
public:
    explicit ProjectDouble(int tableId = static_cast<int>(kTableId))
        : ORB_proxy(OBID::create("Project", kRunImplemId, static_cast<uint32_t>(tableId)), kPresent),
          Project_proxy(OBID::create("Project", kRunImplemId, static_cast<uint32_t>(tableId))) {
        setTableId(tableId);
    }
    const std::type_info& typeId() const override { return typeid(ProjectDouble); }
    int createControlledClasses() override { return -1; }
};

// A system of a type ("system" unless a test sets another) at a level, named by an item, with
// the table owner and the project a test gives it (none unless set).
class SystemDouble : public System_proxy {
public:
    explicit SystemDouble(const SecurityLevel& level)
        : ORB_proxy(OBID::create("System", kRunImplemId, kTableId), kPresent), level_(level) {}
    // The system's hand-written bases (versionable, custom level) each name their type.
    const std::type_info& typeId() const override { return typeid(SystemDouble); }
    String tableName() override { return String("system3"); }
    TableOwner* tableOwner() override { return tables; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    SecurityLevel securityLevel() override { return level_; }
    String fullName() override { return String("System"); }
    SystemType type() override { return systemType; }
    Project project() override { return inProject; }

    SystemType systemType = SystemType("system");
    TableOwner* tables = nullptr;
    Project inProject;

private:
    SecurityLevel level_;
};

// A system version of a project, a system and a corporate, at the fixture's level.
class SystemVersionDouble : public TestSystemVersion {
public:
    SystemVersionDouble(const Project& project, const System& system, const Corporate& corp, const SecurityLevel& level)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kTableId), kPresent),
          project_(project), system_(system), corp_(corp), level_(level) {}
    String tableName() override { return String("systemv3"); }
    TableOwner* tableOwner() override { return project_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("System version"); }
    Project project() override { return project_; }
    System system() override { return system_; }
    Corporate corporate() override { return corp_; }
    SecurityLevel securityLevel() override { return level_; }

private:
    Project project_;
    System system_;
    Corporate corp_;
    SecurityLevel level_;
};

inline const ORB_MethodEntry kRefMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kRefInfo = {"Ref", "Ref", 1, kRefMethods, {0, 0, 0}};

// A property reference stored in the table of one kind ("fipropref" or "itpropref") of the
// project; what it refers to is the test's.
class Ref_proxy : public PropertyReference_proxy {
public:
    explicit Ref_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), PropertyReference_proxy(id, kNotFetched) {}
    Ref_proxy(const String& name, const String& type, const SystemVersion& version, const TableOwner& owner,
              const char* kind = "fipropref")
        : RepositoryObject_proxy(kRefInfo, owner), PropertyReference_proxy(name, type, version, kRefInfo, owner),
          kind_(kind) {}

    const std::type_info& typeId() const override { return typeid(Ref_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Ref_proxy)) return this;
        return PropertyReference_proxy::castTo(type);
    }
    void describeRow(DatabaseObject& row) override { PropertyReference_proxy::describeColumns(row); }
    String tableName() override { return String(kind_.c_str()) + "3"; }
    TableOwner* tableOwner() override { return &owner_; }
    String fullName() override { return String("Ref ") + name(); }
    PropertyObject referredObject(const ConfigVersion&) override { return referred; }
    ORB_Sequence<PropertyValue> referredProperties(const ConfigVersion&) override {
        return selectProperties(referred);
    }

    PropertyObject referred;

    // The reference of a fetched row of either kind, as the kinds' from-row operations give it.
    static PropertyReference fromRow(const DatabaseObject& row) {
        auto* proxy = ORB_typedProxy<Ref_proxy>(kRefInfo, rowIdentifier(row));
        if (proxy == nullptr) return PropertyReference();
        if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
            proxy->readRow(row);
            proxy->touchCache();
        }
        return PropertyReference(static_cast<PropertyReference_proxy*>(proxy));
    }

private:
    std::string kind_ = "fipropref";
    TableOwner owner_{static_cast<int>(kTableId)};
};

inline ORB_proxy* makeRef(const OBID& id) { return new Ref_proxy(id); }
inline const ORB_ClassRegistration kRefRegistration[] = {{&kRefInfo, &typeid(Ref_proxy), &makeRef}};

inline Ref_proxy* refOf(const PropertyReference& ref) { return dynamic_cast<Ref_proxy*>(ref.get()); }

// The names of property values, in order.
inline std::vector<std::string> namesOf(const ORB_Sequence<PropertyValue>& values) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < values.length; ++i) all.push_back(values[i].get()->propertyName().chars());
    return all;
}

// The access fixture with Ref registered and recorded at the level (every action), the two
// kinds' tables, "proprefl3", "proprefst3" and "propitr3", Ref installed as both kinds of
// the lists, and a project, a system and a system version of them.
class PropRefTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        ORB_registerTable(kRefRegistration, 1);
        ORB_admin::instance()->fillRegistry();
        for (const char* kind : {"fipropref3", "itpropref3"}) {
            run(testsupport::DescribedRow::createTable(kind, &PropertyReference_proxy::describeColumns));
        }
        run(testsupport::DescribedRow::createTable("proprefl3", &PropertyReferenceList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("proprefst3", &PropertyReferenceStore_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("propitr3", &PropertyItemRef_proxy::describeColumns));
        refRecord = makeRecord("Ref", kAllActions);
        listRecord = makeRecord("PropertyReferenceList", kAllActions);
        const PropertyReferenceList_proxy::MemberKind kind{&PropertyReference_proxy::describeColumns, &Ref_proxy::fromRow};
        PropertyReferenceList_proxy::setMemberKinds(kind, kind);
        project = Project(new ProjectDouble());
        system = System(new SystemDouble(level));
        version = SystemVersion(new SystemVersionDouble(project, system, corp, level));
    }
    void TearDown() override {
        PropertyReferenceList_proxy::setMemberKinds({}, {});
        version = SystemVersion();
        system = System();
        project = Project();
        refRecord = ControlledClass();
        listRecord = ControlledClass();
        AccessTest::TearDown();
    }

    // A new reference of the system version, not yet stored.
    PropertyReference newRef(const std::string& name, const char* type = "t", const char* kind = "fipropref") {
        return PropertyReference(
            new Ref_proxy(String(name.c_str()), String(type), version, TableOwner(static_cast<int>(kTableId)), kind));
    }

    // A new reference created (stored) by the owner.
    PropertyReference storedRef(const std::string& name, const char* type = "t", const char* kind = "fipropref") {
        const PropertyReference made = newRef(name, type, kind);
        client.hold(level, role("owner"));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        client.clear();
        return made;
    }

    // A "propval3" row of object written directly.
    void insertValue(const OBID& object, const char* name, const char* value) {
        DatabaseObject row;
        row.add("c_id", OBID::create("PropertyValue", kRunImplemId, kTableId));
        row.add("c_diagram", OBID::nil());
        row.add("c_object", object);
        row.add("c_name", name);
        row.add("c_value", LongText(value));
        theDatabase().newInsert();
        theDatabase().insertInto("propval3");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    ControlledClass refRecord;
    ControlledClass listRecord;
    Project project;
    System system;
    SystemVersion version;
};

}  // namespace coretest
