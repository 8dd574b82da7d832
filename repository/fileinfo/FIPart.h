// The file-info part records: the in-memory form of a diagram's content (held by an FIFileInfo)
// and, at the same time, the change records the editors exchange with the repository.
//
//   FIObject        id, sourceId, state, fileInfo (not owned; null for a detached record)
//   FIPart          + properties (owned)
//   FIProperty      + objectId (the owning part's id), name, value, part (not owned)
//   FIComponent     + type, labels (owned)
//   FILabel         + componentId, type, value, persistent (a stored row exists),
//                     itemRefs (owned), component (not owned)
//   FICompItemRef   + labelId, qualifierId, itemType, scope (0 phase reference, 1 system,
//                     2 file, 3 qualified), qualifierItem, nameBegin, nameLength (-1: from the
//                     start / to the end), name, trimmedName, item, qualifier, qualifiedRefs
//                     (neither owned), label (not owned)
//
// Change states: 0 unchanged, 1 created, 2 deleted (a separate record standing only in a change
// list), 3 changed. setState(new): an equal state changes nothing; from 0 the record enters its
// file info's change list for its kind; a created record stays created unless set back to 0;
// otherwise it takes new. Components keep no list here. A label set to 3 first marks its
// references changed and cuts their names anew; a label without stored row stays unchanged when
// set from 0 to 3. A reference leaving 0 passes the new state to the references it qualifies.
//
// Destroying a record of a file info takes it out of its owner's list and its change list and,
// unless the file info is clearing or the record was created, leaves a deleted record in that
// change list (a label only when it has a stored row; a component never). A destroyed qualifier
// turns the references it qualified into changed, qualified-by-nothing references.
//
// Copies and assignments are detached values: identifiers, state and value fields, never the
// owner pointers or the owned lists. They travel over the ORB in the wire forms below. What a
// detached value needs is inline here, since the generated classes of the tests' implementations
// carry the records without the repository library; loading from repository objects and the item
// resolution are in FIPart.cpp.
#pragma once

#include "base/QZList.h"
#include "base/RTTI.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"
#include "repository/CompItemRef.h"
#include "repository/CompLabel.h"
#include "repository/Component.h"
#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/PropertyValue.h"
#include "repository/WorkItem.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/fileinfo/FIFileInfo.h"

#include <typeinfo>

class FIObject {
public:
    static constexpr int kUnchanged = 0;
    static constexpr int kCreated = 1;
    static constexpr int kRemoved = 2;
    static constexpr int kChanged = 3;

    FIObject() = default;
    FIObject(const FIObject& other) : id(other.id), sourceId(other.sourceId), state(other.state) {}
    FIObject& operator=(const FIObject& other) {
        id = other.id;
        sourceId = other.sourceId;
        state = other.state;
        fileInfo = nullptr;
        return *this;
    }
    virtual ~FIObject() = default;

    // Stores the state only; the records replace it with their transitions.
    virtual void setState(int newState) { state = newState; }
    void setFileInfo(FIFileInfo* owner) { fileInfo = owner; }

    OBID id;
    OBID sourceId;
    int state = kUnchanged;
    FIFileInfo* fileInfo = nullptr;

protected:
    // A record of the stored object of identifier stored in owner: with copy 0 that
    // identifier, unchanged; otherwise a copy of it (sourceId) under a fresh identifier of the
    // stored object's class, created.
    FIObject(FIFileInfo* owner, const OBID& stored, int copy);
    // A new record of owner: a fresh identifier of className (nil without diagram), created.
    FIObject(FIFileInfo* owner, const char* className)
        : id(freshId(owner, className, 0)), state(kCreated), fileInfo(owner) {}
    // The deleted record of live: its identifiers, state kRemoved, detached.
    struct Deleted {};
    FIObject(Deleted, const FIObject& live) : id(live.id), sourceId(live.sourceId), state(kRemoved) {}

