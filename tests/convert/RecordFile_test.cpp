// Tests of the buffered record files: windows, dirty tracking, the line reader, copies, text
// mode and the descriptor registry.
#include "convert/RecordFile.h"

#include "convert/TrackedMemory.h"
#include "tests/convert/FscTestRun.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/StandardInputClosed.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace record_file_test {

namespace {

using fsctest::FscTest;

// Drives RecordFile and HeldFile on real files in a temporary directory, from plain reads and
// writes to failing opens. Bytes written through a RecordFile stay in its window until a flush, a
// close or a move to another window puts them in the file, so many tests look at the file from
// outside to see what has reached it. Descriptors that a RecordFile owns are registered and can be
// closed together by closeAll, while one lent by a HeldFile stays with its holder. Several tests
// therefore check the registry count, the count of memory blocks and the descriptor itself after a
// close or a failure.
constexpr int kWindow = RecordFile::kWindowSize;

// Asks the system rather than the RecordFile, so bytes still waiting in a window are not counted.
// A file that cannot be examined gives -1, which no real size equals.
long fileSize(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

// The alphabet repeats every 26 bytes, which does not divide the window size: byte 8192 is a 'c',
// not an 'a'. A window read from or written to the wrong place therefore shows up as different
// bytes.
std::string patternBytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

class RecordFileTest : public FscTest {
protected:
    // The bytes of the file at path held both ways: whole, and by a descriptor open on it.
    static void holdBothWays(const std::string& path, const std::string& bytes, HeldFile& whole, HeldFile& open) {
        whole.holdBytes(bytes);
        open.holdDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        // A fatal assertion leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_GE(open.descriptor(), 0);
    }
    // The open of held fails with error, and leaves no file open and no window kept.
    static void expectHeldOpenFails(const HeldFile& held, int error) {
        RecordFile file;
        // The count before the open is the measure, not 0, so blocks held for other reasons do not
        // disturb the check.
        const int blocks = cmblockCount();
        EXPECT_EQ(file.openHeld(held), -1);
        EXPECT_EQ(file.error(), error);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(cmblockCount(), blocks) << "a failed open keeps no window";
    }

    testsupport::TempDir dir_;
};

// The window is 8192 bytes, so 20000 bytes fill two windows, 16384 bytes, and leave 20000 - 16384
// = 3616 in the third.
TEST_F(RecordFileTest, Writing20000BytesWritesBackTwoWindowsAndLeaves3616Dirty) {
    std::string path = dir_.file("out");
    std::string bytes = patternBytes(20000);
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 1), 0);
    ASSERT_EQ(file.write(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(file.dirty(), 3616);
    EXPECT_EQ(file.windowStart(), 2L * kWindow);
    EXPECT_EQ(file.offset(), 20000);
    // Before the close the file has just the two full windows; the close adds the rest.
    EXPECT_EQ(fileSize(path), 2L * kWindow);
    ASSERT_EQ(file.close(), 0);
    EXPECT_EQ(testsupport::TempDir::read(path), bytes);
}

TEST_F(RecordFileTest, ReadsLinesAcrossWindowsAndSeeksIntoLaterWindows) {
    std::string text;
    std::vector<long> offsets;
    // The run of x grows from 0 to 96 and starts again, so line lengths vary and window borders
    // fall inside lines instead of at a regular place.
    for (int i = 0; text.size() < 20000; ++i) {
        offsets.push_back(static_cast<long>(text.size()));
        text += "line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
    }
    std::string path = dir_.write("in", text);
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    std::string readBack;
    int length = 0;
    while (const char* line = file.readLine(&length)) {
        // The reported length counts the newline but not the terminating null.
        EXPECT_EQ(static_cast<int>(std::strlen(line)), length);
        readBack += line;
    }
    EXPECT_EQ(readBack, text);
    EXPECT_TRUE(file.atEnd());
    long target = offsets[offsets.size() / 2];
    // A target in the first window would not show that a seek can load a later one.
    ASSERT_GT(target, kWindow);
    ASSERT_EQ(file.seek(target), 0);
    // Windows start at multiples of their size: the division rounds down, so an offset of 9000,
    // for example, lies in the window that starts at 8192.
    EXPECT_EQ(file.windowStart(), target / kWindow * kWindow);
    // The reader had reached the end before the seek, so this line also shows that a seek makes it
    // readable again.
    const char* line = file.readLine(&length);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), text.substr(static_cast<std::size_t>(target), static_cast<std::size_t>(length)));
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, SeekingBackInsideTheWindowDoesNotReadTheFileAgain) {
    std::string path = dir_.write("in", "first\nsecond\n");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    ASSERT_STREQ(file.readLine(nullptr), "first\n");
    // A second descriptor changes the file behind the window's back, so the text read next tells
    // whether it came from the window or from the file.
    int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::pwrite(other, "FIRST", 5, 0), 5);
    ::close(other);
    ASSERT_EQ(file.seek(0), 0);
    EXPECT_STREQ(file.readLine(nullptr), "first\n");
    // Leaving the window and coming back reads the file again.
    ASSERT_EQ(file.seek(3L * kWindow), 0);
    ASSERT_EQ(file.seek(0), 0);
    EXPECT_STREQ(file.readLine(nullptr), "FIRST\n");
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, ALastLineWithoutNewlineGetsOne) {
    std::string path = dir_.write("in", "one\ntwo");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    int length = 0;
    EXPECT_STREQ(file.readLine(&length), "one\n");
    EXPECT_STREQ(file.readLine(&length), "two\n");
    // The added newline is counted: three characters of the file and one more.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(file.readLine(&length), nullptr);
    // A null line means the end as well as a failure; the error number 0 tells that this is the
    // end.
    EXPECT_EQ(file.error(), 0);
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, ALongLineGrowsTheSharedBufferAndComesBackWhole) {
    // The line is 1001 bytes with its newline, yet it fits in one window, so this is about the
    // line buffer and not about crossing windows.
    std::string line = patternBytes(1000) + "\n";
    std::string path = dir_.write("in", line + "short\n");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    int length = 0;
    const char* read = file.readLine(&length);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(length, 1001);
    // The text is compared before the next readLine, which reuses the shared buffer.
    EXPECT_EQ(std::string(read), line);
    EXPECT_STREQ(file.readLine(&length), "short\n");
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, ACopiedLineSurvivesTheNextRead) {
    std::string path = dir_.write("in", "kept\nnext\n");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    // With true as the second argument the line comes in a block of its own. Without it the
    // pointer leads to the shared buffer and its text lasts until the next read.
    char* kept = file.readLine(nullptr, true);
    const char* shared = file.readLine(nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, shared);
    EXPECT_STREQ(kept, "kept\n");
    EXPECT_STREQ(shared, "next\n");
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, ReadPartStopsAtTheLimitAndAddsANewlineAtTheEnd) {
    std::string path = dir_.write("in", "abcdef\ngh");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    char buffer[16];
    // A part ends at the limit or after a newline, whichever comes first. The 7 bytes of the first
    // line come as 4 and then 3, and the next part starts on the next line.
    ASSERT_EQ(file.readPart(buffer, 4), 4);
    // The answer is the number of bytes, and the text is built from that count instead of relying
    // on a terminating null.
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    ASSERT_EQ(file.readPart(buffer, 10), 3);
    EXPECT_EQ(std::string(buffer, 3), "ef\n");
    // The file ends after "gh", so the third byte is the added newline; the call after it answers
    // -1, as nothing is left.
    ASSERT_EQ(file.readPart(buffer, 10), 3);
    EXPECT_EQ(std::string(buffer, 3), "gh\n");
    EXPECT_EQ(file.readPart(buffer, 10), -1);
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, SkipLinesCountsAnUnterminatedLastLineAndFailsPastTheEnd) {
    std::string path = dir_.write("in", "1\n2\n3");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    EXPECT_EQ(file.skipLines(1), 0);
    EXPECT_STREQ(file.readLine(nullptr), "2\n");
    // The last line, "3", has no newline but still counts as one line, so this skip succeeds and
    // the next finds nothing to skip.
    EXPECT_EQ(file.skipLines(1), 0);
    EXPECT_EQ(file.skipLines(1), -1);
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, CopyToCopiesACountOrTheRestAndRefusesStandardOutputAsSource) {
    std::string bytes = patternBytes(20000);
    std::string path = dir_.write("in", bytes);
    RecordFile source;
    RecordFile part;
    RecordFile rest;
    ASSERT_EQ(source.open(path.c_str(), 0), 0);
    ASSERT_EQ(part.open(dir_.file("part").c_str(), 1), 0);
    ASSERT_EQ(rest.open(dir_.file("rest").c_str(), 1), 0);
    ASSERT_EQ(source.seek(100), 0);
    // Bytes 100 to 9099 cross the border at 8192, so this copy takes its bytes from two windows.
    EXPECT_EQ(source.copyTo(&part, 9000), 0);
    // A count of -1 copies from the present offset, 9100, to the end.
    EXPECT_EQ(source.copyTo(&rest, -1), 0);
    EXPECT_EQ(source.copyTo(&rest, 10), 0) << "the end of the source ends a copy with 0";
    EXPECT_EQ(part.close(), 0);
    EXPECT_EQ(rest.close(), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("part")), bytes.substr(100, 9000));
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("rest")), bytes.substr(9100));

    RecordFile standardOutput;
    ASSERT_EQ(standardOutput.open(nullptr, 1), 0);
    // Standard output has no content to read, so as a source it is refused; as a target, below, it
    // is accepted.
    EXPECT_EQ(standardOutput.copyTo(&part, -1), -1);
    ASSERT_EQ(source.seek(0), 0);
    // Byte 26 would start the alphabet again, so exactly one alphabet must come out.
    EXPECT_EQ(source.copyTo(&standardOutput, 26), 0);
    EXPECT_EQ(standardOutput.close(), 0);
    EXPECT_EQ(output(), bytes.substr(0, 26));
    EXPECT_EQ(source.close(), 0);
}

