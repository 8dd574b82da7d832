// Test support for the conversion application: a fresh error stack and a temporary directory
// standing for a 6.1 repository, the repository classes registered with a fresh ORB so that
// converters find the doubles below by identifier, doubles over the generated neutral doubles
// of a file (its class) and a custom file (its name), and helpers that write an object's 6.1
// edit history (support/HistoryWriter.h) and read what a conversion left in the compressed
// store.
#pragma once

#include "tests/repository/NeutralVersion.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "convert/app/WaitingFiles.h"
#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ProcessImplemId.h"
#include "repository/Registration.h"
#include "repository/core/Controlled_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/FSName.h"
#include "repository/files/VersionStore.h"
#include "tests/repository/files/TestFile.h"
#include "support/HistoryWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>

namespace conversiontest {

using storetest::joined;
using storetest::listing;
using storetest::pathExists;
using storetest::Pushed;
using storetest::pushedSince;
using storetest::str;

const implemId_t kImplemId = makeImplemId(9, 2);
constexpr uint32_t kTableId = 3;

inline OBID newId(const char* className) { return OBID::create(className, kImplemId, kTableId); }
inline std::string nameOf(const OBID& id) { return str(FSName(id)); }

// The row operations the doubles leave alone.
#define CONVERSION_TEST_NOT_STORED(table)                 \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// A file of a given class.
class FileD : public TestFile {
public:
    explicit FileD(int fileClass) : ORB_proxy(newId("File"), kPresent), class_(fileClass) {}
    CONVERSION_TEST_NOT_STORED("file3")
    File::FileClass fileClass() override { return static_cast<File::FileClass>(class_); }

private:
    int class_;
};

// A custom file of a given name.
class CustomFileD : public CustomFile_proxy {
public:
    explicit CustomFileD(std::string name)
        : RepositoryObject_proxy(newId("CustomFile"), kPresent), Versionable_proxy(id()), CustomFile_proxy(id()),
          name_(std::move(name)) {}
    CONVERSION_TEST_NOT_STORED("customf3")
    String name() override { return String(name_.c_str()); }

private:
    std::string name_;
};

// The catalogue texts of the modules the conversion reports in, loaded before any child
// process runs.
inline void preloadCatalogues() {
    Message module11(ERROR, 11027);
    Message module112(ERROR, 112212);
    Message module117(ERROR, 117003);
    Message module195(WARNING, 195025);
}

// What the compressed history of object in historyDir holds under "V" + the version's name,
// retrieved into the file scratch, or "<none>" after the store's messages were taken off the
// stack again.
inline std::string storedContents(const std::string& historyDir, const OBID& object, const OBID& version,
                                  const std::string& scratch) {
    const int mark = ExceptionHandler::instance().count();
    const PathName target(scratch.c_str());
    const String key = String("V") + FSName(version);
    if (retrieveVersion(String(historyDir.c_str()), FSName(object), key, target) != 0) {
        ExceptionHandler::instance().removeFrom(mark);
        return "<none>";
    }
    return testsupport::TempDir::read(scratch);
}

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_admin::instance()->fillRegistry();
        ExceptionHandler::instance().clear();
        preloadCatalogues();
    }
    // The rewrites left waiting (convert/app/WaitingFiles.h) go with the test.
    void TearDown() override {
        waitingFiles().discardAll();
        ORB_admin::destroy();
        ORB_clearClassList();
        ExceptionHandler::instance().clear();
    }

    // The object directory "obj" of the repository and its history directory.
    std::string objectDir() const { return dir.file("obj"); }
    std::string historyDir() const { return objectDir() + "/BACKUP"; }
    std::string inObject(const std::string& name) const { return objectDir() + "/" + name; }

    // The object directory and its history directory, when missing.
    void makeHistoryDir() const {
        ::mkdir(objectDir().c_str(), 0755);
        ::mkdir(historyDir().c_str(), 0755);
    }

    // Writes object's 6.1 edit history into the history directory (made when missing).
    void writeHistory(const OBID& object, const historywriter::EditHistory& history) {
        makeHistoryDir();
        ASSERT_TRUE(history.writeTo(historyDir(), nameOf(object)));
    }
    // The same with the history file's bytes given (a damaged history).
    void writeHistory(const OBID& object, const historywriter::EditHistory& history, const std::string& bytes) {
        makeHistoryDir();
        ASSERT_TRUE(history.writeTo(historyDir(), nameOf(object), bytes));
    }

    // What the compressed history of object holds under "V" + the version's name, or
    // "<none>" after the store's messages were taken off the stack again.
    std::string stored(const OBID& object, const OBID& version) {
        return storedContents(historyDir(), object, version, dir.file("retrieved"));
    }

    testsupport::TempDir dir;
};

}  // namespace conversiontest