    // Whether setState(newState) changes the state: not for the state it has, nor for a
    // created record that would take anything but kUnchanged.
    bool takesState(int newState) const { return newState != state && (state != kCreated || newState == kUnchanged); }
    // Whether the file info records deletions now (it exists and is not clearing).
    bool recordsDeletion() const { return fileInfo != nullptr && fileInfo->clearing() == 0; }
    // An identifier of className with the implementation id and table id of owner's diagram;
    // without diagram nil, or for a copy (copy not 0) implementation id and table id 0.
    static OBID freshId(FIFileInfo* owner, const String& className, int copy) {
        const Diagram diagram = owner != nullptr ? owner->diagram() : Diagram();
        if (diagram.isNull()) return copy != 0 ? OBID::create(className, 0, 0) : OBID::nil();
        const OBID diagramId = diagram.objectId();
        return OBID::create(className, diagramId.implemId, diagramId.extra);
    }
};

class FIPart : public FIObject {
public:
    FIPart() = default;
    FIPart(const FIPart& other) : FIObject(other) {}
    FIPart& operator=(const FIPart& other) {
        FIObject::operator=(other);
        return *this;
    }
    // Destroys the properties.
    ~FIPart() override { destroyProperties(); }

    // A new, created property of this part (the part belongs to a file info).
    virtual FIProperty* createProperty(const String& name, const String& value);
    // The last property of that name; null when none.
    virtual FIProperty* findProperty(const String& name);
    // Its value; empty when none.
    virtual String getPropertyValue(const String& name);
    // An empty value removes the property; an existing one takes the value; otherwise a
    // deleted record of this part and name is taken back from the property changes (searched
    // from the end) as the unchanged stored property it was, and takes the value; otherwise a
    // new property.
    virtual void setProperty(const String& name, const String& value);
    // Destroys findProperty(name), which leaves its deleted record; nothing when none.
    virtual void removeProperty(const String& name);

    void addProperty(FIProperty* property) { properties.append(property); }
    void detachProperty(FIProperty* property) { properties.remove(property); }
    // Destroys every property, the first remaining one each time.
    void destroyProperties();

    // Owned.
    QZList<FIProperty> properties;

protected:
    FIPart(FIFileInfo* owner, const OBID& stored, int copy) : FIObject(owner, stored, copy) {}
    FIPart(FIFileInfo* owner, const char* className) : FIObject(owner, className) {}
    FIPart(Deleted, const FIPart& live) : FIObject(Deleted{}, live) {}
};

class FIProperty : public FIObject {
public:
    FIProperty() = default;
    FIProperty(const FIProperty& other) : FIObject(other), objectId(other.objectId), name(other.name), value(other.value) {}
    // The stored value as a record of owner (copy as FIObject's): attached to the part that
    // owner finds for the value's property object (objectId then that part's id), and entered
    // in the property changes when not unchanged.
    FIProperty(FIFileInfo* owner, const PropertyValue& stored, int copy);
    // A new property of owner's part: created, appended to its properties and to the property
    // changes.
    FIProperty(FIPart* owner, const String& newName, const String& newValue)
        : FIObject(owner->fileInfo, "PropertyValue"), objectId(owner->id), name(newName), value(newValue) {
        attachTo(owner);
        if (fileInfo != nullptr) fileInfo->addPropertyChange(this);
    }
    FIProperty& operator=(const FIProperty& other) {
        FIObject::operator=(other);
        objectId = other.objectId;
        name = other.name;
        value = other.value;
        part = nullptr;
        return *this;
    }
    ~FIProperty() override {
        if (part != nullptr) part->detachProperty(this);
        if (fileInfo == nullptr) return;
        if (state != kUnchanged) fileInfo->removePropertyChange(this);
        if (recordsDeletion() && state != kCreated) new FIProperty(Deleted{}, *this);
    }

