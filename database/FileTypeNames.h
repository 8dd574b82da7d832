// FileTypeNames: the process-wide names of file types, system kinds and phase types shared
// by the repository classes.
//
// The project structure compares a system's type with the two system kinds ("system" and
// "document") by exact, case-sensitive comparison: the documents linked to a phase are
// listed before its other systems, and a system file reference is accepted only from a
// system of kind document to a system of kind system. The ten diagram and matrix file type
// names and the four phase type names of the modelling method complete the table; this
// program does not read them. Every name is made on first use and kept until exit.
#pragma once

class String;

namespace FileTypeNames {

constexpr int kFileTypeCount = 10;
constexpr int kPhaseTypeCount = 4;

// File type i (0 <= i < kFileTypeCount): three lower-case letters. Any other index aborts
// with the index error.
const String& fileType(int i);
// "system" and "document".
const String& systemKind();
const String& documentKind();
// Phase type i (0 <= i < kPhaseTypeCount). Any other index aborts with the index error.
const String& phaseType(int i);

// Whether type is exactly the document kind "document".
bool isDocumentKind(const String& type);

}  // namespace FileTypeNames
