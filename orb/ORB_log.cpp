// The ORB log: the directive scanner, bounded formatting into the record, and the output forms.
//
// Every write into a record goes through RecordText, which stops at the record's last
// character, so no directive, width or argument can write past it. C directives are handed to
// snprintf rebuilt from their flag, width, precision and length characters only (any other
// character of a directive has no C meaning and is left out), and the argument is taken with
// the type that the length letters give, so the C library always sees a well-formed call. A
// directive whose parts are out of C's order (such as "%.2-d") takes its arguments and writes
// nothing.
#include "orb/ORB_log.h"

#include "base/ExceptionHandler.h"
#include "base/Messenger.h"
#include "base/String.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const kLogHostPlaceholder = "localhost";

namespace {

// Characters of a C directive rebuilt for snprintf.
constexpr int kDirectiveSize = 64;
// The time text: characters 5 to 24 of ctime's text.
constexpr int kCtimeSize = 26;
constexpr int kTimeTextOffset = 4;
constexpr int kTimeTextLength = 20;
// Record length: header bytes and alignment.
constexpr int kRecordHeader = 16;
constexpr int kRecordAlign = 8;
// Widths and precisions a directive may take from the arguments.
constexpr int kMaxStars = 2;
// The first byte that is no control character, the delete character, and what a control
// character of a peer's text becomes in a log line.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kControlStandIn = '?';

struct LogState {
    const char* program = "<unknown>";
    int pid = 0;
    int flags = kLogStderr;
};

LogState& logState() {
    static LogState state;
    return state;
}

// The text of a record, filled from the front and always zero-terminated.
class RecordText {
public:
    explicit RecordText(char* text) : text_(text) { text_[0] = '\0'; }

    void put(const char* s, size_t n) {
        size_t room = kLogTextSize - 1 - used_;
        if (n > room) n = room;
        std::memcpy(text_ + used_, s, n);
        used_ += n;
        text_[used_] = '\0';
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void put(char c) { put(&c, 1); }

    // snprintf into the remaining room; output beyond the record is cut.
    template <class... Args>
    void format(const char* directive, Args... args) {
        size_t room = kLogTextSize - used_;
        int n = std::snprintf(text_ + used_, room, directive, args...);
        if (n < 0) {
            text_[used_] = '\0';
            return;
        }
        used_ += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
    }

private:
    char* text_;
    size_t used_ = 0;
};

// A C directive being scanned: its rebuilt text and the length letters seen. The parts must
// come in C's order (flags, width, precision, length); a part out of order, a second width
// or precision, or a length letter that does not combine with the one before marks the
// directive malformed: it still takes its arguments but writes nothing.
struct Directive {
    enum Stage { kFlags, kWidth, kPrecision, kLength };

    char text[kDirectiveSize] = {'%'};
    int size = 1;
    int stars = 0;
    int starValues[kMaxStars] = {};
    bool valid = true;  // false when malformed or after a third '*': writes nothing
    Stage stage = kFlags;
    bool fieldStarted = false;  // the width or precision being scanned has digits or a '*'
    bool fieldStar = false;     // ... and it is a '*'
    int shorts = 0;       // 'h' count
    int longs = 0;        // 'l' count
    bool big = false;     // 'L' or 'q'
    char sizeLetter = 0;  // 'j' or 'z'