    void setState(int newState) override {
        if (!takesState(newState)) return;
        if (state == kUnchanged && fileInfo != nullptr) fileInfo->addPropertyChange(this);
        state = newState;
    }
    // On a property of a part in a file info, a different text becomes the value and marks
    // the property changed.
    virtual void setValue(const String& text) {
        if (part == nullptr || fileInfo == nullptr || text == value) return;
        value = text;
        setState(kChanged);
    }
    // Sets the part pointer only.
    void setPart(FIPart* owner) { part = owner; }
    // Appended to owner's properties, with owner as part.
    void attachTo(FIPart* owner) {
        owner->addProperty(this);
        part = owner;
    }

    OBID objectId;
    String name;
    String value;
    FIPart* part = nullptr;

protected:
    // The deleted record of live, appended to live's property changes.
    FIProperty(Deleted, const FIProperty& live)
        : FIObject(Deleted{}, live), objectId(live.objectId), name(live.name), value(live.value) {
        live.fileInfo->addPropertyChange(this);
    }
};

class FIComponent : public FIPart, public virtual RTTI {
public:
    FIComponent() = default;
    FIComponent(const FIComponent& other) : RTTI(other), FIPart(other), type(other.type) {}
    // The stored component as a record of owner (copy as FIObject's), appended to its
    // components.
    FIComponent(FIFileInfo* owner, const Component& stored, int copy);
    // A new component of owner of the graph or matrix class className: created, appended to
    // its components.
    FIComponent(FIFileInfo* owner, const char* className, const String& newType)
        : FIPart(owner, className), type(newType) {
        if (fileInfo != nullptr) fileInfo->addComponent(this);
    }
    FIComponent& operator=(const FIComponent& other) {
        FIPart::operator=(other);
        type = other.type;
        return *this;
    }
    // Destroys the labels, leaves the file info's components; the properties go with the part.
    ~FIComponent() override;

    const std::type_info& typeId() const override { return typeid(FIComponent); }
    void* castTo(const std::type_info& wanted) override {
        if (wanted == typeid(FIComponent)) return this;
        return RTTI::castTo(wanted);
    }
    // On a component of a file info, a different type is stored and marks it changed.
    virtual void setType(const String& newType) {
        if (fileInfo == nullptr || newType == type) return;
        type = newType;
        setState(kChanged);
    }
    // The last label of that type; null when none.
    virtual FILabel* findLabel(const String& labelType);

    void addLabel(FILabel* label) { labels.append(label); }
    void removeLabel(FILabel* label) { labels.remove(label); }
    // FILabel::applyItemChanges of every label in list order.
    void applyItemChanges(const Item& ref, const String& newSpacedName, const ORB_Sequence<ItemChange>& changedItems);

    String type;
    // Owned.
    QZList<FILabel> labels;

protected:
    // The deleted record of live: its identifiers and type; it enters no list.
    FIComponent(Deleted, const FIComponent& live) : RTTI(live), FIPart(Deleted{}, live), type(live.type) {}
};

class FILabel : public FIPart {
public:
    FILabel() = default;
    FILabel(const FILabel& other)
        : FIPart(other), componentId(other.componentId), type(other.type), value(other.value), persistent(other.persistent) {}
    // The stored label as a record of owner (copy as FIObject's), attached to the component
    // owner finds for it; unchanged it is persistent, otherwise not and in the label changes.
    FILabel(FIFileInfo* owner, const CompLabel& stored, int copy);
    // A new label of owner without text: no stored row, unchanged, outside the label changes
    // until it gets text.
    FILabel(FIComponent* owner, const String& newType)
        : FIPart(owner->fileInfo, "CompLabel"), componentId(owner->id), type(newType) {
        owner->addLabel(this);
        component = owner;
        setState(kUnchanged);
    }
    FILabel& operator=(const FILabel& other) {
        FIPart::operator=(other);
        componentId = other.componentId;
        type = other.type;
        value = other.value;
        persistent = other.persistent;
        component = nullptr;
        return *this;
    }
    ~FILabel() override;

