// What the graph and matrix diagram files do alike. See repository/fileinfo/FSDiagramFile.h.
#include "repository/fileinfo/FSDiagramFile.h"

#include "base/ExceptionHandler.h"
#include "message/Messages10.h"
#include "message/Messages170.h"
#include "repository/fileinfo/FSCompItemRef.h"
#include "repository/fileinfo/FSComponent.h"
#include "repository/fileinfo/FSLabel.h"
#include "repository/fileinfo/FSProperty.h"
#include "repository/fileinfo/PSObject.h"
#include "repository/fileinfo/RecordLists.h"

namespace diagramfile {

// Holds the steps that saving and loading a graph or a matrix share. The opening and closing
// functions put their messages into the exception handler and return 0 or -1, and a caller goes on
// only after 0. The record makers build a record in its stored form and keep it only if it found
// its owner.
int cannotOpen(const PathName& path) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, kMessageCannotOpen) << path;
    return -1;
}

int notRead(const PathName& path) {
    ExceptionHandler::instance().add(ERROR, kMessageDiagramNotRead) << path;
    return -1;
}

// The constructor leaves part null when it finds no owner for the record, so the pointer shows
// whether the record may stay. Labels test component and item references test label in the same
// way.
FIProperty* newProperty(FIFileInfo& owner, const PropertyValue& value, int copy) {
    auto* record = new FSProperty(&owner, value, copy);
    return recordlists::kept<FIProperty>(record, record->part != nullptr, &FIFileInfo::removePropertyChange, owner);
}

FILabel* newLabel(FIFileInfo& owner, const CompLabel& label, int copy) {
    auto* record = new FSLabel(&owner, label, copy);
    return recordlists::kept<FILabel>(record, record->component != nullptr, &FIFileInfo::removeLabelChange, owner);
}

FICompItemRef* newItemRef(FIFileInfo& owner, const CompItemRef& ref, int copy) {
    auto* record = new FSCompItemRef(&owner, ref, copy);
    return recordlists::kept<FICompItemRef>(record, record->label != nullptr, &FIFileInfo::removeItemRefChange, owner);
}

int openToLoad(std::ifstream& in, const PathName& path, const char* magic) {
    in.open(path.fullName());
    if (!in.is_open()) return cannotOpen(path);
    String line;
    if (PSObject::readFirstLine(in, line, PSObject::kMagicLineLimit) != 0) {
        // An empty file leaves the stream ended but not bad, so it gets no system error, only the
        // message of notRead.
        if (in.bad()) ExceptionHandler::instance().add(Message::systemError());
        return notRead(path);
    }
    if (line != magic) {
        ExceptionHandler::instance().add(WARNING, kMessageExpected) << magic;
        ExceptionHandler::instance().add(ERROR, kMessageNotKind) << line;
        return -1;
    }
    return 0;
}

void resolveQualifiers(const FIFileInfo& info) {
    for (int c = 0; c < info.components().count(); ++c) {
        const QZList<FILabel>& labels = info.components().at(c)->labels;
        for (int l = 0; l < labels.count(); ++l) {
            for (int r = 0; r < labels.at(l)->itemRefs.count(); ++r) labels.at(l)->itemRefs.at(r)->resolveQualifier();
        }
    }
}

int openToSave(std::ofstream& out, const FIFileInfo& info, const PathName& path) {
    if (const FIObject* breaking = FSComponent::lineBreaking(info)) {
        ExceptionHandler::instance().add(ERROR, kMessageLineBreak) << path << breaking->id.asString();
        return -1;
    }
    // Truncation empties an existing file here, so the check that can refuse the save has to come
    // first.
    out.open(path.fullName(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) return cannotOpen(path);
    return 0;
}

int closeSaved(std::ofstream& out, const PathName& path) {
    out.close();
    // close writes out what is still buffered, and an earlier failed write stays marked on the
    // stream, so this one test covers the whole save.
    if (!out.fail()) return 0;
    ExceptionHandler::instance().add(ERROR, kMessageDiagramNotWritten) << path;
    return -1;
}

}  // namespace diagramfile