TEST_F(RecordFileTest, AFileWithoutANameWritesToTheProgramsOutput) {
    RecordFile file;
    ASSERT_EQ(file.open(nullptr, 1), 0);
    EXPECT_TRUE(file.isStandardOutput());
    // Text from printf and puts goes through the same window, so it must come out in the order of
    // the calls.
    EXPECT_EQ(file.printf("%s %d\n", "edit", 7), 0);
    EXPECT_EQ(file.puts("done\n"), 0);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(output(), "edit 7\ndone\n");
    EXPECT_EQ(registeredDescriptorCount(), 0);
}

TEST_F(RecordFileTest, PrintfWritesTextsLongerThanAnyFixedBuffer) {
    std::string path = dir_.file("out");
    std::string long_text = patternBytes(5000);
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 1), 0);
    // The result is 5002 bytes, the text and its two brackets, and none of it may be cut off.
    ASSERT_EQ(file.printf("<%s>", long_text.c_str()), 0);
    ASSERT_EQ(file.close(), 0);
    EXPECT_EQ(testsupport::TempDir::read(path), "<" + long_text + ">");
}

TEST_F(RecordFileTest, ClosingAfterAFailedWriteBackAnswersMinusOne) {
    RecordFile file;
    // The device /dev/full can be opened, but each write to it fails with ENOSPC. The ten bytes
    // fit in the window, so write still answers 0 and the failure appears at the close.
    ASSERT_EQ(file.open("/dev/full", 1), 0);
    ASSERT_EQ(file.write("0123456789", 10), 0);
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(file.error(), ENOSPC);
    // A failed write-back does not keep the descriptor: it is closed and taken out of the registry
    // all the same.
    EXPECT_EQ(registeredDescriptorCount(), 0);
}