    void setState(int newState) override;
    // Moves the label of a file info to another component of the same file info, marked
    // changed; nothing otherwise.
    virtual void setComponent(FIComponent* newComponent);
    // The label's text: cleared, given, or changed, with the change lists kept as a save needs.
    virtual void setValue(const String& newValue);

    void setType(const String& newType) {
        type = newType;
        setState(kChanged);
    }
    // Replaces the name of the reference at begin (oldName without its outer white space)
    // by newName; references further on shift by the length difference. A stretch that does
    // not lie in the text changes nothing.
    void replaceName(int begin, const String& oldName, const String& newName);
    // FICompItemRef::applyItemChanges of every reference in list order.
    void applyItemChanges(const Item& ref, const String& newSpacedName, const ORB_Sequence<ItemChange>& changedItems);
    void addItemRef(FICompItemRef* ref) { itemRefs.append(ref); }
    void removeItemRef(FICompItemRef* ref) { itemRefs.remove(ref); }
    // Sets the component pointer only. Nothing in the system calls it; it completes the
    // class's interface.
    void setComponentLink(FIComponent* owner) { component = owner; }
    // Destroys every item reference, the first remaining one each time.
    void destroyItemRefs();

    OBID componentId;
    String type;
    String value;
    int persistent = 0;
    // Owned.
    QZList<FICompItemRef> itemRefs;
    FIComponent* component = nullptr;

protected:
    // The deleted record of live (persistent), appended to live's label changes.
    FILabel(Deleted, const FILabel& live)
        : FIPart(Deleted{}, live), componentId(live.componentId), type(live.type), value(live.value), persistent(1) {
        live.fileInfo->addLabelChange(this);
    }
};

class FICompItemRef : public FIPart {
public:
    static constexpr int kQualifiedScope = 3;
    static constexpr int kSystemScope = 1;

    FICompItemRef() = default;
    FICompItemRef(const FICompItemRef& other) : FIPart(other) { copyValues(other); }
    // The stored reference as a record of owner (copy as FIObject's), attached to the label
    // owner finds for it; a record not unchanged enters the item-reference changes and, with a
    // qualifier item, has that item moved from the source diagram's file to this one's.
    FICompItemRef(FIFileInfo* owner, const CompItemRef& stored, int copy);
    // New references in owner of the name at begin, length in its text: of a scope kind; of a
    // qualifier item (scope 3); of a qualifying reference (its scope and id, listed by it).
    FICompItemRef(FILabel* owner, const String& newItemType, int begin, int length, int scopeKind)
        : FICompItemRef(owner, newItemType, begin, length) {
        scope = scopeKind;
        attach();
    }
    FICompItemRef(FILabel* owner, const String& newItemType, int begin, int length, const Item& qualifying)
        : FICompItemRef(owner, newItemType, begin, length) {
        qualifierItem = qualifying;
        attach();
    }
    FICompItemRef(FILabel* owner, const String& newItemType, int begin, int length, FICompItemRef* qualifying)
        : FICompItemRef(owner, newItemType, begin, length) {
        scope = qualifying->scope;
        qualifierId = qualifying->id;
        qualifying->qualifiedRefs.append(this);
        qualifier = qualifying;
        attach();
    }
    FICompItemRef& operator=(const FICompItemRef& other) {
        FIPart::operator=(other);
        copyValues(other);
        return *this;
    }
    ~FICompItemRef() override;

    void setState(int newState) override;
    // Each stores a different value, marks the reference changed and cuts its name anew.
    virtual void setNameBegin(int begin) {
        if (begin == nameBegin) return;
        nameBegin = begin;
        setState(kChanged);
        updateName();
    }
    virtual void setNameLength(int length) {
        if (length == nameLength) return;
        nameLength = length;
        setState(kChanged);
        updateName();
    }

