// Host facts from the C library: gethostname and getaddrinfo for the host, the password
// database for the user, the environment for the home directory, clock_gettime for the time.
#include "base/ZQHost.h"

#include "base/Environ.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/TimeUnits.h"
#include "base/ZQVar.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Room for a host name: the longest name the system may report, with its terminating zero.
constexpr std::size_t kHostNameBuffer = 513;

char* duplicate(const char* text) {
    if (text == nullptr) return nullptr;
    std::size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

String lowerCase(const char* text) {
    String lower(text);
    lower.toLower();
    return lower;
}

// The first IPv4 address of host, first byte most significant; false when it does not
// resolve.
bool firstIPv4Address(const char* host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    address = ntohl(ipv4->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

// The home directory named by the password database for the effective user, or empty.
String passwordHome() {
    const passwd* entry = ::getpwuid(::geteuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return String();
    return String(entry->pw_dir);
}

// The "etc" directory of ZQ_HOME, or empty when ZQ_HOME is not set.
String etcOfFrameworkHome() {
    const char* value = Environ::get("ZQ_HOME");
    if (value == nullptr || *value == '\0') return String();
    return dirOrDot(ZQVar::withoutMode(value)) / "etc";
}

}  // namespace

ZQ_Host::ZQ_Host() {
    char buffer[kHostNameBuffer];
    if (::gethostname(buffer, sizeof buffer) != 0) return;
    buffer[sizeof buffer - 1] = '\0';
    resolve(buffer);
}

ZQ_Host::ZQ_Host(const char* systemName) {
    resolve(systemName);
}

ZQ_Host::ZQ_Host(const ZQ_Host& other) : address_(other.address_), name_(duplicate(other.name_)) {}

ZQ_Host& ZQ_Host::operator=(const ZQ_Host& other) {
    if (this == &other) return *this;
    char* copy = duplicate(other.name_);
    delete[] name_;
    name_ = copy;
    address_ = other.address_;
    return *this;
}

ZQ_Host::~ZQ_Host() {
    delete[] name_;
}

void ZQ_Host::resolve(const char* systemName) {
    if (systemName == nullptr) return;
    if (firstIPv4Address(systemName, address_)) {
        name_ = duplicate(lowerCase(systemName).chars());
    } else {
        address_ = 0;
        name_ = duplicate(systemName);
    }
}

const char* ZQ_Host::userNameOf(unsigned int uid) {
    static String name;
    errno = 0;
    const passwd* entry = ::getpwuid(static_cast<uid_t>(uid));
    if (entry == nullptr || entry->pw_name == nullptr || *entry->pw_name == '\0') {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(Message::systemError());
        errors.add(ERROR, 11060) << uid;
        return "";
    }
    name = lowerCase(entry->pw_name);
    return name.chars();
}

const char* ZQ_Host::userName() {
    static String known;
    if (!known.isEmpty()) return known.chars();
    known = userNameOf(::geteuid());
    return known.chars();
}

const char* ZQ_Host::homeDirectory() {
    static const String home = computeHomeDirectory();
    return home.chars();
}

String ZQ_Host::computeHomeDirectory() {
    const char* home = Environ::get("HOME");
    if (home != nullptr && *home != '\0') return String(home);
    String fromPasswords = passwordHome();
    if (!fromPasswords.isEmpty()) return fromPasswords;
    return etcOfFrameworkHome();
}

const char* ZQ_Host::administratorName() {
    return "administrator";
}

const char* ZQ_Host::index(const char* text, int c) {
    return std::strchr(text, c);
}

const char* ZQ_Host::rindex(const char* text, int c) {
    return std::strrchr(text, c);
}

void ZQ_Host::gettimeofday(timeval* time) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    time->tv_sec = now.tv_sec;
    time->tv_usec = (now.tv_nsec / kNanosecondsPerMillisecond) * kMicrosecondsPerMillisecond;
}