    void keep(char c) {
        if (size < kDirectiveSize - 2) text[size++] = c;
    }
    void flag(char c) {
        if (stage != kFlags) valid = false;
        keep(c);
    }
    void digit(char c) {
        if (stage == kFlags) stage = kWidth;
        if (stage == kLength || fieldStar) valid = false;
        fieldStarted = true;
        keep(c);
    }
    // A '*' whose int argument was taken.
    void star() {
        if (stage == kFlags) stage = kWidth;
        if (stage == kLength || fieldStarted) valid = false;
        fieldStarted = true;
        fieldStar = true;
        keep('*');
    }
    void point() {
        if (stage == kPrecision || stage == kLength) valid = false;
        stage = kPrecision;
        fieldStarted = false;
        fieldStar = false;
        keep('.');
    }
    // 'h' and 'l' may be doubled; every other length letter stands alone.
    void length(char c) {
        bool doubling = (c == 'h' && shorts == 1 && longs == 0) || (c == 'l' && longs == 1 && shorts == 0);
        if (stage == kLength && !doubling) valid = false;
        stage = kLength;
        if (c == 'h') ++shorts;
        if (c == 'l') ++longs;
        if (c == 'L' || c == 'q') big = true;
        if (c == 'j' || c == 'z') sizeLetter = c;
    }
    // Appends the conversion (after the length letters given) and terminates the text.
    void finish(const char* lengthLetters, char conversion) {
        for (const char* p = lengthLetters; *p != '\0'; ++p) keep(*p);
        keep(conversion);
        text[size] = '\0';
    }
};

bool isFlag(char c) {
    return std::strchr("-+ #'", c) != nullptr;
}

template <class V>
void formatWithStars(RecordText& out, const Directive& d, V value) {
    if (!d.valid) return;
    if (d.stars == 0) out.format(d.text, value);
    if (d.stars == 1) out.format(d.text, d.starValues[0], value);
    if (d.stars == 2) out.format(d.text, d.starValues[0], d.starValues[1], value);
}

void formatInteger(RecordText& out, Directive& d, char conversion, va_list& args) {
    bool isSigned = conversion == 'd' || conversion == 'i';
    if (conversion == 'c') {
        d.finish("", conversion);
        formatWithStars(out, d, va_arg(args, int));
    } else if (d.big || d.longs >= 2) {
        d.finish("ll", conversion);
        if (isSigned) formatWithStars(out, d, va_arg(args, long long));
        else formatWithStars(out, d, va_arg(args, unsigned long long));
    } else if (d.longs == 1) {
        d.finish("l", conversion);
        if (isSigned) formatWithStars(out, d, va_arg(args, long));
        else formatWithStars(out, d, va_arg(args, unsigned long));
    } else if (d.sizeLetter != 0) {
        d.finish("j", conversion);
        intmax_t value = 0;
        if (d.sizeLetter == 'j') value = va_arg(args, intmax_t);
        if (d.sizeLetter == 'z') value = static_cast<intmax_t>(va_arg(args, size_t));
        if (isSigned) formatWithStars(out, d, value);
        else formatWithStars(out, d, static_cast<uintmax_t>(value));
    } else {
        d.finish(d.shorts >= 2 ? "hh" : (d.shorts == 1 ? "h" : ""), conversion);
        if (isSigned) formatWithStars(out, d, va_arg(args, int));
        else formatWithStars(out, d, va_arg(args, unsigned int));
    }
}

void formatFloating(RecordText& out, Directive& d, char conversion, va_list& args) {
    if (d.big) {
        d.finish("L", conversion);
        formatWithStars(out, d, va_arg(args, long double));
    } else {
        d.finish("", conversion);
        formatWithStars(out, d, va_arg(args, double));
    }
}

// "%p": the text, ": " and the C library's text for errno (0 included), or
// "<unknown error> <errno>" for a negative errno or one beyond the library's table.
void formatSystemError(RecordText& out, const char* text, int error) {
    const char* description = error >= 0 ? strerrordesc_np(error) : nullptr;
    if (description == nullptr) {
        out.format("<unknown error> %d", error);
        return;
    }
    out.put(text != nullptr ? text : "(null)");
    out.put(": ");
    out.put(description);
}

struct ScanResult {
    bool exitAfter = false;
    int exitStatus = 0;
};

// Scans one directive starting after its '%' at format[i]; answers the index behind it.
size_t scanDirective(const char* format, size_t i, RecordText& out, va_list& args, int error, ScanResult& result) {
    Directive d;
    const LogState& state = logState();
    for (;; ++i) {
        char c = format[i];
        switch (c) {
        case '\0':
            return i;  // an unfinished directive writes nothing
        case '*':
            if (d.stars == kMaxStars) {
                d.valid = false;
                continue;
            }
            d.starValues[d.stars++] = va_arg(args, int);
            d.star();
            continue;
        case 's': {
            const char* text = va_arg(args, const char*);
            d.finish("", 's');
            formatWithStars(out, d, text != nullptr ? text : "(null)");
            return i + 1;
        }
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
            formatInteger(out, d, c, args);
            return i + 1;
        case 'e': case 'f': case 'g': case 'E': case 'F': case 'G':
            formatFloating(out, d, c, args);
            return i + 1;
        case 'a':
            result.exitAfter = true;
            result.exitStatus = va_arg(args, int);
            return i + 1;
        case 'n':
            out.put(state.program != nullptr ? state.program : "<unknown>");
            return i + 1;
        case 'p': {
            const char* text = va_arg(args, const char*);
            formatSystemError(out, text, error);
            return i + 1;
        }
        case 'P':
            out.format("%d", state.pid);
            return i + 1;
        case 'S':
            out.format("signal %d", va_arg(args, int));
            return i + 1;
        case 't':
            out.put('1');
            return i + 1;
        case 'r': {
            LogCallback callback = va_arg(args, LogCallback);
            if (callback != nullptr) callback();
            return i + 1;
        }
        case 'l': case 'L': case 'q': case 'h': case 'j': case 'z':
            d.length(c);
            continue;
        case '.':
            d.point();
            continue;
        case '0':
            if (d.stage == Directive::kFlags) d.flag(c);  // a leading '0' is the zero-padding flag
            else d.digit(c);
            continue;
        default:
            if (isFlag(c)) d.flag(c);
            if (c >= '1' && c <= '9') d.digit(c);
            continue;  // letters without C meaning belong to the directive and are left out
        }
    }
}

void timeText(std::time_t when, char* out) {
    char buffer[kCtimeSize] = {};
    if (ctime_r(&when, buffer) == nullptr) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, buffer + kTimeTextOffset, kTimeTextLength);
    out[kTimeTextLength] = '\0';
}

void reportToMessenger(const LogRecord& record, bool longForm) {
    String text(record.text);
    if (text.length() > 0 && text[text.length() - 1] == '\n') text.truncate(text.length() - 1);
    if (longForm) {
        char when[kTimeTextLength + 1];
        timeText(record.time, when);
        Message message(MESSAGE, "%1@%2@%3@%4@%5");
        message << when << kLogHostPlaceholder << record.pid << record.type << text;
        Messenger::report(message);
    } else {
        Message message(MESSAGE, "Info from ORB: %1");
        message << text;
        Messenger::report(message);
    }
}

int levelOf(int severity) {
    switch (severity) {
    case WARNING:
        return kLogWarning;
    case ERROR:
    case SYSERR:
        return kLogFailure;
    case INTERNAL:
    case FATAL:
        return kLogFailureHigh;
    default:
        return kLogInfo;
    }
}

}  // namespace