    // A different scope kind is stored and marks the reference changed.
    void setScope(int newScope) {
        if (newScope == scope) return;
        scope = newScope;
        setState(kChanged);
    }
    // A different qualifier item replaces any qualifier: the reference is qualified by it
    // (scope 3), unresolved and changed.
    void setQualifierItem(const Item& newItem);
    // A different qualifying reference (null: none, scope 3) replaces any qualifier; the
    // reference takes its id and scope, is listed by it, unresolved and changed.
    void setQualifier(FICompItemRef* newQualifier);
    // Moves the reference to newLabel, cuts its name there and marks it changed.
    void setLabel(FILabel* newLabel);
    // Cuts name and trimmedName from the label's text and forgets item. The begin -1 reads as
    // 0 and the length -1 as the rest of the text; a span that does not lie inside the text
    // (a negative begin or length among them) gives empty names.
    void updateName();
    // The item of the name (see FIPart.cpp); null when none.
    Item resolveItem();
    // The declaration of the item in context (see FIPart.cpp); null when none.
    WorkItem declaration(const ConfigVersion& context);
    // Links the reference to the reference of its file info named by qualifierId (its id or
    // sourceId); when none is found qualifierId stays and qualifier is null.
    void resolveQualifier();
    // A rename of the item ref to newSpacedName and the replacements of changedItems applied
    // to the item, the qualifier item and the label text; the state stays.
    void applyItemChanges(const Item& ref, const String& newSpacedName, const ORB_Sequence<ItemChange>& changedItems);
    OBID itemId() const { return item.objectId(); }
    OBID qualifierItemId() const { return qualifierItem.objectId(); }
    void shiftNameBegin(int delta) { nameBegin += delta; }
    // Takes the reference out of its qualifier's list and forgets the qualifier.
    void leaveQualifier() {
        if (qualifier != nullptr) qualifier->qualifiedRefs.remove(this);
        qualifier = nullptr;
    }

    OBID labelId;
    OBID qualifierId;
    String itemType;
    int scope = kQualifiedScope;
    Item qualifierItem;
    int nameBegin = 0;
    int nameLength = 0;
    String name;
    String trimmedName;
    Item item;
    FICompItemRef* qualifier = nullptr;
    // Not owned.
    QZList<FICompItemRef> qualifiedRefs;
    FILabel* label = nullptr;

protected:
    // The deleted record of live, appended to live's item-reference changes.
    FICompItemRef(Deleted, const FICompItemRef& live) : FIPart(Deleted{}, live) {
        copyValues(live);
        live.fileInfo->addItemRefChange(this);
    }

private:
    // The shared part of the new forms: created in owner's file info, its label set.
    FICompItemRef(FILabel* owner, const String& newItemType, int begin, int length)
        : FIPart(owner->fileInfo, "CompItemRef"), labelId(owner->id), itemType(newItemType), nameBegin(begin),
          nameLength(length), label(owner) {}
    // Appended to the label's references and to the item-reference changes, name cut.
    void attach() {
        label->addItemRef(this);
        if (fileInfo != nullptr) fileInfo->addItemRefChange(this);
        updateName();
    }
    // Moves a copied qualifier item from the stored reference's diagram file to this one's.
    void requalify(const CompItemRef& stored);
    void copyValues(const FICompItemRef& other) {
        labelId = other.labelId;
        qualifierId = other.qualifierId;
        itemType = other.itemType;
        scope = other.scope;
        qualifierItem = other.qualifierItem;
        nameBegin = other.nameBegin;
        nameLength = other.nameLength;
        name = other.name;
        trimmedName = other.trimmedName;
        item = other.item;
        qualifier = nullptr;
        label = nullptr;
    }
};

// ---- wire forms: the FIObject head (id, sourceId, state), then each class's fields. A reader
// does nothing when the stream is not readable, a writer nothing when it is not writable.

