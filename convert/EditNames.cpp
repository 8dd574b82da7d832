// Resolving edit specifiers against the open history, and checking edit names.
// See convert/EditNames.h.
#include "convert/EditNames.h"

#include "convert/EditHistory.h"
#include "convert/FscRun.h"

#include <climits>
#include <cstring>

namespace {

// Turns an edit specifier into an edit number and checks names before they are stored.
// resolveEditSpec splits the text at the first sign into a name and an offset, finds the base
// edit, adds the offset and checks the range. A name that is not reserved is searched for in the
// position table. validateEditName refuses the names that this splitting and search could not find
// again.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the optional sign and the digits of text; false when anything follows them, when
// a sign has no digits, or when the number does not fit 32 bits. A text without digits and
// without a sign is 0.
bool parseOffset(const char* text, long* value, bool* hasNumber) {
    bool negative = *text == '-';
    bool sign = negative || *text == '+';
    if (sign) ++text;
    *hasNumber = isDigit(*text);
    if (!*hasNumber) {
        *value = 0;
        return !sign && *text == '\0';
    }
    long number = 0;
    while (isDigit(*text)) {
        number = number * 10 + (*text - '0');
        // One past INT_MAX is let through here because 2147483648 with a minus sign is INT_MIN;
        // the range check after the sign is applied refuses it as a positive number.
        if (number > static_cast<long>(INT_MAX) + 1) return false;
        ++text;
    }
    if (*text != '\0') return false;
    if (negative) number = -number;
    if (number > INT_MAX || number < INT_MIN) return false;
    *value = number;
    return true;
}

bool namesHold(const char* names, const String& name) {
    const char* word = names;
    while (*word) {
        while (*word == ' ') ++word;
        const char* end = word;
        while (*end && *end != ' ' && *end != '\n' && *end != '\r') ++end;
        // Comparing the length first makes this a whole-word match, so "v1" does not match "v10".
        if (static_cast<unsigned>(end - word) == name.length() &&
            std::strncmp(word, name.chars(), name.length()) == 0) {
            return true;
        }
        if (*end == '\n' || *end == '\r') break;
        word = end;
    }
    return false;
}

// The newest edit whose names hold name, read from the position table.
long findNamedEdit(const String& name) {
    FscRun& run = fsc();
    if (run.verbosity >= 2) fscPrint("[Searching for edit name \"%s\"]\n", name.chars());
    long offset = run.tableOffset;
    // Going from the latest edit down makes the newest one win when several edits carry the same
    // name.
    for (long edit = run.latestEdit; edit >= run.firstEdit; --edit) {
        const char* text = readRecord(&run.history, offset, 'P');
        offset = -1;
        if (!text) fscSysFatal(&run.history, "Cannot read position line for edit %ld", edit);
        long number = 0, position = 0;
        const char* rest = parseNumber(text, &number);
        // The number at the start of each line must match the countdown, which catches a table
        // that is out of step with the header.
        if (!rest || number != edit) fscFatal("Bad position line for edit %ld", edit);
        rest = parseNumber(rest, &position);
        if (rest && namesHold(rest, name)) return edit;
    }
    fscFatal("Edit name \"%s\" does not exist for module \"%s\"", name.chars(), run.moduleName.chars());
}

}  // namespace

long resolveEditSpec(const char* spec) {
    FscRun& run = fsc();
    if (!spec) return run.latestEdit;
    const char* module = run.moduleName.chars();
    const char* numberPart = spec;
    // A leading sign or digit means there is no name part. Otherwise "v5+1" splits into "v5" and
    // "+1", and a plain "v5" leaves an empty offset that counts as 0.
    if (*spec != '-' && *spec != '+' && !isDigit(*spec)) {
        numberPart = spec + std::strcspn(spec, "+-");
    }
    String name(spec, static_cast<unsigned>(numberPart - spec));
    long number = 0;
    bool hasNumber = false;
    if (!parseOffset(numberPart, &number, &hasNumber) || (name.isEmpty() && !hasNumber)) {
        fscFatal("Bad edit name \"%s\" given for module \"%s\"", spec, module);
    }
    long edit = 0;
    if (name.isEmpty()) {
        // With latest edit 7, "-2" gives 5 and "0" gives 7, while "+2" gives edit 2, since a plus
        // sign without a name is not an offset.
        edit = number <= 0 ? run.latestEdit + number : number;
    } else if (name == "oldest") {
        edit = run.firstEdit + number;
    } else if (name == "newest") {
        edit = run.latestEdit + number;
    } else {
        edit = findNamedEdit(name) + number;
    }
    // Checked after the offset is added, so "newest+1" fails here like a number that is too high.
    if (edit < run.firstEdit || edit > run.latestEdit) {
        fscFatal("Edit number %ld for module \"%s\" is not in the range %ld to %ld", edit, module, run.firstEdit,
                 run.latestEdit);
    }
    return edit;
}

void validateEditName(char* name) {
    for (char* c = name; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
    if (*name == '\0') fscFatal("No edit name supplied");
    // Tested after lower-casing, so "Oldest" is refused too.
    if (std::strcmp(name, "oldest") == 0 || std::strcmp(name, "newest") == 0) {
        fscFatal("Edit name \"%s\" is reserved", name);
    }
    if (isDigit(*name)) fscFatal("Edit name \"%s\" cannot begin with a digit", name);
    if (std::strpbrk(name, "+-")) fscFatal("Edit name \"%s\" cannot contain plus or minus signs", name);
    for (const char* c = name; *c; ++c) {
        // The cast keeps bytes above 0x7f from being negative where char is signed, which would
        // make them count as control characters.
        if (static_cast<unsigned char>(*c) <= ' ' || *c == '\x7f') {
            fscFatal("Edit name \"%s\" cannot contain blanks or control characters", name);
        }
    }
}
