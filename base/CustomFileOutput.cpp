// The writer of custom text files: field layout, escapes and the output position.
#include "base/CustomFileOutput.h"

#include "base/String.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace {

// The fill characters of the two scratch formattings: where they differ is padding, written
// as the stream's own fill character without the escape that a blank inside the value gets.
// Any byte may be part of the value itself.
constexpr char paddingCode = 31;
constexpr char otherPaddingCode = 30;
constexpr char escapeMark = '\\';
constexpr char fieldSeparator = '|';

using FileBuffer = __gnu_cxx::stdio_filebuf<char>;

// Null for a negative descriptor, which is how a failed ::open reaches start as a missing file. On
// success the buffer owns the descriptor and closes it when destroyed.
std::unique_ptr<std::streambuf> writeBufferFor(int fileDescriptor) {
    if (fileDescriptor < 0) return nullptr;
    auto buffer = std::make_unique<FileBuffer>(fileDescriptor, std::ios::out);
    if (!buffer->is_open()) {
        ::close(fileDescriptor);
        return nullptr;
    }
    return buffer;
}

int openFlags(std::ios::openmode mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // app wins over in: app|in appends, in without app keeps the old bytes and overwrites from the
    // start, and plain out empties the file.
    if (mode & std::ios::app) flags |= O_APPEND;
    else if (!(mode & std::ios::in)) flags |= O_TRUNC;
    return flags;
}

}  // namespace

CustomOutput::CustomOutput() = default;

CustomOutput::~CustomOutput() = default;

void CustomOutput::start(std::unique_ptr<std::streambuf> file) {
    file_ = std::move(file);
    std::ios::rdbuf(file_.get());  // clears the state, or sets the bad bit for no file
    position_ = CustomPosition();
    recordEnd_ = 0;
    if (file_) position_.field = 1;
}

// The pending line end must go out while file_ is still there, and the stream lets go of the
// buffer before reset destroys it.
void CustomOutput::finish() {
    if (recordEnd_) endRecord();
    if (file_ && file_->pubsync() == -1) setstate(std::ios::failbit);
    std::ios::rdbuf(nullptr);
    file_.reset();
}

void CustomOutput::markRecordEnd() {
    // A flag, not a counter: two marks before the next field still give one line end. After a
    // failure nothing is marked.
    if (rdstate() == std::ios::goodbit) recordEnd_ = 1;
}

void CustomOutput::endRecord() {
    if (!put('\n')) return;
    position_.field = 1;
    recordEnd_ = 0;
}

// Output bytes pass through here one at a time, so the first failure sets the fail bit and stops
// all later output, and position_ counts only bytes the buffer took. sputc gives byte 0xFF back as
// 255, so it is not mistaken for eof.
bool CustomOutput::put(char c) {
    if (rdstate() != std::ios::goodbit || !file_) {
        setstate(std::ios::failbit);
        return false;
    }
    if (file_->sputc(c) == std::char_traits<char>::eof()) {
        setstate(std::ios::failbit);
        return false;
    }
    position_.advance(static_cast<unsigned char>(c));
    return true;
}

void CustomOutput::writeField(const std::string& text, const std::string& otherPadding, std::streamsize width) {
    // Done first because it sets field back to 1; otherwise the new record would open with a
    // separator.
    if (recordEnd_) {
        if (!put('\n')) return;
        position_.field = 1;
        recordEnd_ = 0;
    }
    if (position_.field > 1) {
        if (!put(fieldSeparator)) return;
        if (width == 0 && !put(' ')) return;
    }
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both texts come from the same value and width, so they have equal length and differ only
        // where the fill stands. With a right-adjusted 42 at width 5 and fill '*', the first three
        // positions differ and are written as '*', then 4 and 2 go out as value characters.
        if (c != otherPadding[i]) {
            if (!put(fill())) return;
            continue;
        }
        const bool special = customCharClass(static_cast<unsigned char>(c)) != CustomCharClass::ordinary;
        if (special && !put(escapeMark)) return;
        if (!put(c)) return;
    }
    if (width == 0 && !put('\t')) return;
    ++position_.field;
}

template <class Value>
bool CustomOutput::format(const Value& value, std::streamsize fieldWidth, char padding, std::string& text) const {
    std::ostringstream scratch;
    scratch.flags(flags());
    scratch.precision(precision());
    scratch.width(fieldWidth);
    scratch.fill(padding);
    scratch << value;
    text = scratch.str();
    return static_cast<bool>(scratch);
}

template <class Value>
CustomOutput& CustomOutput::writeValue(const Value& value) {
    if (rdstate() != std::ios::goodbit) return *this;
    const std::streamsize fieldWidth = width();
    // The width holds for one field, as with the standard inserters, and is reset before
    // formatting so that a failed one uses it up too.
    width(0);
    std::string text;
    std::string other;
    if (!format(value, fieldWidth, paddingCode, text) || !format(value, fieldWidth, otherPaddingCode, other)) {
        setstate(std::ios::failbit);
        return *this;
    }
    writeField(text, other, fieldWidth);
    return *this;
}

CustomOutput& CustomOutput::operator<<(const String& value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(char value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(unsigned char value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(short value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(unsigned short value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(int value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(unsigned int value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(long value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(unsigned long value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(float value) { return writeValue(value); }
CustomOutput& CustomOutput::operator<<(double value) { return writeValue(value); }

CustomOutputFile::CustomOutputFile() = default;

CustomOutputFile::CustomOutputFile(const String& path, std::ios::openmode mode, int protection) {
    open(path, mode, protection);
}

CustomOutputFile::CustomOutputFile(int fileDescriptor) {
    attach(fileDescriptor);
}

CustomOutputFile::~CustomOutputFile() {
    // The base destructor writes nothing, so the pending line end has to go out here.
    close();
}

void CustomOutputFile::open(const String& path, std::ios::openmode mode, int protection) {
    // Finishing before ::open matters when path is the file already open: its buffered bytes are
    // written before the new open can truncate it. The finish in attach then finds no file.
    finish();
    attach(::open(path.chars(), openFlags(mode | std::ios::out), protection));
}

void CustomOutputFile::attach(int fileDescriptor) {
    finish();
    start(writeBufferFor(fileDescriptor));
}

void CustomOutputFile::close() {
    finish();
}

CustomOutput& endRecord(CustomOutput& output) {
    output.markRecordEnd();
    return output;
}
