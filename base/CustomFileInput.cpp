// The reader of custom text files: the scanner, the field state machine and the typed
// extractors with their error messages.
#include "base/CustomFileInput.h"

#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "base/NumberBases.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <limits>
#include <unistd.h>

namespace {

// Turns the bytes of a custom text file into typed values, one record at a time. An extractor
// calls readField, which asks the parser for the next field; the parser's state machine drives the
// Scanner, and the text collected there is then converted. The record-end flag links the layers:
// the parser raises it on reaching the end of a record, and endRecord demands it before moving on.
// A file must be started before fields are read, because starting resets the parser and finds the
// first record. Failures go onto the error stack or into the stream state, and a failed read also
// puts the parser in its end state.
constexpr int endOfFile = -1;

using FileBuffer = __gnu_cxx::stdio_filebuf<char>;

// The index of the stream word that holds the empty-field flag, allocated once.
int emptyFlagIndex() {
    // One index serves all streams, while the word behind it belongs to each stream separately. A
    // new stream's word is zero, so empty fields are refused by default.
    static const int index = std::ios_base::xalloc();
    return index;
}

// A buffer reading fileDescriptor (owned from then on), or null when it cannot be used.
std::unique_ptr<std::streambuf> readBufferFor(int fileDescriptor) {
    if (fileDescriptor < 0) return nullptr;
    auto buffer = std::make_unique<FileBuffer>(fileDescriptor, std::ios::in);
    // A buffer that could not open has not taken over the descriptor, so it is closed here or it
    // would leak.
    if (!buffer->is_open()) {
        ::close(fileDescriptor);
        return nullptr;
    }
    return buffer;
}

}  // namespace

// ---- Scanner -------------------------------------------------------------------------

Scanner::Scanner(CustomPosition& position) : position_(position) {}

void Scanner::reset(std::streambuf* file) {
    file_ = file;
    current_ = '\n';
    text_.clear();
    blankMark_ = 0;
}

void Scanner::advance() {
    // The position moves for the character being left, so it describes the current one. At the end
    // of the file it stays put, however often advance is called.
    if (current_ != endOfFile) position_.advance(current_);
    if (!file_) {
        current_ = endOfFile;
        return;
    }
    int c = file_->sbumpc();
    // The byte after a CR is only peeked at, so a lone CR stays an ordinary character and the byte
    // following it is not lost.
    if (c == '\r' && file_->sgetc() == '\n') c = file_->sbumpc();
    current_ = c == std::char_traits<char>::eof() ? endOfFile : c;
}

// ---- CustomInputParser ---------------------------------------------------------------

CustomInputParser::CustomInputParser(CustomInput& input) : input_(input), scanner_(position_) {}

CustomInputParser::~CustomInputParser() = default;

void CustomInputParser::reset() {
    position_ = CustomPosition();
    scanner_.reset(input_.fileBuffer());
    startRecord();
}

// Does not consume the first character of the record. A record may therefore begin with a
// separator, which makes its field 1 empty.
void CustomInputParser::startRecord() {
    for (;;) {
        switch (scanner_.currentClass()) {
            case CustomCharClass::blank:
            case CustomCharClass::lineEnd:
                scanner_.advance();
                break;
            case CustomCharClass::comment:
                // Stops on the line end without consuming it; the outer loop skips it on its next
                // round.
                while (scanner_.currentClass() != CustomCharClass::lineEnd &&
                       scanner_.currentClass() != CustomCharClass::endOfFile) {
                    scanner_.advance();
                }
                break;
            case CustomCharClass::endOfFile:
                // The end-of-file bit is set as soon as no further record follows, not by a failed
                // read. A loop testing eof() thus stops right after the last record, and a file of
                // blanks and comments has the bit set from the start.
                input_.setstate(std::ios::eofbit);
                state_ = State::end;
                position_.field = 0;
                return;
            default:
                state_ = State::fieldStart;
                position_.field = 1;
                return;
        }
    }
}

int CustomInputParser::nextField(const std::string*& field) {
    if (state_ == State::end) {
        input_.setstate(std::ios::failbit);
        return -1;
    }
    scanner_.clearText();
    // The caller gets a pointer to the scanner's own buffer, so the text is valid only until the
    // next field is collected.
    field = &scanner_.text();
    if (state_ != State::recordDone) collectField();
    return static_cast<int>(scanner_.text().size());
}

void CustomInputParser::skipBlanks() {
    while (scanner_.currentClass() == CustomCharClass::blank) scanner_.advance();
}

