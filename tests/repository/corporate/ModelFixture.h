// Test support for the models and their list: a corporate double that is its own security
// level (with the class records "Model" and "ModelList"), answers its users, its model list
// and a repository directory on disk; a home root of the test's own holding the SQL templates
// "model_create" and "model_destroy"; and a fixture over the access fixture with the corporate
// tables "model0", "modell0", "controlc0", "roleright0" and "propval0", the corporate's stored
// model list, the client holding its own role at the corporate, and the stand-in server
// (tests/support/ServicesProcess.h) as this process's lock manager. A test may first start a
// child process that holds a lock on an open token chosen beforehand.
#pragma once

#include "tests/repository/core/AccessFixture.h"
#include "StandInOrb.h"
#include "TemplateRoot.h"

#include "base/ZQ_PathName.h"
#include "orb/ORB_open.h"
#include "orb/Principal.h"
#include "repository/core/Transaction.h"
#include "repository/corporate/ModelList_proxy.h"
#include "repository/corporate/Model_proxy.h"
#include "services/LockCallBack.h"
#include "services/LockManager.h"
#include "services/LockManager_proxy.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "tests/support/DescribedRow.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace corporatetest {

using namespace coretest;

// The actions of the class record "Model" as the conversion makes it, and of "ModelList".
constexpr int kModelActions = 0x21f;
constexpr int kListActions = 0x7f;
// How long a child is waited for.
constexpr int kChildPatienceMs = 10000;
// The host a child names in its lock.
constexpr char kChildHost[] = "localhost";

// A corporate that is its own security level, with its class records, users, model list and
// repository directory as the test sets them.
class ModelCorporate : public CorporateDouble {
public:
    ModelCorporate() : ORB_proxy(OBID::create("Corporate", kRunImplemId, 0), kPresent) {}

    FSDir repositoryDirectory() override { return FSDir(String(repository.c_str())); }
    String name() override { return String("Repo"); }
    String databaseName() override { return String(kDatabaseName); }
    SecurityLevel securityLevel() override { return SecurityLevel(this); }
    Corporate corporate() override { return Corporate(this); }
    ControlledClass findControlledClass(const RepositoryId& classId) override {
        const auto found = records.find(classId.chars());
        return found == records.end() ? ControlledClass() : found->second;
    }
    User findUser(const String& name) override {
        const auto found = users_.find(name.chars());
        return found == users_.end() ? User() : found->second;
    }
    ModelList modelList() override { return list; }
    Model findModel(const String& name, const String& type) override {
        return list.isNull() ? Model() : list.get()->find(name, type);
    }
    String fullName() override { return String("Corporate Repo"); }
    String tableName() override { return String("corporate0"); }

    void addUser(const User& user) { users_[user.get()->userName().chars()] = user; }

    std::string repository;
    std::map<std::string, ControlledClass> records;
    ModelList list;

private:
    std::map<std::string, User> users_;
};

// A forked process with its own ORB on the stand-in, holding one lock until it is told to go.
class LockHolder {
public:
    LockHolder() = default;
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { release(); }