void LogRecord::print(const char* host, int longForm, std::FILE* stream) const {
    if (longForm) {
        char when[kTimeTextLength + 1];
        timeText(time, when);
        std::fprintf(stream, "%s@%s@%d@%d@%s", when, host, pid, type, text);
    } else {
        std::fputs(text, stream);
    }
    std::fflush(stream);
}

int ORB_logOpen(const char* programName, int options) {
    LogState& state = logState();
    state.program = programName;
    state.pid = static_cast<int>(getpid());
    return ORB_logOptions(options);
}

int ORB_logOptions(int options) {
    LogState& state = logState();
    if (options & kLogMessenger) {
        state.flags = (state.flags & ~(kLogStderr | kLogOptStderr)) | kLogMessenger;
    } else if (options & kLogOptStderr) {
        state.flags |= kLogStderr;
    }
    if (options & kLogLongForm) {
        state.flags |= kLogLongForm;
    } else {
        state.flags &= ~kLogLongForm;
    }
    return 0;
}

int ORB_logFlags() {
    return logState().flags;
}

void ORB_logSetFlags(int flags) {
    logState().flags = flags;
}

int ORB_log(int level, const char* format, ...) {
    int error = errno;
    if (format == nullptr) return -1;
    const LogState& state = logState();
    LogRecord record;
    record.type = level;
    record.time = std::time(nullptr);
    record.pid = state.pid;
    RecordText out(record.text);
    bool longForm = (state.flags & kLogLongForm) != 0;
    if (longForm) {
        out.put(state.program != nullptr ? state.program : "<unknown>");
        out.put('|');
    }
    ScanResult result;
    va_list args;
    va_start(args, format);
    for (size_t i = 0; format[i] != '\0';) {
        if (format[i] != '%') {
            out.put(format[i++]);
        } else if (format[i + 1] == '%') {
            out.put('%');
            i += 2;
        } else {
            i = scanDirective(format, i + 1, out, args, error, result);
        }
    }
    va_end(args);
    int textLength = static_cast<int>(std::strlen(record.text)) + 1;
    record.length = (kRecordHeader + textLength + kRecordAlign - 1) / kRecordAlign * kRecordAlign;
    if (state.flags & kLogStderr) record.print(kLogHostPlaceholder, longForm, stderr);
    if (state.flags & kLogMessenger) reportToMessenger(record, longForm);
    if (result.exitAfter) std::exit(result.exitStatus);
    errno = error;
    return 0;
}

void logRaised() {
    logRaised(ExceptionHandler::instance());
}

void logRaised(const ExceptionHandler& stack) {
    for (int i = stack.count() - 1; i >= 0; --i) {
        const Message& message = stack.at(i);
        int severity = message.severity();
        if (severity == MESSAGE) {
            ORB_log(kLogInfo, "%s\n", message.text().chars());
        } else {
            ORB_log(levelOf(severity), "%s [%06d]: %s\n", severityName(severity), message.number(),
                    message.text().chars());
        }
    }
}

String ORB_logText(const String& text) {
    std::string line(text.chars(), text.length());
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < kFirstPrintable || byte == kDelete) c = kControlStandIn;
    }
    return String(line.data(), static_cast<unsigned>(line.size()));
}