// Each round either changes the state or consumes characters, so a character can be seen by
// several states before it is used. For "a b |c" the word and blanks states collect "a b " with
// the last mark at 3; the separator cuts the text back to "a b", and the scanner stops on c as
// field 2.
void CustomInputParser::collectField() {
    for (;;) {
        const CustomCharClass kind = scanner_.currentClass();
        switch (state_) {
            case State::fieldStart:
                if (kind == CustomCharClass::ordinary) state_ = State::word;
                else if (kind == CustomCharClass::separator) state_ = State::separator;
                else if (kind == CustomCharClass::escape) state_ = State::escape;
                else if (kind == CustomCharClass::blank) {
                    // Blanks are stored provisionally, since only the next character tells whether
                    // they lie inside the field or trail it.
                    scanner_.markBlanks();
                    state_ = State::blanks;
                } else {
                    state_ = State::recordEnd;
                }
                break;
            case State::word:
                if (kind == CustomCharClass::ordinary) {
                    scanner_.appendCurrent();
                    scanner_.advance();
                } else if (kind == CustomCharClass::blank) {
                    scanner_.markBlanks();
                    state_ = State::blanks;
                } else if (kind == CustomCharClass::separator) {
                    state_ = State::separator;
                } else if (kind == CustomCharClass::escape) {
                    state_ = State::escape;
                } else {
                    state_ = State::recordEnd;
                }
                break;
            case State::blanks:
                if (kind == CustomCharClass::blank) {
                    scanner_.appendCurrent();
                    scanner_.advance();
                } else if (kind == CustomCharClass::ordinary) {
                    state_ = State::word;
                } else if (kind == CustomCharClass::escape) {
                    state_ = State::escape;
                } else {
                    scanner_.dropBlanks();
                    state_ = kind == CustomCharClass::separator ? State::separator : State::recordEnd;
                }
                break;
            case State::escape:
                // The character after the backslash is stored without looking at its class, so an
                // escaped blank, separator or '#' becomes text. An escaped blank comes after any
                // mark and survives the trimming. A backslash at the end of the file adds nothing.
                scanner_.advance();
                if (scanner_.currentClass() != CustomCharClass::endOfFile) {
                    scanner_.appendCurrent();
                    scanner_.advance();
                }
                state_ = State::word;
                break;
            case State::separator:
                // The separator is consumed together with the field before it, but the record does
                // not end there. A record "a|" therefore has two fields, the second one empty.
                scanner_.advance();
                ++position_.field;
                skipBlanks();
                state_ = State::fieldStart;
                return;
            case State::recordEnd:
                // The line end or '#' stays current for startRecord to skip. The field number
                // still goes up, so a request for one field too many is reported under the number
                // that field would have had.
                input_.markRecordEnd();
                ++position_.field;
                state_ = State::recordDone;
                return;
            case State::recordDone:
            case State::end:
                return;
        }
    }
}

// ---- CustomInput ---------------------------------------------------------------------

CustomInput::CustomInput() = default;

CustomInput::~CustomInput() = default;

// Restarts the file from its beginning if one is open, even when null is passed and the present
// parser stays. With no file open the parser is merely stored, and start resets it later.
void CustomInput::setParser(CustomInputParser* parser) {
    if (parser) {
        parser_ = parser;
        ownParser_.reset();
    } else if (!parser_) {
        ownParser_ = std::make_unique<CustomInputParser>(*this);
        parser_ = ownParser_.get();
    }
    if (!file_) return;
    // The previous parser may have read ahead, so the buffer is rewound first. Input that cannot
    // seek, such as a pipe, fails here.
    if (file_->pubseekpos(0, std::ios::in) == std::streampos(std::streamoff(-1))) {
        failRead();
        return;
    }
    // A flag left from a half-read record would let endRecord accept the new first record unread.
    recordEnd_ = 0;
    parser_->reset();
}

void CustomInput::start(std::unique_ptr<std::streambuf> file) {
    // The file must be in place before the parser is reset, because the reset fetches it through
    // fileBuffer(). A buffer held before is destroyed here, even when the new one is null.
    file_ = std::move(file);
    std::ios::rdbuf(file_.get());  // clears the state, or sets the bad bit for no file
    recordEnd_ = 0;
    setEmptyAllowed(false);
    if (!file_) return;
    if (!parser_) {
        ownParser_ = std::make_unique<CustomInputParser>(*this);
        parser_ = ownParser_.get();
    }
    parser_->reset();
}

void CustomInput::release() {
    // The parser is left alone: a caller's parser may already be gone when the input closes,
    // and without a file the bad state stops every further read anyway.
    std::ios::rdbuf(nullptr);
    file_.reset();
}