    // Forks the child, which locks token with type for user and tells the lock's id: true
    // once a granted id arrived. Call it before this process opens its ORB.
    bool start(const std::string& portArgument, const OBID& token, LockType type, const std::string& user) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return false;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            hold(portArgument, token, type, user, up[1], down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild_ = down[1];
        LockId lock = 0;
        const bool told = readable(up[0]) && ::read(up[0], &lock, sizeof lock) == sizeof lock;
        ::close(up[0]);
        return told && lock != 0;
    }
    // Lets the child go and reaps it.
    void release() {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    static bool readable(int fd) {
        pollfd ready{fd, POLLIN, 0};
        return ::poll(&ready, 1, kChildPatienceMs) == 1;
    }
    [[noreturn]] static void hold(const std::string& portArgument, const OBID& token, LockType type,
                                  const std::string& user, int toParent, int fromParent) {
        services_setUp();
        std::string program = "model_child", port = portArgument, timeout = kOrbTimeout;
        char* argv[] = {program.data(), port.data(), timeout.data(), nullptr};
        int argc = 3;
        if (ORB_open(argc, argv) != 0) _exit(2);
        const LockId lock = LockManager::instance()->lock(token, type, static_cast<int>(::getpid()), kChildHost,
                                                          user.c_str(), "held by the child");
        if (::write(toParent, &lock, sizeof lock) != sizeof lock) _exit(3);
        char byte = 0;
        if (readable(fromParent)) static_cast<void>(::read(fromParent, &byte, 1));
        _exit(0);
    }

    pid_t child_ = -1;
    int toChild_ = -1;
};

// The access fixture with the model tables, the corporate "Repo" (its current user named as
// this process's principal, so that its reservations are this process's), its stored model
// list, the two class records, the templates (both empty: the installation defines no model
// tables), a repository directory "repo" in the temporary directory and the stand-in as lock
// manager.
class ModelTest : public AccessTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(services.start()) << services.errors();
        beforeOrb();
        AccessTest::SetUp();
        run(testsupport::DescribedRow::createTable("model0", &Model_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("modell0", &ModelList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("controlc0", &ControlledClass_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("roleright0", &RoleRight_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("propval0", &PropertyValue_proxy::describeColumns));
        mcorpProxy = new ModelCorporate();
        mcorp = Corporate(mcorpProxy);
        mcorpProxy->roleNames = corpProxy->roleNames;
        mcorpProxy->repository = dir.file("repo");
        ASSERT_EQ(mkdir(mcorpProxy->repository.c_str(), 0755), 0);
        mcorpProxy->user = User(new UserDouble(selfUser(), role("owner")));
        mcorpProxy->addUser(mcorpProxy->user);
        corpLevel = SecurityLevel(mcorpProxy);
        client.hold(corpLevel, role("owner"));
        mcorpProxy->records["Model"] = corporateRecord("Model", kModelActions);
        mcorpProxy->records["ModelList"] = corporateRecord("ModelList", kListActions);
        mcorpProxy->list = ModelList(new ModelList_proxy(mcorp));
        ASSERT_EQ(mcorpProxy->list.get()->create(), 0) << raisedText();
        templates.install();
        templates.write("model_create", "# none\n");
        templates.write("model_destroy", "# none\n");
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
        openOrb();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        holder.release();
        if (mcorpProxy != nullptr) {
            mcorpProxy->list = ModelList();
            mcorpProxy->records.clear();
            mcorpProxy->user = User();
        }
        corpLevel = SecurityLevel();
        mcorp = Corporate();
        LockCallBack::uninstall();
        LockManager::releaseInstance();
        AccessTest::TearDown();
        closeStandInOrb();
        ExceptionHandler::instance().clear();
        if (services.running()) {
            EXPECT_EQ(services.stop(), 0) << services.errors();
        }
    }

    // What a test does before this process's ORB opens (a child holding a lock).
    virtual void beforeOrb() {}

    void openOrb() {
        ASSERT_EQ(openStandInOrb(services, "model_test"), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }

    // This process's user name, as its lock requests carry it.
    static const char* selfUser() { return Principal::self()->user().chars(); }

    // A stored class record of classId at the corporate.
    ControlledClass corporateRecord(const char* classId, int actions) {
        const ControlledClass made(new ControlledClass_proxy(String(classId), String(classId), actions, corpLevel));
        EXPECT_EQ(made->create(), 0) << raisedText();
        return made;
    }

    // A new model of table id tableId created and entered in the list as the corporate does:
    // a null handle when either step fails.
    Model newModel(const char* name, const char* type, long tableId = 7) {
        Model_proxy* proxy = new Model_proxy(mcorp, tableId, String(name), String(type));
        const Model model(proxy);
        if (proxy->create() != 0) return Model();
        if (mcorpProxy->list.get()->insert(model) != 0) return Model();
        return model;
    }

    // A model row written directly, as another source stores it, and its identifier.
    OBID insertModelRow(const char* name, const char* type, long tableId, const OBID& token,
                        const char* directory = "model007", int reserved = 0, const char* reserveUser = "") {
        const OBID id = OBID::create("Model", kRunImplemId, 0);
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_hasacl", 0);
        row.add("c_corporate", mcorpProxy->id());
        row.add("c_tableid", tableId);
        row.add("c_opentoken", token);
        row.add("c_name", name);
        row.add("c_type", type);
        row.add("c_creator", "maker");
        row.add("c_createtime", Date(1000));
        row.add("c_reserved", static_cast<short>(reserved));
        row.add("c_reserveuser", reserveUser);
        row.add("c_reservecomments", "");
        row.add("c_reservetime", Date(0));
        row.add("c_directory", directory);
        theDatabase().newInsert();
        theDatabase().insertInto("model0");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    // A right of the role on object as a "roleright0" row.
    void insertCorporateRight(const OBID& object, const char* roleName, int allowed, int prohibited) {
        DatabaseObject row;
        row.add("c_id", OBID::create("RoleRight", kRunImplemId, 0));
        row.add("c_object", object);
        row.add("c_role", role(roleName).get()->id());
        row.add("c_type", 1);
        row.add("c_allowed", allowed);
        row.add("c_prohibited", prohibited);
        theDatabase().newInsert();
        theDatabase().insertInto("roleright0");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // Whether the error stack holds number.
    static bool raisedNumber(int number) { return ExceptionHandler::instance().contains(number); }

    testsupport::ServicesProcess services;
    TemplateRoot templates;
    LockHolder holder;
    ModelCorporate* mcorpProxy = nullptr;
    Corporate mcorp;
    SecurityLevel corpLevel;
};

}  // namespace corporatetest