TEST_F(RecordFileTest, AnEarlierFailureMakesASuccessfulCloseAnswerMinusOne) {
    std::string path = dir_.write("in", "text\n");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    // The write changes only the window, so it succeeds even on a file opened for reading; the
    // flush is the first step to need the descriptor.
    ASSERT_EQ(file.write("X", 1), 0);
    EXPECT_EQ(file.flush(), -1) << "a read-only descriptor cannot be written";
    // The failure of the flush is remembered, so a caller that checks only the close still learns
    // that bytes were lost.
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(testsupport::TempDir::read(path), "text\n");
}

TEST_F(RecordFileTest, InjectedWriteFailuresStopWriteBacks) {
    std::string path = dir_.file("out");
    // The limit counts bytes from now on: the first flush uses all ten, so the four bytes of
    // "more" find no room at the close.
    RecordFile::failWritesAfter(10);
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 1), 0);
    ASSERT_EQ(file.write("0123456789", 10), 0);
    EXPECT_EQ(file.flush(), 0);
    ASSERT_EQ(file.write("more", 4), 0);
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(file.error(), ENOSPC);
    // The limit belongs to the class and not to one object, so it has to be lifted again; -1 means
    // no limit.
    RecordFile::failWritesAfter(-1);
    EXPECT_EQ(testsupport::TempDir::read(path), "0123456789");
}

TEST_F(RecordFileTest, RewritingInsideAWriteOnlyFileKeepsTheBytesBeforeIt) {
    std::string path = dir_.file("out");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 1), 0);
    std::string bytes(100, 'a');
    ASSERT_EQ(file.write(bytes.data(), bytes.size()), 0);
    // The offset ends at 52 while 100 bytes have been written. The close must keep the 48 bytes
    // behind the offset as well as the 50 before it.
    ASSERT_EQ(file.seek(50), 0);
    ASSERT_EQ(file.write("XY", 2), 0);
    ASSERT_EQ(file.close(), 0);
    EXPECT_EQ(testsupport::TempDir::read(path), std::string(50, 'a') + "XY" + std::string(48, 'a'));
}