bool CustomInput::emptyAllowed() const {
    // iword is not const because it may have to allocate the word, hence the cast.
    return const_cast<CustomInput*>(this)->iword(emptyFlagIndex()) != 0;
}

void CustomInput::setEmptyAllowed(bool allowed) {
    iword(emptyFlagIndex()) = allowed ? 1 : 0;
}

void CustomInput::failRead() {
    if (parser_) parser_->enterEnd();
    setstate(std::ios::failbit);
}

int CustomInput::readField() {
    // The end-of-file bit alone also refuses the read, so extracting after the last record fails.
    if (rdstate() != std::ios::goodbit || !parser_) {
        failRead();
        return -1;
    }
    // Taken before the field is collected, since afterwards the parser already stands on the next
    // one. In "12|x" an error in the second field is reported at field 2, column 3.
    position_ = parser_->position();
    const int length = parser_->nextField(field_);
    if (length < 0) {
        failRead();
        return -1;
    }
    if (length == 0 && !emptyAllowed()) {
        ExceptionHandler& stack = ExceptionHandler::instance();
        stack.add(ERROR, 11006) << position_.field << position_.line << position_.column;
        stack.add(ERROR, 11008);
        failRead();
        return -1;
    }
    return length;
}

void CustomInput::conversionError(unsigned offset, int number) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    // The offset is added to the column where the field starts: "12x" starting at column 4 stops
    // converting at offset 2 and is reported at column 6.
    position_.column += offset;
    stack.add(ERROR, 11006) << position_.field << position_.line << position_.column;
    failRead();
    stack.add(ERROR, number);
}

void CustomInput::endRecord() {
    // After an earlier failure nothing is added, so the error stack keeps the original reason.
    if (rdstate() != std::ios::goodbit || !parser_) return;
    position_ = parser_->position();
    // The flag is raised while the last field is being collected. If only a is read from "a|b",
    // the flag is still 0 and the error points at b, field 2, column 2.
    if (!recordEnd_) {
        ExceptionHandler& stack = ExceptionHandler::instance();
        stack.add(ERROR, 11006) << position_.field << position_.line << position_.column;
        stack.add(ERROR, 11007);
        failRead();
        return;
    }
    recordEnd_ = 0;
    // Permission for empty fields lasts for one record and has to be given again for the next.
    setEmptyAllowed(false);
    parser_->startRecord();
}

namespace {

// The conversion base the stream's base field asks for; automatic when none is set.
int conversionBase(std::ios::fmtflags flags) {
    switch (flags & std::ios::basefield) {
        case std::ios::oct: return 8;
        case std::ios::dec: return 10;
        case std::ios::hex: return 16;
        default: return kAutomaticBase;
    }
}

}  // namespace

// Numeric fields must convert whole and fit the target: a value outside the target's range
// is rejected at the field's first character rather than cut.
template <class Value>
void CustomInput::readSigned(Value& value) {
    const int length = readField();
    // A length of 0 gets this far only when empty fields are allowed; the value then stays as it
    // was.
    if (length <= 0) return;
    const char* text = field_->c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long converted = std::strtol(text, &end, conversionBase(flags()));
    // Comparing with the full length also catches a zero byte inside the field, where strtol stops
    // early.
    if (end != text + length) return conversionError(static_cast<unsigned>(end - text), 11010);
    // For long the two comparisons cannot be true, and ERANGE alone reveals an overflow. For
    // short, 40000 converts without ERANGE but exceeds 32767 and is refused.
    if (errno == ERANGE || converted < std::numeric_limits<Value>::min() ||
        converted > std::numeric_limits<Value>::max()) {
        return conversionError(0, 11010);
    }
    value = static_cast<Value>(converted);
}

template <class Value>
void CustomInput::readUnsigned(Value& value) {
    const int length = readField();
    if (length <= 0) return;
    const char* text = field_->c_str();
    // strtoul accepts a minus sign and wraps the result, so "-1" would become the largest unsigned
    // long and pass the range check of that type.
    if (*text == '-') return conversionError(0, 11011);
    char* end = nullptr;
    errno = 0;
    const unsigned long converted = std::strtoul(text, &end, conversionBase(flags()));
    if (end != text + length) return conversionError(static_cast<unsigned>(end - text), 11011);
    if (errno == ERANGE || converted > std::numeric_limits<Value>::max()) {
        return conversionError(0, 11011);
    }
    value = static_cast<Value>(converted);
}

