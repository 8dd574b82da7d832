// The message catalogue is found under the home roots when no directory was chosen for it.
#include "base/Location.h"
#include "base/Message.h"
#include "base/MessageCatalogue.h"
#include "base/QZList.h"
#include "base/ZQ_PathName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// The file's names apart from those of the other files compiled in one unit with it.
namespace catalogue_roots_test {

namespace {

TEST(CatalogueRoots, SecondHomeRootHoldingTheModuleIsUsed) {
    testsupport::TempDir firstRoot;
    testsupport::TempDir secondRoot;
    std::filesystem::create_directories(secondRoot.file("etc/message"));
    secondRoot.write("etc/message/message.77", "5|found under the second root %1\n");

    QZList<Location> roots;
    roots.append(new Location(String(firstRoot.path().c_str())));
    roots.append(new Location(String(secondRoot.path().c_str())));
    ZQ_PathName::setSearchList(roots);

    EXPECT_EQ(messageCatalogueFile(77), String(secondRoot.file("etc/message/message.77").c_str()));
    Message message(ERROR, 77005);
    message << "x";
    EXPECT_EQ(message.text(), String("found under the second root x"));
}

TEST(CatalogueRoots, ChosenDirectoryWinsOverTheRoots) {
    testsupport::TempDir chosen;
    setMessageCatalogueDirectory(String(chosen.path().c_str()));
    EXPECT_EQ(messageCatalogueFile(11), String(chosen.file("message.11").c_str()));
    setMessageCatalogueDirectory(String());
}

}  // namespace

}  // namespace catalogue_roots_test