TEST_F(RecordFileTest, ReadAndWriteModeRewritesInPlace) {
    std::string bytes = patternBytes(20000);
    std::string path = dir_.write("history", bytes);
    RecordFile file;
    // Mode 2 opens an existing file for both reading and writing and keeps its content.
    ASSERT_EQ(file.open(path.c_str(), 2), 0);
    ASSERT_EQ(file.seek(12000), 0);
    ASSERT_EQ(file.write("middle", 6), 0);
    // Offset 12000 lies in the second window, so going back to 0 leaves that window while it is
    // dirty; "middle" must be written back first.
    ASSERT_EQ(file.seek(0), 0);
    ASSERT_EQ(file.write("H", 1), 0);
    char buffer[4];
    // Reading goes on from the offset the write left, 1, so the three bytes are "bcd" and not the
    // start of the file.
    ASSERT_EQ(file.readPart(buffer, 3), 3);
    ASSERT_EQ(file.close(), 0);
    std::string expected = bytes;
    expected.replace(12000, 6, "middle");
    expected[0] = 'H';
    EXPECT_EQ(std::string(buffer, 3), bytes.substr(1, 3));
    EXPECT_EQ(testsupport::TempDir::read(path), expected);
}

TEST_F(RecordFileTest, TextModeReadsCrLfAsLfAcrossWindowsAndKeepsFileOffsets) {
    // The first line's CR is the first window's last byte, its LF the next window's first.
    std::string first(static_cast<std::size_t>(kWindow - 1), 'x');
    std::string bytes = first + "\r\n" + "y\r\n" + "lone\rcr\r\n" + "end";
    // These two checks keep the case honest: should the text above change, the CR and LF must
    // still lie on either side of the window border.
    ASSERT_EQ(bytes[kWindow - 1], '\r');
    ASSERT_EQ(bytes[kWindow], '\n');
    std::string path = dir_.write("old", bytes);
    RecordFile file;
    ASSERT_EQ(file.openText(path.c_str(), 0), 0);
    int length = 0;
    const char* line = file.readLine(&length);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), first + "\n");
    // The line has 8191 x and a newline, 8192 in all, while the file has spent 8193 bytes on it
    // because of the CR.
    EXPECT_EQ(length, kWindow);
    EXPECT_EQ(file.offset(), kWindow + 1) << "offsets count the carriage returns of the file";
    EXPECT_STREQ(file.readLine(&length), "y\n");
    EXPECT_STREQ(file.readLine(&length), "lone\rcr\n") << "a CR not before LF is kept";
    EXPECT_STREQ(file.readLine(&length), "end\n");
    // Seeks take offsets in the file, so the second line starts at 8193, the value offset() gave
    // above, and not at the 8192 bytes handed out.
    ASSERT_EQ(file.seek(kWindow + 1), 0);
    EXPECT_STREQ(file.readLine(&length), "y\n");
    EXPECT_EQ(file.close(), 0);
    // Text mode only reads: a writing mode is refused with EINVAL, touches no file, and ends
    // what the object had open.
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        RecordFile writable;
        // The object has a file open before the refused call, which shows that the refusal closes
        // it too.
        ASSERT_EQ(writable.open(path.c_str(), 0), 0);
        EXPECT_EQ(writable.openText(path.c_str(), mode), -1);
        EXPECT_EQ(writable.error(), EINVAL);
        EXPECT_FALSE(writable.isOpen());
        EXPECT_EQ(registeredDescriptorCount(), 0);
        EXPECT_EQ(testsupport::TempDir::read(path), bytes);
    }
}

TEST_F(RecordFileTest, TextModeCopiesWithoutCarriageReturns) {
    std::string path = dir_.write("old", "H 1\r\nB 1\r\n\r\nlast\r");
    RecordFile source;
    RecordFile target;
    ASSERT_EQ(source.openText(path.c_str(), 0), 0);
    ASSERT_EQ(target.open(dir_.file("new").c_str(), 1), 0);
    EXPECT_EQ(source.copyTo(&target, -1), 0);
    EXPECT_EQ(target.close(), 0);
    EXPECT_EQ(source.close(), 0);
    // A CR is dropped only before an LF, so the one at the very end of the file is copied.
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("new")), "H 1\nB 1\n\nlast\r");
}

TEST_F(RecordFileTest, BinaryModeKeepsCarriageReturns) {
    std::string path = dir_.write("old", "H 1\r\n");
    RecordFile file;
    ASSERT_EQ(file.open(path.c_str(), 0), 0);
    int length = 0;
    EXPECT_STREQ(file.readLine(&length), "H 1\r\n");
    // The CR is counted here: three characters, CR and LF.
    EXPECT_EQ(length, 5);
    EXPECT_EQ(file.close(), 0);
}

