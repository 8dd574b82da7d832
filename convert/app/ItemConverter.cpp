// ItemConverter: an items file rewritten with the renamed item properties.
#include "convert/app/ItemConverter.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "convert/app/DescriptorText.h"
#include "convert/app/RepositoryTree.h"
#include "repository/core/PIProperty.h"
#include "repository/files/DeclarationsFile.h"
#include "repository/fileinfo/PSPropInfo.h"

#include <fcntl.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The items file cannot be read, or the new file not written completely.
constexpr int kItemsFileIncomplete = 112212;
constexpr int kCannotOpenForReading = 11017;
constexpr int kCannotOpenForWriting = 11018;
// The extension of the rewritten items file.
constexpr char kNewExtension[] = "new";
// The new file is a working file of this run, read by no one else.
constexpr int kNewFileMode = 0600;

// One rename rule: a property name, an optional condition on its value, and the change.
struct RenameRule {
    const char* name;
    bool (*applies)(const String& value);
    const char* newName;   // null: the name stays
    const char* newValue;  // null: the value stays
};

bool always(const String&) { return true; }
bool isSingleAccessWord(const String& value) {
    return !value.isEmpty() && std::strchr(value.chars(), '-') == nullptr;
}
bool isExternal(const String& value) { return value == "External"; }

const RenameRule kRenameRules[] = {
    {"attrib_access", &isSingleAccessWord, "attrib_visibility", nullptr},
    {"attrib_manipulator", &always, "attrib_access", nullptr},
    {"attribAccess", &always, "attrib_access", nullptr},
    {"class_interface", &isExternal, nullptr, "External Class"},
};

int cannotOpen(int number, const PathName& path) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, number) << path;
    return -1;
}

}  // namespace

int ItemConverter::renameProperty(String& name, String& value) {
    for (const RenameRule& rule : kRenameRules) {
        if (!(name == rule.name)) continue;
        if (!rule.applies(value)) return 0;
        if (rule.newName != nullptr) name = rule.newName;
        if (rule.newValue != nullptr) value = rule.newValue;
        return 1;
    }
    return 0;
}

int ItemConverter::convert() {
    if (guardWrites() != 0) return -1;
    const PathName converted = workingFile(kNewExtension);
    if (RepositoryTree::refuseLink(converted) != 0) return -1;
    if (adoptStored()) return 0;
    if (retrieve() != 0) return -1;
    const PathName working = workingFile();
    if (rewrite(working, converted) != 0) {
        discard(working);
        discard(converted);
        return -1;
    }
    removeOrWarn(working);
    if (store(kNewExtension) == 0) return 0;
    discard(converted);
    return -1;
}

int ItemConverter::rewrite(const PathName& working, const PathName& converted) const {
    std::ifstream in(working.fullName(), std::ios::in | std::ios::binary);
    if (!in.is_open()) return cannotOpen(kCannotOpenForReading, working);
    unsigned count = 0;
    if (DeclarationsFile::readHeader(in, working, count) != 0) return -1;
    std::ostringstream out(std::ios::out | std::ios::binary);
    const bool copied = DeclarationsFile::writeHeader(out, count) && copyItems(in, out, count);
    if (!copied || out.fail()) {
        ExceptionHandler::instance().add(ERROR, kItemsFileIncomplete) << working;
        return -1;
    }
    return writeNew(working, converted, out.str());
}

int ItemConverter::writeNew(const PathName& working, const PathName& converted, const std::string& text) {
    // A file left by an interrupted run goes first: the new file is made afresh, never
    // written through a link or into a file that another name shares.
    if (removeFile(converted, 1) != 0) return -1;
    const int descriptor =
        ::open(converted.fullName(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0) return cannotOpen(kCannotOpenForWriting, converted);
    if (writeTextAndClose(descriptor, converted.fullName(), text, kNewFileMode) == 0) return 0;
    ExceptionHandler::instance().add(ERROR, kItemsFileIncomplete) << working;
    return -1;
}

bool ItemConverter::copyItems(std::istream& in, std::ostream& out, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        DeclarationRecord record;
        if (!DeclarationsFile::readRecord(in, record)) return false;
        if (!DeclarationsFile::writeRecord(out, record)) return false;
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
