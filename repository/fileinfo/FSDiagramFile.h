// FSDiagramFile: what the graph and matrix diagram files (FSGraph.h, FSMatrix.h) do alike: the
// property, label and item-reference records they make from the repository (kept only when
// they find their owner), the head of load (the file opened, its first line checked against
// the file's magic line), the head and tail of save (no one-line field that breaks its line,
// the file opened, then closed and checked), the item references' qualifiers linked after a
// load, and the records along a chain of next links. Its messages are the diagram files'
// (FSGraph.h, FSMatrix.h list them).
#pragma once

#include "base/PathName.h"
#include "repository/CompItemRef.h"
#include "repository/CompLabel.h"
#include "repository/PropertyValue.h"
#include "repository/fileinfo/FIFileInfo.h"

#include <fstream>
#include <set>
#include <vector>

namespace diagramfile {

// The system error of a failed open, then 10202 with the path: -1.
int cannotOpen(const PathName& path);
// 170001 with the path: -1.
int notRead(const PathName& path);

// The record of the stored value, label or item reference, made for owner; null (destroyed,
// out of owner's change list) when it found no part, component or label of owner.
FIProperty* newProperty(FIFileInfo& owner, const PropertyValue& value, int copy);
FILabel* newLabel(FIFileInfo& owner, const CompLabel& label, int copy);
FICompItemRef* newItemRef(FIFileInfo& owner, const CompItemRef& ref, int copy);

// in opened on path and its first line read and equal to magic: 0; else the messages of a
// failed open, a missing first line or another first line: -1.
int openToLoad(std::ifstream& in, const PathName& path, const char* magic);
// Every item reference of every label of info's components links its qualifier.
void resolveQualifiers(const FIFileInfo& info);

// No one-line field of info breaks its line (170009 with the path and the record's identifier
// otherwise) and out is opened on path, emptied: 0; else -1 and no file is opened.
int openToSave(std::ofstream& out, const FIFileInfo& info, const PathName& path);
// out closed: 0 when nothing failed, else 170003 with the path and -1.
int closeSaved(std::ofstream& out, const PathName& path);

// The records along next from head, up to the first one met again.
template <class Record>
std::vector<const Record*> chainFrom(const Record* head) {
    std::vector<const Record*> chain;
    std::set<const Record*> met;
    for (const Record* record = head; record != nullptr && met.insert(record).second; record = record->next) {
        chain.push_back(record);
    }
    return chain;
}

}  // namespace diagramfile

// The file info FileInfo (FIGraph, FIMatrix) whose property, label and item-reference records
// from the repository are made in their stored form, as the diagram files make every record.
template <class FileInfo>
class FSDiagramFile : public FileInfo {
public:
    FIProperty* newProperty(const PropertyValue& value, int copy) override {
        return diagramfile::newProperty(*this, value, copy);
    }
    FILabel* newLabel(const CompLabel& label, int copy) override { return diagramfile::newLabel(*this, label, copy); }
    FICompItemRef* newItemRef(const CompItemRef& ref, int copy) override {
        return diagramfile::newItemRef(*this, ref, copy);
    }
};
