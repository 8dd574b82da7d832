// The files, file lists, file selectors, file property references, file versions, their lists,
// external file versions, external links and their lists as the program builds them: each
// registered with its number of rows, every row dispatched under its text (the external file
// version's repeated base rows and its remote file part among them), each made by its
// factory, not yet fetched.
#include "RepositoryWorld.h"

#include "repository/ExternalFileVersion.h"
#include "repository/files/ExternalFileVersion_proxy.h"
#include "repository/File.h"
#include "repository/FileList.h"
#include "repository/FilePropertyReference.h"
#include "repository/FileSelector.h"
#include "repository/FileVersion.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/FileList_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/FileSelector_proxy.h"
#include "tests/support/DynamicType.h"

#include <type_traits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_classes_test {

namespace {

using namespace repositorytest;

using FileClassesTest = RepositoryTest;

// Each case gives a class, its number of rows, the index of one row and the text expected there.
// ExternalFileVersion appears twice to pin two neighbouring rows, 3 and 4.
TEST_F(FileClassesTest, EachClassDispatchesEveryRowUnderItsText) {
    const RowsCase cases[] = {
        {"File", 7, 2, "qualifiedName(char separator)"},
        {"FileList", 3, 2, "find(Item const & item, FileType const & type)"},
        {"FileSelector", 3, 2, "process(WorkItem const & workItem, SystemVersion const & systemVersion)"},
        {"FilePropertyReference", 4, 2,
         "status(FilePropertyReference::FilePropRefStatus newStatus, ConfigVersion const & ctx)"},
        {"FileVersion", 6, 5, "initialScope()"},
        {"FileVersionList", 2, 1, "find(Config const & config, VersionNumber const & nr)"},
        {"ExternalFileVersion", 5, 3, "destroy()"},
        {"ExternalFileVersion", 5, 4, "copy(FileVersion const & other)"},
        {"ExternalLink", 3, 1, "path(PathName const & newPath)"},
        {"ExternalLinkList", 2, 1, "find(String const & name, String const & type)"},
    };
    for (const RowsCase& c : cases) expectEveryRowDispatched(c);
}

TEST_F(FileClassesTest, TheExternalFileVersionOfTheProgramDerivesFromTheRemoteFileStub) {
    // Checked when the test is compiled, so a broken hierarchy stops the build and does not show
    // as a failed test. The last assertion matters to the factory, which cannot create an object
    // of an abstract class.
    static_assert(std::is_base_of_v<RemoteFile_proxy, ExternalFileVersion_proxy>);
    static_assert(std::is_base_of_v<FileVersion_proxy, ExternalFileVersion_proxy>);
    static_assert(!std::is_abstract_v<ExternalFileVersion_proxy>);
    SUCCEED();
}

TEST_F(FileClassesTest, FilesFileListsAndFileVersionsAreMadeNotYetFetched) {
    const File file(idOf("File", 1));
    const FileList list(idOf("FileList", 2));
    const FileVersion version(idOf("FileVersion", 3));
    const ExternalFileVersion external(idOf("ExternalFileVersion", 4));
    // These are ASSERTs because the checks below dereference the objects behind the handles.
    ASSERT_FALSE(file.isNull());
    ASSERT_FALSE(list.isNull());
    ASSERT_FALSE(version.isNull());
    ASSERT_FALSE(external.isNull());
    // Compares the type of the object actually made, not that of the handle, so a factory that
    // built a mere base class would be noticed.
    EXPECT_EQ(testsupport::dynamicType(*list.get()), typeid(FileList_proxy));
    EXPECT_EQ(testsupport::dynamicType(*external.get()), typeid(ExternalFileVersion_proxy));
    // A handle made from an identifier alone leaves its object in the not fetched state.
    EXPECT_EQ(static_cast<ORB_proxy*>(file.get())->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(static_cast<ORB_proxy*>(list.get())->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(static_cast<ORB_proxy*>(version.get())->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(static_cast<ORB_proxy*>(external.get())->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(FileClassesTest, TheExternalClassesAloneMakeExternalFileVersions) {
    for (int fileClass = 0; fileClass <= File_proxy::kExternalBinary; ++fileClass) {
        // The maker is read by replacing it: setVersionMaker returns the previous one and leaves
        // null in the slot. Until it is put back below, this file class has no maker.
        const File_proxy::VersionMaker maker = File_proxy::setVersionMaker(fileClass, nullptr);
        const bool external = fileClass == File_proxy::kExternalText || fileClass == File_proxy::kExternalBinary;
        // Checks both directions: the two external classes must have this maker, and every other
        // class from 0 up must have a different one or none. It has to stay an EXPECT, since a
        // failing ASSERT would leave the test before the maker is restored and so affect later
        // tests.
        EXPECT_EQ(maker == &ExternalFileVersion_proxy::make, external) << fileClass;
        File_proxy::setVersionMaker(fileClass, maker);
    }
}

// Goes the same way as the test of files and lists: a new identifier, a handle that is not null,
// the exact type made, and the not fetched state.
TEST_F(FileClassesTest, TheSelectorsAndThePropertyReferencesAreMadeNotYetFetched) {
    const FileSelector selector(idOf("FileSelector", 2));
    const FilePropertyReference reference(idOf("FilePropertyReference", 5));
    ASSERT_FALSE(selector.isNull());
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(testsupport::dynamicType(*selector.get()), typeid(FileSelector_proxy));
    EXPECT_EQ(testsupport::dynamicType(*reference.get()), typeid(FilePropertyReference_proxy));
    EXPECT_EQ(selector.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(reference.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

}  // namespace

}  // namespace file_classes_test
