// ItemConverter: an items file rewritten with the renamed item properties.
#include "convert/app/ItemConverter.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "repository/core/PIProperty.h"
#include "repository/files/DeclarationsFile.h"
#include "repository/fileinfo/PSPropInfo.h"

#include <cstring>
#include <sstream>
#include <utility>

namespace {

// The items file cannot be read, or the new file not written completely.
constexpr int kItemsFileIncomplete = 112212;
// The extension of the rewritten items file.
constexpr char kNewExtension[] = "new";

// One rename rule: a property name, an optional condition on its value, and the change.
struct RenameRule {
    const char* name;
    bool (*applies)(const String& value);
    const char* newName;   // null: the name stays
    const char* newValue;  // null: the value stays
};

bool always(const String&) { return true; }
// The empty test comes first because strchr finds no '-' in an empty value either. "private"
// passes, "read-write" does not.
bool isSingleAccessWord(const String& value) {
    return !value.isEmpty() && std::strchr(value.chars(), '-') == nullptr;
}
bool isExternal(const String& value) { return value == "External"; }

// Each name stands here once, and a call applies at most one rule. So "attrib_manipulator" becomes
// "attrib_access" and stays that, although the first rule would rename an "attrib_access" found in
// the old contents.
const RenameRule kRenameRules[] = {
    {"attrib_access", &isSingleAccessWord, "attrib_visibility", nullptr},
    {"attrib_manipulator", &always, "attrib_access", nullptr},
    {"attribAccess", &always, "attrib_access", nullptr},
    {"class_interface", &isExternal, nullptr, "External Class"},
};

}  // namespace

int ItemConverter::renameProperty(String& name, String& value) {
    for (const RenameRule& rule : kRenameRules) {
        if (!(name == rule.name)) continue;
        // A matching name whose value fails the condition ends the search, leaving both strings
        // untouched.
        if (!rule.applies(value)) return 0;
        if (rule.newName != nullptr) name = rule.newName;
        if (rule.newValue != nullptr) value = rule.newValue;
        return 1;
    }
    return 0;
}

int ItemConverter::convert() {
    // Both working names are judged before adoptStored, which may already queue files for
    // deletion.
    if (guardWrites() != 0 || guardWorkingName(workingFile(kNewExtension)) != 0) return -1;
    // A second pass would damage converted contents: an "attrib_access" made from
    // "attrib_manipulator" with the value "private" would turn into "attrib_visibility".
    if (adoptStored()) return 0;
    std::string text;
    // Until the retrieval succeeds the noted leftovers stay on disk, so only the reader's files
    // are released here; later failures delete the leftovers too.
    if (retrieve(text) != 0) {
        releaseHistory();
        return -1;
    }
    std::string converted;
    if (rewrite(text, converted) != 0 || store(std::move(converted)) != 0) return failedAfterRetrieval();
    return 0;
}

int ItemConverter::rewrite(const std::string& text, std::string& converted) const {
    const PathName working = workingFile();
    std::istringstream in(text, std::ios::in | std::ios::binary);
    unsigned count = 0;
    if (DeclarationsFile::readHeader(in, working, count) != 0) return -1;
    std::ostringstream out(std::ios::out | std::ios::binary);
    // The count is written as read, because copyItems writes one record for each one it reads and
    // fails if the input ends early.
    const bool copied = DeclarationsFile::writeHeader(out, count) && copyItems(in, out, count);
    if (!copied || out.fail()) {
        ExceptionHandler::instance().add(ERROR, kItemsFileIncomplete) << working;
        return -1;
    }
    // Set only once the whole copy succeeded, so a failed rewrite hands no partial text to store.
    converted = out.str();
    return 0;
}

bool ItemConverter::copyItems(std::istream& in, std::ostream& out, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        DeclarationRecord record;
        if (!DeclarationsFile::readRecord(in, record)) return false;
        if (!DeclarationsFile::writeRecord(out, record)) return false;
        // Such a record has nothing more in the stream; reading a block here would consume the
        // next item's lines.
        if (!record.hasPropertyBlock()) continue;
        PSPropInfo block;
        block.read(in);
        if (in.fail()) return false;
        renameProperties(block);
        block.write(out);
        if (!out.good()) return false;
    }
    return true;
}

// Works on copies of name and value and writes them back only when a rule applied, so other
// properties stay as read and the order in the block is kept.
void ItemConverter::renameProperties(PSPropInfo& block) {
    for (int i = 0; i < block.properties().count(); ++i) {
        PIProperty* property = block.properties().at(i);
        String name = property->name;
        String value = property->value;
        if (renameProperty(name, value) == 0) continue;
        property->name = name;
        property->setValue(value);
    }
}