TEST_F(RecordFileTest, AnAttachedDescriptorIsWrittenAndClosedLikeAnOpenedFile) {
    std::string path = dir_.file("tmpXXXXXX");
    // The call replaces the six X in place and opens the new file, so path names that file from
    // here on.
    int descriptor = ::mkstemp(&path[0]);
    ASSERT_GE(descriptor, 0);
    RecordFile file;
    ASSERT_EQ(file.attach(descriptor, 1), 0);
    EXPECT_EQ(registeredDescriptorCount(), 1);
    ASSERT_EQ(file.puts("extracted\n"), 0);
    ASSERT_EQ(file.close(), 0);
    // Asking for the flags of a closed descriptor fails, so -1 shows that the close reached the
    // attached descriptor.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(testsupport::TempDir::read(path), "extracted\n");
    int reading = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reading, 0);
    // The same object can take another descriptor after its close, this time in reading mode.
    ASSERT_EQ(file.attach(reading, 0), 0);
    EXPECT_STREQ(file.readLine(nullptr), "extracted\n");
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.attach(-1, 1), -1);
}

TEST_F(RecordFileTest, AFailedOpenSavesTheErrorAndRegistersNothing) {
    RecordFile file;
    EXPECT_EQ(file.open(dir_.file("missing").c_str(), 0), -1);
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_FALSE(file.isOpen());
    // A mode outside the known ones is refused with EINVAL, and the error of the earlier open is
    // replaced.
    EXPECT_EQ(file.open(dir_.file("x").c_str(), 7), -1) << "unknown mode";
    EXPECT_EQ(file.error(), EINVAL);
    EXPECT_EQ(registeredDescriptorCount(), 0);
    EXPECT_EQ(cmblockCount(), 0) << "the window of a failed open is released";
}

TEST_F(RecordFileTest, CloseAllClosesEveryRegisteredFileAndTheirOwnersForgetThem) {
    std::string path = dir_.write("in", "text\n");
    RecordFile first;
    RecordFile second;
    ASSERT_EQ(first.open(path.c_str(), 0), 0);
    ASSERT_EQ(second.open(dir_.file("out").c_str(), 1), 0);
    // The number is taken now because the object gives up its descriptor in closeAll.
    int firstDescriptor = first.descriptor();
    EXPECT_EQ(registeredDescriptorCount(), 2);
    closeAll();
    EXPECT_EQ(registeredDescriptorCount(), 0);
    EXPECT_FALSE(first.isOpen());
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(::fcntl(firstDescriptor, F_GETFD), -1) << "the descriptor is closed";
    // A new file may get the same descriptor; the forgotten files must leave it alone.
    RecordFile third;
    ASSERT_EQ(third.open(path.c_str(), 0), 0);
    // The system gives out the lowest free descriptor, so third most likely has the number first
    // had. A close that still used the old number would shut third's file, and the read below
    // would show it.
    EXPECT_EQ(first.close(), 0);
    first.discard();
    EXPECT_STREQ(third.readLine(nullptr), "text\n");
    EXPECT_EQ(third.close(), 0);
}

TEST_F(RecordFileTest, TheDestructorReleasesAnOpenFileWithoutWritingBack) {
    std::string path = dir_.file("out");
    int descriptor = -1;
    {
        RecordFile file;
        ASSERT_EQ(file.open(path.c_str(), 1), 0);
        descriptor = file.descriptor();
        ASSERT_EQ(file.write("lost", 4), 0);
    }
    // The number was saved inside the block, since the object no longer exists here.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(registeredDescriptorCount(), 0);
    // Opening in mode 1 made the file, but the four bytes were still in the window when the object
    // went away. A caller who wants them kept must close the file first.
    EXPECT_EQ(testsupport::TempDir::read(path), "");
}


// The writing modes refuse a symbolic link at the name rather than write through it; reading
// follows it.
TEST_F(RecordFileTest, TheWritingModesRefuseALinkAndReadingFollowsIt) {
    const std::string target = dir_.write("target", "kept\n");
    const std::string link = dir_.file("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        RecordFile file;
        EXPECT_EQ(file.open(link.c_str(), mode), -1);
        EXPECT_EQ(file.error(), ELOOP);
    }
    // The target keeps its text, so the refusals came before anything was changed through the
    // link.
    EXPECT_EQ(testsupport::TempDir::read(target), "kept\n");
    RecordFile reader;
    ASSERT_EQ(reader.open(link.c_str(), 0), 0);
    EXPECT_STREQ(reader.readLine(nullptr), "kept\n");
    EXPECT_EQ(reader.close(), 0);
    EXPECT_EQ(registeredDescriptorCount(), 0);
}

