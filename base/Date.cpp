// Date: seconds since 1970 and their text form by DATE_FORMAT.
#include "base/Date.h"

#include "base/String.h"

#include <cstdlib>
#include <ctime>

namespace {

// The text form when DATE_FORMAT is unset or empty: "Tue Mar  4 09:05:07 2025".
constexpr const char* kDefaultFormat = "%a %b %e %H:%M:%S %Y";
// Room for the usual date texts (99 characters), and for long formats a second attempt.
constexpr std::size_t kShortBuffer = 100;
constexpr std::size_t kLongBuffer = 1000;

const char* dateFormat() {
    const char* format = std::getenv("DATE_FORMAT");
    return format != nullptr && *format != '\0' ? format : kDefaultFormat;
}

// The formatted text, or false when it does not fit into size - 1 characters. A format
// whose text is truly empty gives the empty text (strftime cannot tell the two apart).
template <std::size_t size>
bool format(const std::tm& local, const char* pattern, String& text) {
    char buffer[size];
    std::size_t length = std::strftime(buffer, size, pattern, &local);
    if (length == 0) return false;
    text = String(buffer, static_cast<unsigned>(length));
    return true;
}

}  // namespace

Date::~Date() = default;

std::int32_t Date::now() {
    return static_cast<std::int32_t>(std::time(nullptr));
}

String Date::text() const {
    std::time_t when = seconds_;
    std::tm local{};
    ::tzset();  // follow a TZ changed since the last conversion
    if (::localtime_r(&when, &local) == nullptr) return String();
    const char* pattern = dateFormat();
    String text;
    if (format<kShortBuffer>(local, pattern, text)) return text;
    if (format<kLongBuffer>(local, pattern, text)) return text;
    return String();
}