inline ORB_istream& operator>>(ORB_istream& s, FIObject& record) {
    if (!s.readable()) return s;
    return s >> record.id >> record.sourceId >> record.state;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FIObject& record) {
    if (!s.writable()) return s;
    return s << record.id << record.sourceId << record.state;
}

inline ORB_istream& operator>>(ORB_istream& s, FIComponent& record) {
    if (!s.readable()) return s;
    return s >> static_cast<FIObject&>(record) >> record.type;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FIComponent& record) {
    if (!s.writable()) return s;
    return s << static_cast<const FIObject&>(record) << record.type;
}

inline ORB_istream& operator>>(ORB_istream& s, FIProperty& record) {
    if (!s.readable()) return s;
    return s >> static_cast<FIObject&>(record) >> record.objectId >> record.name >> record.value;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FIProperty& record) {
    if (!s.writable()) return s;
    return s << static_cast<const FIObject&>(record) << record.objectId << record.name << record.value;
}

inline ORB_istream& operator>>(ORB_istream& s, FILabel& record) {
    if (!s.readable()) return s;
    s >> static_cast<FIObject&>(record) >> record.componentId >> record.type >> record.value;
    return s >> record.persistent;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FILabel& record) {
    if (!s.writable()) return s;
    s << static_cast<const FIObject&>(record) << record.componentId << record.type << record.value;
    return s << record.persistent;
}

inline ORB_istream& operator>>(ORB_istream& s, FICompItemRef& record) {
    if (!s.readable()) return s;
    s >> static_cast<FIObject&>(record) >> record.labelId >> record.qualifierId >> record.itemType >> record.scope;
    s >> record.qualifierItem >> record.nameBegin >> record.nameLength >> record.name >> record.trimmedName;
    return s >> record.item;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const FICompItemRef& record) {
    if (!s.writable()) return s;
    s << static_cast<const FIObject&>(record) << record.labelId << record.qualifierId << record.itemType << record.scope;
    s << record.qualifierItem << record.nameBegin << record.nameLength << record.name << record.trimmedName;
    return s << record.item;
}

// ---- members that need the classes complete

inline void FIPart::destroyProperties() {
    while (properties.count() > 0) delete properties.at(0);
}

inline FIProperty* FIPart::createProperty(const String& name, const String& value) {
    return new FIProperty(this, name, value);
}

inline FIProperty* FIPart::findProperty(const String& name) {
    for (int i = properties.count() - 1; i >= 0; --i) {
        if (properties.at(i)->name == name) return properties.at(i);
    }
    return nullptr;
}

inline String FIPart::getPropertyValue(const String& name) {
    FIProperty* found = findProperty(name);
    return found != nullptr ? found->value : String();
}

inline void FIPart::removeProperty(const String& name) {
    delete findProperty(name);
}

inline void FIPart::setProperty(const String& name, const String& value) {
    if (value.isEmpty()) {
        removeProperty(name);
        return;
    }
    if (FIProperty* found = findProperty(name)) {
        found->setValue(value);
        return;
    }
    if (fileInfo != nullptr) {
        const QZList<FIProperty>& changes = fileInfo->propertyChanges();
        for (int i = changes.count() - 1; i >= 0; --i) {
            FIProperty* deleted = changes.at(i);
            if (deleted->state != kRemoved || deleted->objectId != id || deleted->name != name) continue;
            fileInfo->removePropertyChange(deleted);
            deleted->attachTo(this);
            deleted->setFileInfo(fileInfo);
            // Its stored row stays as it was: unchanged, so that a new value lists it again.
            deleted->state = kUnchanged;
            deleted->setValue(value);
            return;
        }
    }
    createProperty(name, value);
}

inline FIComponent::~FIComponent() {
    while (labels.count() > 0) delete labels.at(0);
    if (fileInfo != nullptr) fileInfo->removeComponent(this);
}

inline FILabel* FIComponent::findLabel(const String& labelType) {
    for (int i = labels.count() - 1; i >= 0; --i) {
        if (labels.at(i)->type == labelType) return labels.at(i);
    }
    return nullptr;
}