// A file opened to be read only, in binary or text mode, is a regular file: every other kind
// fails the open at once (a FIFO without a writer too) with its error number saved, and
// nothing stays registered.
TEST_F(RecordFileTest, TheReadingOpensRefuseEveryFileButARegularOneWithoutWaiting) {
    for (const testsupport::SpecialCase& c : testsupport::specialCases()) {
        for (const bool text : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (text ? " in text mode" : " in binary mode"));
            // A new special file is made for each mode, so what one open did cannot affect the
            // next.
            const testsupport::SpecialFile special(c.kind, dir_.file("special"));
            ASSERT_TRUE(special.made());
            RecordFile file;
            // The start value is 0, not -1, so an open that never answered cannot pass for a
            // refused one.
            int opened = 0;
            const bool inTime = testsupport::returnsWithin(
                [&] { opened = text ? file.openText(special.path().c_str(), 0) : file.open(special.path().c_str(), 0); },
                testsupport::kRefusalPatience, special.path());
            EXPECT_TRUE(inTime) << "the open waited";
            EXPECT_EQ(opened, -1);
            EXPECT_EQ(file.error(), c.error);
            EXPECT_FALSE(file.isOpen());
            EXPECT_EQ(registeredDescriptorCount(), 0);
            EXPECT_EQ(cmblockCount(), 0) << "the window of a refused open is released";
        }
    }
}

// A held file reads as open in mode 0 reads the file it stands for, whichever way it is held:
// its bytes, its descriptor (which stays its holder's after close, discard and closeAll), or
// the error its open met.
TEST_F(RecordFileTest, AHeldFileReadsAsItsFileAndItsDescriptorStaysTheHolders) {
    // The length is more than three windows and not a multiple of one, so the copy below has to
    // load several windows and a partly filled one.
    const std::string bytes = patternBytes(3 * kWindow + 100) + "\nlast\n";
    const std::string path = dir_.write("held", bytes);
    HeldFile whole;
    HeldFile open;
    ASSERT_NO_FATAL_FAILURE(holdBothWays(path, bytes, whole, open));
    for (const HeldFile* held : {&whole, &open}) {
        SCOPED_TRACE(held == &whole ? "whole" : "by its descriptor");
        RecordFile file;
        ASSERT_EQ(file.openHeld(*held), 0);
        // The registry lists descriptors the record files own, and a held file's is not among
        // them, so closeAll leaves it open.
        EXPECT_EQ(registeredDescriptorCount(), 0);
        RecordFile target;
        // A memory target collects the copy in a string; its content is compared after the close,
        // when the last window has been passed on.
        std::string copied;
        ASSERT_EQ(target.openMemory(&copied), 0);
        ASSERT_EQ(file.copyTo(&target, -1), 0);
        ASSERT_EQ(target.close(), 0);
        EXPECT_EQ(copied, bytes);
        // The last line is "last" and its newline, 5 bytes, so this is the offset where it starts.
        ASSERT_EQ(file.seek(static_cast<long>(bytes.size()) - 5), 0);
        EXPECT_STREQ(file.readLine(nullptr), "last\n");
        // Past the end and its window, where a damaged history's offset may point: no byte.
        ASSERT_EQ(file.seek(static_cast<long>(bytes.size()) + 2L * kWindow), 0);
        EXPECT_TRUE(file.atEnd());
        EXPECT_EQ(file.readLine(nullptr), nullptr);
        // A seek beyond the end is not an error; it reads like the end of the file.
        EXPECT_EQ(file.error(), 0);
        EXPECT_EQ(file.close(), 0);
        ASSERT_EQ(file.openHeld(*held), 0);
        file.discard();
        // Opening again after a discard shows that the held file itself was not used up.
        ASSERT_EQ(file.openHeld(*held), 0);
        closeAll();
        EXPECT_TRUE(file.isOpen()) << "closeAll closes registered descriptors only";
        EXPECT_EQ(file.close(), 0);
    }
    EXPECT_NE(::fcntl(open.descriptor(), F_GETFD), -1) << "the holder's descriptor was closed";
    // A reset sets the holder's number to -1, so it is kept here for the check that follows.
    const int descriptor = open.descriptor();
    open.reset();
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the holder closes its descriptor";
    HeldFile failed;
    failed.holdError(ENOENT);
    expectHeldOpenFails(failed, ENOENT);
}

