// TestFile: a file for the tests of the classes around it, over the program's File_proxy,
// which answers everything itself. Tests derive from it and override what they look at;
// useTestFiles makes it the factory of "File", so that identifiers of files give test files.
#pragma once

#include "repository/files/File_proxy.h"

#include "orb/ORB_admin.h"

#include <typeinfo>

class TestFile : public File_proxy {
public:
    // A file not yet fetched: what the factory makes.
    explicit TestFile(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    // A new file of system, present and not yet stored.
    TestFile(const System& system, const Item& item, const FileType& type, int initialScope, File::FileClass fileClass)
        : File_proxy(system, item, type, initialScope, fileClass) {}

    const std::type_info& typeId() const override { return typeid(*this); }

protected:
    TestFile() = default;
};

inline ORB_proxy* makeTestFile(const OBID& id) {
    return new TestFile(id);
}

// Makes TestFile the factory of "File" in the ORB as it is now (a fresh ORB has the
// program's again), and answers the factory it replaced.
inline ORB_Factory useTestFiles() {
    return ORB_admin::instance()->setFactory(File_classInfo, &makeTestFile);
}