inline void FILabel::destroyItemRefs() {
    while (itemRefs.count() > 0) delete itemRefs.at(0);
}

inline FILabel::~FILabel() {
    destroyItemRefs();
    if (component != nullptr) component->removeLabel(this);
    if (fileInfo == nullptr) return;
    if (state != kUnchanged) fileInfo->removeLabelChange(this);
    // A stored label without text already left its deleted record when its text was cleared.
    if (recordsDeletion() && state != kCreated && persistent == 1 && !value.isEmpty()) new FILabel(Deleted{}, *this);
}

inline void FILabel::setState(int newState) {
    if (newState == kChanged) {
        for (int i = 0; i < itemRefs.count(); ++i) {
            itemRefs.at(i)->setState(kChanged);
            itemRefs.at(i)->updateName();
        }
        if (state == kUnchanged && persistent == 0) return;
    }
    if (!takesState(newState)) return;
    if (state == kUnchanged && fileInfo != nullptr) fileInfo->addLabelChange(this);
    state = newState;
}

inline void FILabel::setComponent(FIComponent* newComponent) {
    if (newComponent == component || newComponent == nullptr || fileInfo == nullptr ||
        newComponent->fileInfo != fileInfo) {
        return;
    }
    if (component != nullptr) component->removeLabel(this);
    component = newComponent;
    componentId = newComponent->id;
    newComponent->addLabel(this);
    setState(kChanged);
}

inline void FILabel::setValue(const String& newValue) {
    if (newValue.isEmpty() && value.isEmpty()) return;
    if (newValue.isEmpty()) {
        destroyItemRefs();
        destroyProperties();
        if (fileInfo != nullptr) {
            if (state != kUnchanged) fileInfo->removeLabelChange(this);
            if (persistent == 1) new FILabel(Deleted{}, *this);
        }
        value = String();
        setState(kUnchanged);
        return;
    }
    if (value.isEmpty()) {
        value = newValue;
        if (persistent == 0) {
            setState(kCreated);
            return;
        }
        if (fileInfo != nullptr) {
            const QZList<FILabel>& changes = fileInfo->labelChanges();
            for (int i = 0; i < changes.count(); ++i) {
                FILabel* listed = changes.at(i);
                if (listed->id != id) continue;
                if (listed->state == kRemoved) {
                    fileInfo->removeLabelChange(listed);
                    delete listed;
                }
                break;
            }
        }
        setState(kChanged);
        return;
    }
    if (newValue == value) return;
    value = newValue;
    setState(kChanged);
}

inline FICompItemRef::~FICompItemRef() {
    leaveQualifier();
    for (int i = 0; i < qualifiedRefs.count(); ++i) qualifiedRefs.at(i)->qualifier = nullptr;
    if (label != nullptr) label->removeItemRef(this);
    if (fileInfo == nullptr) return;
    if (state != kUnchanged) fileInfo->removeItemRefChange(this);
    if (!recordsDeletion()) return;
    if (state != kCreated) new FICompItemRef(Deleted{}, *this);
    for (int i = 0; i < qualifiedRefs.count(); ++i) {
        FICompItemRef* qualified = qualifiedRefs.at(i);
        qualified->qualifierId = OBID::nil();
        qualified->scope = kQualifiedScope;
        qualified->setState(kChanged);
    }
}

inline void FICompItemRef::setState(int newState) {
    if (!takesState(newState)) return;
    if (state != kUnchanged) {
        state = newState;
        return;
    }
    if (fileInfo != nullptr) fileInfo->addItemRefChange(this);
    state = newState;
    for (int i = 0; i < qualifiedRefs.count(); ++i) qualifiedRefs.at(i)->setState(newState);
}

inline void FICompItemRef::updateName() {
    item = Item();
    cutItemName(label != nullptr ? label->value : String(), nameBegin, nameLength, name, trimmedName);
}