// A held file held again, or reset, keeps nothing of what it held before: a descriptor it held
// is closed, its bytes and its error go, and a record file opened on it reads what it holds now.
TEST_F(RecordFileTest, AHeldFileHeldAgainKeepsNothingOfWhatItHeldBefore) {
    const std::string path = dir_.write("held", "by descriptor\n");
    const auto openedDescriptor = [&path] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); };
    // Gives the first line or a text that says what failed, so one string comparison covers the
    // open, the read and the close.
    const auto firstLine = [](const HeldFile& held) {
        RecordFile file;
        if (file.openHeld(held) != 0) return "error " + std::to_string(file.error());
        const char* line = file.readLine(nullptr);
        const std::string read = line != nullptr ? line : "no line";
        return file.close() == 0 ? read : "close failed";
    };
    // The steps below go from bytes, a descriptor and an error to each of the other two kinds, so
    // all six changes are covered before the reset at the end.
    HeldFile held;
    int descriptor = openedDescriptor();
    ASSERT_GE(descriptor, 0);
    held.holdDescriptor(descriptor);
    held.holdBytes("whole\n");
    // Checked at once, because a later open could be given the same number and make a closed
    // descriptor look open.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the descriptor held before stays open";
    EXPECT_EQ(held.descriptor(), -1);
    EXPECT_EQ(firstLine(held), "whole\n");
    held.holdError(ENOENT);
    EXPECT_FALSE(held.whole());
    EXPECT_EQ(held.bytes(), "");
    // The bytes held before must not be read in place of the error, even though they were valid a
    // moment ago.
    EXPECT_EQ(firstLine(held), "error " + std::to_string(ENOENT));
    descriptor = openedDescriptor();
    ASSERT_GE(descriptor, 0);
    held.holdDescriptor(descriptor);
    EXPECT_EQ(held.error(), 0);
    EXPECT_EQ(firstLine(held), "by descriptor\n");
    held.holdError(EACCES);
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the descriptor held before stays open";
    EXPECT_EQ(held.descriptor(), -1);
    EXPECT_EQ(firstLine(held), "error " + std::to_string(EACCES));
    held.holdBytes("whole again\n");
    EXPECT_EQ(held.error(), 0);
    descriptor = openedDescriptor();
    ASSERT_GE(descriptor, 0);
    held.holdDescriptor(descriptor);
    EXPECT_FALSE(held.whole());
    EXPECT_EQ(held.bytes(), "");
    EXPECT_EQ(firstLine(held), "by descriptor\n");
    held.holdBytes("gone\n");
    held.reset();
    EXPECT_FALSE(held.whole());
    EXPECT_EQ(held.bytes(), "");
    EXPECT_EQ(held.descriptor(), -1);
    EXPECT_EQ(held.error(), 0);
}

// A held file that is empty reads as an empty file, whichever way it is held; a held descriptor
// that cannot be read (open for writing only) fails the open with the system's reason and
// keeps no window.
TEST_F(RecordFileTest, AnEmptyHeldFileReadsAtItsEndAndAnUnreadableOneFailsTheOpen) {
    const std::string path = dir_.write("empty", "");
    // Holding no bytes at all still counts as holding a file whole, which is different from
    // holding nothing.
    HeldFile whole;
    HeldFile open;
    ASSERT_NO_FATAL_FAILURE(holdBothWays(path, "", whole, open));
    for (const HeldFile* held : {&whole, &open}) {
        SCOPED_TRACE(held == &whole ? "whole" : "by its descriptor");
        RecordFile file;
        ASSERT_EQ(file.openHeld(*held), 0) << file.error();
        EXPECT_TRUE(file.atEnd());
        EXPECT_EQ(file.readLine(nullptr), nullptr);
        EXPECT_EQ(file.close(), 0);
    }
    HeldFile writeOnly;
    writeOnly.holdDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_GE(writeOnly.descriptor(), 0);
    // Reading a descriptor opened for writing only gives EBADF. The failure comes from the open
    // itself, so a caller need not wait for the first read to learn of it.
    expectHeldOpenFails(writeOnly, EBADF);
    EXPECT_NE(::fcntl(writeOnly.descriptor(), F_GETFD), -1) << "the holder's descriptor was closed";
}

// A record file that read a held descriptor and then opens a file by name owns that file: its
// close and its discard close the descriptor, and nothing stays registered.
TEST_F(RecordFileTest, AFileOpenedByNameAfterAHeldOneIsClosedAsItsOwn) {
    const std::string path = dir_.write("named", "named\n");
    HeldFile held;
    held.holdDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(held.descriptor(), 0);
    // One object serves both rounds, so the second also follows a file that was opened by name and
    // closed.
    RecordFile file;
    for (const bool discarded : {false, true}) {
        SCOPED_TRACE(discarded ? "discarded" : "closed");
        ASSERT_EQ(file.openHeld(held), 0);
        ASSERT_EQ(file.close(), 0);
        ASSERT_EQ(file.open(path.c_str(), 0), 0);
        // Saved before the close or discard, after which the object no longer gives it.
        const int descriptor = file.descriptor();
        EXPECT_STREQ(file.readLine(nullptr), "named\n");
        if (discarded) file.discard();
        else EXPECT_EQ(file.close(), 0);
        EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the named file's descriptor stays open";
        EXPECT_EQ(registeredDescriptorCount(), 0);
    }
    // The held descriptor was lent in both rounds and must have outlived them.
    EXPECT_NE(::fcntl(held.descriptor(), F_GETFD), -1) << "the holder's descriptor was closed";
}

