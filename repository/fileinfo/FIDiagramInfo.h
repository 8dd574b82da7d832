// FIDiagramInfo: the virtual slots that the graph and matrix file infos (FIGraph.h, FIMatrix.h)
// share over their diagram handle Handle (Graph, Matrix), and the diagram itself: FIFileInfo's
// clear, save, findPart, diagram, forgetChanges and changesSaved, and importFrom, load, edit,
// attachForEdit, applyItemChanges and loadContents. Each slot is inline and calls a form of its
// own (clearOwn, saveOwn, ...), so that the file info keeps no key function (FIGraph.h says
// why). The forms the two share are this class's, defined in FIDiagramForms.h and instantiated
// in the file info's .cpp file; the others (clearOwn, forgetChangesOwn, changesSavedOwn,
// loadContentsOwn, and sendChangesOwn, save's call of the diagram) are Info's, in its .cpp
// file. What each form does is said at the file info.
#pragma once

#include "base/String.h"
#include "repository/Diagram.h"
#include "repository/DiagramPart.h"
#include "repository/Item.h"
#include "repository/fileinfo/FIFileInfo.h"
#include "templates/ORB_Sequence.h"

template <class Info, class Handle>
class FIDiagramInfo : public FIFileInfo {
public:
    // Ends the repository edit while editing (its answer ignored), forgets the diagram, then
    // the file info's clear (no deleted records).
    void clear() override { info().clearOwn(); }
    // The changes to the diagram's save operation: 0 or -1.
    int save() override { return info().saveOwn(); }
    // The component, label or item reference the part stands for.
    FIPart* findPart(const DiagramPart& part) override { return info().findPartOwn(part); }
    // The diagram (null while closed).
    Diagram diagram() override { return info().diagramOwn(); }
    // Empties the change lists of the diagram's records (destroying the deleted records), then
    // the file info's lists. The records stay listed by their kinds: they are still there.
    void forgetChanges() override { info().forgetChangesOwn(); }
    // After a save: the change lists settle (deleted records destroyed, every other record
    // unchanged), then the file info's lists.
    void changesSaved() override { info().changesSavedOwn(); }
    // The other diagram's content added as created records with fresh identifiers: 0 or -1.
    virtual int importFrom(const Handle& other) { return info().importFromOwn(other); }
    // The diagram's content in place of anything held, with its property set when one is
    // attached: 0 or -1.
    virtual int load(const Handle& loaded) { return info().loadOwn(loaded); }
    // load, then the repository's edit; editing: 0 or -1.
    virtual int edit(const Handle& edited) { return info().editOwn(edited); }
    // Bound to the diagram for editing without content and without the repository's edit: 0
    // or -1.
    virtual int attachForEdit(const Handle& attached) { return info().attachForEditOwn(attached); }
    // A file change of the diagram (the first naming it) rebinds it and its property set, then
    // the item changes reach every component.
    virtual void applyItemChanges(const Item& ref, const String& newSpacedName,
                                  const ORB_Sequence<ItemChange>& changedItems,
                                  const ORB_Sequence<FileChange>& fileChanges) {
        info().applyItemChangesOwn(ref, newSpacedName, changedItems, fileChanges);
    }
    using FIFileInfo::applyItemChanges;
    // The content of the diagram through its load operation, as records of this file info (copy
    // as asNew): 0 or -1.
    virtual int loadContents(const Handle& contents, int asNew) { return info().loadContentsOwn(contents, asNew); }

protected:
    // The forms the graph and the matrix share (FIDiagramForms.h). dropDiagram ends the
    // repository edit while editing (its answer ignored) and forgets the diagram.
    void dropDiagram();
    int saveOwn();
    FIPart* findPartOwn(const DiagramPart& part);
    Diagram diagramOwn();
    int importFromOwn(const Handle& other);
    int loadOwn(const Handle& loaded);
    int editOwn(const Handle& edited);
    int attachForEditOwn(const Handle& attached);
    void applyItemChangesOwn(const Item& ref, const String& newSpacedName, const ORB_Sequence<ItemChange>& changedItems,
                             const ORB_Sequence<FileChange>& fileChanges);

    // The diagram (null while closed).
    Handle diagram_;

private:
    Info& info() { return static_cast<Info&>(*this); }
    // Editing, with the attached property set's editing flag.
    void startEditing();
};
