// The decomposition search's diagram decisions. See repository/files/FileDecompChecker.h.
#include "repository/files/FileDecompChecker.h"

#include "repository/diagram/Diagram_proxy.h"
#include "repository/FileVersion_operations.h"
#include "repository/File_operations.h"
#include "repository/files/File_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The dictionary is made for this many entries.
constexpr unsigned kDictionarySize = 2;

// Whether a declaration of declared scope decomposes an item whose definition has scope.
bool scopesMatch(int declared, int scope) {
    if (declared == scope) return true;
    // Two unequal scopes match only as the pair of phase scope and phase reference, in either
    // order; every other unequal pair is refused.
    return (declared == Item::PhaseScope && scope == Item::PhaseRefScope) ||
           (declared == Item::PhaseRefScope && scope == Item::PhaseScope);
}

}  // namespace

FileDecompChecker_::FileDecompChecker_(const Item& item, int scope, const ConfigVersion& context)
    : item(item), scope(scope), context(context), decided(&FileDecompChecker_::hashOf, kDictionarySize) {}

FileDecompChecker_::~FileDecompChecker_() = default;

// The hash is taken from the version's identifier, so handles with the same identifier hash alike.
uint32_t FileDecompChecker_::hashOf(const FileVersion& version) {
    return handleId(version).hash();
}

FileVersion FileDecompChecker_::versionOf(const Diagram& diagram) {
    return widened<FileVersion>(diagram);
}

int FileDecompChecker_::verdict(const Diagram& diagram) const {
    // The lookup answers a pointer, so a recorded 0 (refused) stays distinct from a missing entry,
    // which becomes -1.
    const int* known = decided.lookup(versionOf(diagram));
    return known == nullptr ? -1 : *known;
}

void FileDecompChecker_::check(const Diagram& diagram) {
    // A null diagram leaves no entry. A verdict recorded earlier, also one set directly through
    // record, ends the check before any declaration is searched.
    if (diagram.isNull() || verdict(diagram) != -1) return;
    const ItemKeeper keeper(static_cast<ItemKeeper_proxy*>(diagram.get()));
    const WorkItem declaration = keeper->findDeclaration(item, context);
    // The null test comes first because scope() needs a declaration. Finding none counts as a
    // refusal and is recorded as 0, so the search is not repeated for this diagram.
    const bool accepted = !declaration.isNull() && scopesMatch(declaration->scope(), scope);
    record(versionOf(diagram), accepted ? 1 : 0);
}

void FileDecompChecker_::record(const FileVersion& version, int verdict) {
    decided.insert(version, verdict);
}

void FileDecompChecker_::appendAccepted(ORB_Sequence<FileVersion>& resulting) const {
    ValueDictIter<FileVersion, int> entries(decided);
    for (ValueAssoc<FileVersion, int>* entry = entries.first(); entry != nullptr; entry = entries.next()) {
        // Writing at index length appends: with 3 versions present the next goes to index 3, and
        // what the caller already had stays in front.
        if (entry->value == 1) *resulting.at(resulting.length, 1) = entry->key;
    }
}

bool FileDecompChecker_::hasFileType(const FileVersion& version, const ORB_Sequence<String>& fileTypes) {
    // This test precedes any use of version, so without types the version's file is not asked for.
    if (fileTypes.length == 0) return true;
    const File file = static_cast<FileVersion_operations*>(version.operator->())->file();
    // A version without a file gets the empty type, which passes only if the list itself holds an
    // empty type.
    const FileType type = file.isNull() ? FileType() : static_cast<File_operations*>(file.operator->())->type();
    for (int32_t i = 0; i < fileTypes.length; ++i) {
        if (fileTypes[i] == type) return true;
    }
    return false;
}