// An open after a failed one starts afresh: the error the failure saved is gone and so is the
// text mode a failed text open asked for, whichever way the file is opened next; a failure of a
// held file's open saves its own error.
TEST_F(RecordFileTest, AnOpenAfterAFailedOneKeepsNothingOfIt) {
    const std::string path = dir_.write("named", "named\r\n");
    HeldFile whole;
    HeldFile open;
    ASSERT_NO_FATAL_FAILURE(holdBothWays(path, "named\r\n", whole, open));
    HeldFile failed;
    failed.holdError(EACCES);
    // Each case opens the file in its own way through a function without captures, so the table
    // can hold plain function pointers. The lines expected differ in the CR: text mode alone drops
    // it, so a text mode left over from the failed open would turn "named\r\n" into "named\n" in
    // the other cases.
    const struct {
        const char* name;
        int (*open)(RecordFile&, const std::string& path, const HeldFile& whole, const HeldFile& open);
        const char* line;  // the first line read then
    } cases[] = {
        {"by name", [](RecordFile& f, const std::string& p, const HeldFile&, const HeldFile&) { return f.open(p.c_str(), 0); }, "named\r\n"},
        {"as text", [](RecordFile& f, const std::string& p, const HeldFile&, const HeldFile&) { return f.openText(p.c_str(), 0); }, "named\n"},
        {"held whole", [](RecordFile& f, const std::string&, const HeldFile& w, const HeldFile&) { return f.openHeld(w); }, "named\r\n"},
        {"held open", [](RecordFile& f, const std::string&, const HeldFile&, const HeldFile& o) { return f.openHeld(o); }, "named\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordFile file;
        // This failure leaves both things that must not last: the error ENOENT and the request for
        // text mode.
        ASSERT_EQ(file.openText(dir_.file("missing").c_str(), 0), -1);
        ASSERT_EQ(file.error(), ENOENT);
        ASSERT_EQ(c.open(file, path, whole, open), 0);
        EXPECT_EQ(file.error(), 0);
        EXPECT_STREQ(file.readLine(nullptr), c.line);
        EXPECT_EQ(file.close(), 0);
        // ENOENT is set once more so that EACCES below can only come from the held file.
        ASSERT_EQ(file.open(dir_.file("missing").c_str(), 0), -1);
        EXPECT_EQ(file.openHeld(failed), -1);
        EXPECT_EQ(file.error(), EACCES);
    }
}

// A held descriptor 0 (the holder's reader opened the file while standard input was closed) is
// a held file as any other: read through, left open by the record file, closed by its holder.
TEST_F(RecordFileTest, AHeldDescriptorZeroIsReadAndClosedByItsHolder) {
    const std::string path = dir_.write("held", "at zero\n");
    // With standard input closed, 0 is the lowest free number and the next open gets it.
    const testsupport::StandardInputClosed closed;
    HeldFile held;
    held.holdDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Without number 0 the rest would prove nothing about it, so the test stops here.
    ASSERT_EQ(held.descriptor(), STDIN_FILENO) << "the held file did not get descriptor 0";
    RecordFile file;
    ASSERT_EQ(file.openHeld(held), 0) << file.error();
    EXPECT_STREQ(file.readLine(nullptr), "at zero\n");
    EXPECT_EQ(file.close(), 0);
    EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1) << "the holder's descriptor was closed";
    // Here 0 is a real descriptor and -1 stands for none, so a check for a number above 0 would
    // leave this one open.
    held.reset();
    EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), -1) << "the holder left descriptor 0 open";
}

// A write into a file held open for reading is not dropped: the close writes it back, which the
// held descriptor refuses, and answers -1 with the reason; the file keeps its bytes.
TEST_F(RecordFileTest, AWriteIntoAHeldFileIsNotDroppedWithoutAWord) {
    const std::string path = dir_.write("held", "kept\n");
    HeldFile held;
    held.holdDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(held.descriptor(), 0);
    RecordFile file;
    ASSERT_EQ(file.openHeld(held), 0);
    // The text goes into the window and the call succeeds; nothing has touched the descriptor yet.
    ASSERT_EQ(file.puts("lost?\n"), 0);
    // The record file does not own the descriptor, but it must still try to write its dirty bytes
    // before letting go of it.
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(file.error(), EBADF);
    EXPECT_EQ(testsupport::TempDir::read(path), "kept\n");
}

}  // namespace

}  // namespace record_file_test
