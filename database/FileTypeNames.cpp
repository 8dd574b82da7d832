// FileTypeNames: the table of file type, system kind and phase type names.
#include "database/FileTypeNames.h"

#include "base/FlexibleArray.h"
#include "base/String.h"

namespace {

// Diagram and matrix file types of the modelling method.
constexpr const char* kFileTypes[FileTypeNames::kFileTypeCount] = {
    "dfd", "erd", "std", "scd", "csd", "sqd", "ucd", "pkd", "crm", "prm"};
constexpr const char* kSystemKind = "system";
constexpr const char* kDocumentKind = "document";
constexpr const char* kPhaseTypes[FileTypeNames::kPhaseTypeCount] = {
    "analysis", "design", "implementation", "test"};

// The names in the order in which they are made: file types, system kinds, phase types.
struct NameTable {
    String fileTypes[FileTypeNames::kFileTypeCount];
    String systemKind{kSystemKind};
    String documentKind{kDocumentKind};
    String phaseTypes[FileTypeNames::kPhaseTypeCount];

    NameTable() {
        for (int i = 0; i < FileTypeNames::kFileTypeCount; ++i) fileTypes[i] = kFileTypes[i];
        for (int i = 0; i < FileTypeNames::kPhaseTypeCount; ++i) phaseTypes[i] = kPhaseTypes[i];
    }
};

const NameTable& names() {
    static const NameTable* table = new NameTable;
    return *table;
}

void checkIndex(int i, int count) {
    if (i < 0 || i >= count) FlexibleArray::indexError();
}

}  // namespace

namespace FileTypeNames {

const String& fileType(int i) {
    checkIndex(i, kFileTypeCount);
    return names().fileTypes[i];
}

const String& systemKind() {
    return names().systemKind;
}

const String& documentKind() {
    return names().documentKind;
}

const String& phaseType(int i) {
    checkIndex(i, kPhaseTypeCount);
    return names().phaseTypes[i];
}

bool isDocumentKind(const String& type) {
    return type == documentKind();
}

}  // namespace FileTypeNames