template <class Value>
void CustomInput::readFloating(Value& value) {
    const int length = readField();
    if (length <= 0) return;
    const char* text = field_->c_str();
    char* end = nullptr;
    errno = 0;
    const double converted = std::strtod(text, &end);
    if (end != text + length) return conversionError(static_cast<unsigned>(end - text), 11010);
    // ERANGE is also set on underflow, which is accepted as the tiny or zero result; only an
    // infinite result counts as overflow. For float, 1e39 is finite as a double but beyond the
    // largest float and is refused before the cast. A literal "inf" passes, as it sets no ERANGE.
    const bool overflow = (errno == ERANGE && std::isinf(converted)) ||
                          (std::isfinite(converted) &&
                           std::fabs(converted) > std::numeric_limits<Value>::max());
    if (overflow) return conversionError(0, 11010);
    value = static_cast<Value>(converted);
}

template <class Value>
void CustomInput::readCharacter(Value& value) {
    const int length = readField();
    if (length <= 0) return;
    // Offset 1 points at the second character, the first one too many.
    if (length != 1) return conversionError(1, 11009);
    value = static_cast<Value>((*field_)[0]);
}

CustomInput& CustomInput::operator>>(String& value) {
    const int length = readField();
    if (length <= 0) return *this;
    // The stream width acts as a minimum length here, not as the maximum it is in standard string
    // extraction: with width 5, "abc" is refused. It is cleared before the check, so it does not
    // carry over to the next field.
    const std::streamsize minimum = width();
    width(0);
    if (minimum > 0 && length < minimum) {
        conversionError(static_cast<unsigned>(minimum + 1), 11012);
        return *this;
    }
    // A zero byte would end the text for every reader of the value: the field is refused.
    const std::string::size_type zero = field_->find('\0');
    if (zero != std::string::npos) {
        conversionError(static_cast<unsigned>(zero), 11012);
        return *this;
    }
    value = String(field_->data(), static_cast<unsigned>(length));
    return *this;
}

// Both character types take the field as one character, not as a number: "7" yields the digit
// character and "65" is refused.
CustomInput& CustomInput::operator>>(char& value) { readCharacter(value); return *this; }
CustomInput& CustomInput::operator>>(unsigned char& value) { readCharacter(value); return *this; }
// The target type decides the accepted range: 70000 is read into an int but refused for a short.
CustomInput& CustomInput::operator>>(short& value) { readSigned(value); return *this; }
CustomInput& CustomInput::operator>>(unsigned short& value) { readUnsigned(value); return *this; }
CustomInput& CustomInput::operator>>(int& value) { readSigned(value); return *this; }
CustomInput& CustomInput::operator>>(unsigned int& value) { readUnsigned(value); return *this; }
CustomInput& CustomInput::operator>>(long& value) { readSigned(value); return *this; }
CustomInput& CustomInput::operator>>(unsigned long& value) { readUnsigned(value); return *this; }
CustomInput& CustomInput::operator>>(float& value) { readFloating(value); return *this; }
CustomInput& CustomInput::operator>>(double& value) { readFloating(value); return *this; }

// ---- CustomInputFile -----------------------------------------------------------------

CustomInputFile::CustomInputFile() = default;

CustomInputFile::CustomInputFile(const String& path, std::ios::openmode mode, int protection) {
    open(path, mode, protection);
}

CustomInputFile::CustomInputFile(int fileDescriptor) {
    attach(fileDescriptor);
}

CustomInputFile::~CustomInputFile() {
    close();
}

void CustomInputFile::open(const String& path, std::ios::openmode, int) {
    // Reading never creates the file; the protection only matters to writers. errno stays
    // what the failed open left, for the caller's message.
    FileForReading file(path.chars());
    const int descriptor = file.release();
    attach(descriptor);
    // Set last, because the library calls made while attaching may change errno themselves.
    if (descriptor < 0) errno = file.error();
}

// Attaching while a file is open replaces it, and a descriptor that cannot be used leaves the
// object with no file and the bad bit set.
void CustomInputFile::attach(int fileDescriptor) {
    start(readBufferFor(fileDescriptor));
}

void CustomInputFile::close() {
    release();
}

CustomInput& endRecord(CustomInput& input) {
    input.endRecord();
    return input;
}

// Affects the fields extracted after it, so it has to come before the first field that may be
// empty.
CustomInput& allowEmpty(CustomInput& input) {
    input.setEmptyAllowed(true);
    return input;
}

CustomInput& requireNonEmpty(CustomInput& input) {
    input.setEmptyAllowed(false);
    return input;
}
