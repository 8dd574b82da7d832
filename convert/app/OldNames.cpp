// The cleaning of 6.1 names. See convert/app/OldNames.h.
#include "convert/app/OldNames.h"

namespace {

// Both cleaning functions replace this one character and differ only in what they put in its
// place.
constexpr char kSlash[] = "/";
constexpr char kNameReplacement = '_';
constexpr char kTypeReplacement = '-';

}  // namespace

// Cannot be undone: "a/b" and "a_b" both give "a_b".
String cleanedName(const String& name) {
    return replaceChars(name, String(kSlash), kNameReplacement);
}

// "a/b" gives "a-b".
String cleanedType(const String& type) {
    return replaceChars(type, String(kSlash), kTypeReplacement);
}
