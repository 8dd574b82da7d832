// Messages of the error stack: construction from the catalogue and argument insertion.
#include "base/Message.h"

#include <cstdio>
#include <sstream>

namespace {

// Builds error-stack messages from a severity, a number and a template, and fills in their
// arguments. The numbered constructor fetches its template from the catalogue, and the insertion
// operators turn their argument into a String that the String overload hands to the template. The
// info, warning, error and fatal functions all answer the same shared object, so a message that
// must outlast the next such call has to be copied or cloned. In this array, an entry's position
// is its severity value.
const char* const severityNames[] = {"MESSAGE", "WARNING", "ERROR", "SYSERR", "INTERNAL", "FATAL"};
constexpr int severityCount = sizeof(severityNames) / sizeof(severityNames[0]);
constexpr int numbersPerModule = 1000;
// Room for any number formatted by the insertion operators ("%g" of a double included).
constexpr int numberTextSize = 64;

// The catalogue template of number; number 0 (a literal message) has none to look up.
MessageTemplate templateOf(int number) {
    if (number == 0) return MessageTemplate();
    // Number 12034 asks for message 34 of module 12.
    return Message::lookupTemplate(number / numbersPerModule, number % numbersPerModule);
}

template <class Value>
String formatted(const char* format, Value value) {
    // snprintf cuts longer text to 63 characters and a terminator. The format must fit Value
    // exactly, which is why the short and float operators cast first.
    char text[numberTextSize];
    std::snprintf(text, sizeof text, format, value);
    return String(text);
}

}  // namespace

const char* severityName(int severity) {
    if (severity < 0 || severity >= severityCount) return "UNKNOWN";
    return severityNames[severity];
}

Message::Message()
    : severity_(MESSAGE), number_(0), messageTemplate_(String("-- NONE --")), refcount_(0) {}

Message::Message(int severity, const String& text)
    : severity_(severity), number_(0), messageTemplate_(text), refcount_(0) {}

Message::Message(int severity, const char* text) : Message(severity, String(text)) {}

Message::Message(int severity, int number)
    : severity_(severity), number_(number), messageTemplate_(templateOf(number)), refcount_(0) {}

// Takes the template as given, without consulting the catalogue, even when number is not 0.
Message::Message(int severity, int number, const MessageTemplate& messageTemplate)
    : severity_(severity), number_(number), messageTemplate_(messageTemplate), refcount_(0) {}

// The copy starts with a count of 0, since references to the original are not references to the
// copy.
Message::Message(const Message& other)
    : severity_(other.severity_),
      number_(other.number_),
      messageTemplate_(other.messageTemplate_),
      refcount_(0) {}

// Leaves refcount_ alone: the holders of this object stay the same when its content changes.
Message& Message::operator=(const Message& other) {
    if (this == &other) return *this;
    severity_ = other.severity_;
    number_ = other.number_;
    messageTemplate_ = other.messageTemplate_;
    return *this;
}

Message::~Message() = default;

// The caller owns the new object, whose count is 0.
Message* Message::clone() const {
    return new Message(*this);
}

Message Message::literal(int severity, const String& text) {
    return Message(severity, 0, MessageTemplate::literal(text));
}

namespace {

Message& buildMessage(int severity, int number) {
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static Message* builder = new Message;
    *builder = Message(severity, number);
    return *builder;
}

}  // namespace

Message& Message::info(int number) { return buildMessage(MESSAGE, number); }
Message& Message::warning(int number) { return buildMessage(WARNING, number); }
Message& Message::error(int number) { return buildMessage(ERROR, number); }
Message& Message::fatal(int number) { return buildMessage(FATAL, number); }

std::ostringstream& Message::stream() {
    static std::ostringstream* composite = new std::ostringstream;
    return *composite;
}

// Arguments inserted earlier are lost, because the template is fetched afresh.
void Message::rebuild(int severity, int number) {
    severity_ = severity;
    number_ = number;
    messageTemplate_ = templateOf(number);
}

Message& Message::operator<<(const String& argument) {
    messageTemplate_ << argument;
    return *this;
}

Message& Message::operator<<(const char* argument) {
    return *this << String(argument);
}

Message& Message::operator<<(char argument) {
    return *this << String(argument, 1);
}

Message& Message::operator<<(int argument) {
    return *this << formatted("%d", argument);
}

Message& Message::operator<<(short argument) {
    return *this << formatted("%d", static_cast<int>(argument));
}

Message& Message::operator<<(unsigned int argument) {
    return *this << formatted("%u", argument);
}

Message& Message::operator<<(unsigned short argument) {
    return *this << formatted("%u", static_cast<unsigned int>(argument));
}

Message& Message::operator<<(long argument) {
    return *this << formatted("%ld", argument);
}

Message& Message::operator<<(unsigned long argument) {
    return *this << formatted("%lu", argument);
}

// "%g" keeps six significant digits: 1234567.0 becomes "1.23457e+06".
Message& Message::operator<<(double argument) {
    return *this << formatted("%g", argument);
}

Message& Message::operator<<(float argument) {
    return *this << formatted("%g", static_cast<double>(argument));
}

Message& Message::operator<<(std::ostringstream& composite) {
    // The text is taken before the reset below, which empties the stream, clears its error flags
    // and restores default formatting. Without copyfmt, a std::hex or precision set for one
    // message would carry over into the next use of the shared stream.
    const std::string text = composite.str();
    static const std::ostringstream pristine;
    composite.str(std::string());
    composite.clear();
    composite.copyfmt(pristine);
    return *this << String(text.c_str(), static_cast<unsigned>(text.size()));
}
