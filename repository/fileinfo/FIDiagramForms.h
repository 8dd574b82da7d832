// FIDiagramForms: the forms of the slots that the graph and matrix file infos share
// (FIDiagramInfo<Info, Handle> of FIDiagramInfo.h, over the diagram handle it holds): ending and
// forgetting the diagram, save's checks around the diagram's own sending of the changes, the
// part look-up, load, import, edit and attach, and the rebinding after a file change. Only the
// file infos' source files (FIGraph.cpp, FIMatrix.cpp) include it; each instantiates the forms
// there for its own diagram. It also holds what those source files use alike to turn the
// repository's parts into records: a part as its component, a diagram as its property object.
//
// The failures (ERROR, naming the diagram by its full name, "?" without one):
//     save without diagram                    112258, 112162 with "?"
//     save while not editing                  112259, 112162 with the diagram
//     importFrom without diagram              112258, 112149 with the given diagram
//     load, importFrom of a null diagram      112258, 112149 with "?"
//     edit, attachForEdit of a null diagram   112258, 112141 with "?"
//     attachForEdit: the property set's load  112141 with the diagram
#pragma once

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyObject_proxy.h"
// The forms reach into the diagram's proxy. Both proxies stand here, so that a file that makes
// a graph or matrix file info where the forms are in view (one compiled in a batch with the
// other diagram's file info) instantiates them whole.
#include "repository/diagram/Graph_proxy.h"
#include "repository/diagram/Matrix_proxy.h"
#include "repository/fileinfo/FIDiagramInfo.h"
#include "repository/fileinfo/PIPropInfo.h"

namespace diagramforms {

// What messages insert for a missing diagram.
constexpr char kNoObjectText[] = "?";

inline Message& pushError(int number) {
    return ExceptionHandler::instance().add(ERROR, number);
}

// ERROR 112258, then ERROR closing with "?": -1.
inline int refuseNull(int closing) {
    pushError(kMessageNoObject);
    pushError(closing) << kNoObjectText;
    return -1;
}

template <class Handle>
PropertyObject asPropertyObject(const Handle& diagram) {
    return widened<PropertyObject>(diagram);
}

// A diagram part as the component its record is loaded from.
template <class Handle>
Component asComponent(const Handle& part) {
    return widened<Component>(part);
}

}  // namespace diagramforms

template <class Info, class Handle>
void FIDiagramInfo<Info, Handle>::dropDiagram() {
    if (!diagram_.isNull() && editing() == 1) diagram_->quit();
    diagram_ = Handle();
}

template <class Info, class Handle>
int FIDiagramInfo<Info, Handle>::saveOwn() {
    using namespace diagramforms;
    if (diagram_.isNull()) {
        pushError(kMessageNoObject);
        pushError(kMessageNotSaved) << kNoObjectText;
        return -1;
    }
    if (editing() == 0) {
        pushError(kMessageNotEditing);
        pushError(kMessageNotSaved) << objectHandle(diagram_.get());
        return -1;
    }
    if (propertySet() != nullptr && propertySet()->editing() == 1 && propertySet()->save() != 0) return -1;
    ORB_Sequence<ItemDelta> itemChanges;
    if (info().sendChangesOwn(itemChanges) != 0) return -1;
    setResolvedItems(itemChanges);
    changesSaved();
    return 0;
}

template <class Info, class Handle>
FIPart* FIDiagramInfo<Info, Handle>::findPartOwn(const DiagramPart& part) {
    if (part.isNull()) return nullptr;
    if (const Component component = handleAs<Component>(part)) return findComponent(component);
    if (const CompLabel label = handleAs<CompLabel>(part)) return findLabel(label);
    if (const CompItemRef ref = handleAs<CompItemRef>(part)) return findItemRef(ref);
    return nullptr;
}

template <class Info, class Handle>
Diagram FIDiagramInfo<Info, Handle>::diagramOwn() {
    return widened<Diagram>(diagram_);
}

template <class Info, class Handle>
int FIDiagramInfo<Info, Handle>::importFromOwn(const Handle& other) {
    using namespace diagramforms;
    if (other.isNull()) return refuseNull(kMessageNotLoaded);
    if (diagram_.isNull()) {
        pushError(kMessageNoObject);
        pushError(kMessageNotLoaded) << objectHandle(other.get());
        return -1;
    }
    return loadContents(other, 1);
}

template <class Info, class Handle>
int FIDiagramInfo<Info, Handle>::loadOwn(const Handle& loaded) {
    using namespace diagramforms;
    if (!diagram_.isNull()) clear();
    diagram_ = loaded;
    if (loaded.isNull()) return refuseNull(kMessageNotLoaded);
    if (propertySet() != nullptr && propertySet()->load(asPropertyObject(loaded)) != 0) return -1;
    return loadContents(diagram_, 0);
}

template <class Info, class Handle>
int FIDiagramInfo<Info, Handle>::editOwn(const Handle& edited) {
    using namespace diagramforms;
    if (edited.isNull()) return refuseNull(kMessageNotEdited);
    if (load(edited) != 0 || edited->edit() != 0) return -1;
    startEditing();
    return 0;
}

template <class Info, class Handle>
int FIDiagramInfo<Info, Handle>::attachForEditOwn(const Handle& attached) {
    using namespace diagramforms;
    if (attached.isNull()) return refuseNull(kMessageNotEdited);
    if (!diagram_.isNull()) clear();
    diagram_ = attached;
    if (propertySet() != nullptr && propertySet()->load(asPropertyObject(attached)) != 0) {
        pushError(kMessageNotEdited) << objectHandle(attached.get());
        return -1;
    }
    startEditing();
    return 0;
}

template <class Info, class Handle>
void FIDiagramInfo<Info, Handle>::startEditing() {
    setEditing(1);
    if (propertySet() != nullptr) propertySet()->markLinkedEditing();
}

template <class Info, class Handle>
void FIDiagramInfo<Info, Handle>::applyItemChangesOwn(const Item& ref, const String& newSpacedName,
                                                      const ORB_Sequence<ItemChange>& changedItems,
                                                      const ORB_Sequence<FileChange>& fileChanges) {
    const OBID own = diagram_.objectId();
    for (int32_t i = 0; i < fileChanges.length && !own.isNil(); ++i) {
        if (fileChanges[i].first != own) continue;
        diagram_ = Handle(fileChanges[i].second);
        attachPropertySet();
        break;
    }
    FIFileInfo::applyItemChanges(ref, newSpacedName, changedItems);
}
