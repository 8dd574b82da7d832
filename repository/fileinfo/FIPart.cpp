// The file-info records' repository forms and item resolution. See repository/fileinfo/FIPart.h.
#include "repository/fileinfo/FIPart.h"

#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/Component_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/fileinfo/PlaceholderItem.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/generated/MatrixTransfer.h"
#include "repository/project/Project_proxy.h"

#include <cctype>

namespace {

// The item of the file of diagram's version; null when any step is missing.
Item fileItemOf(const Diagram& diagram) {
    // Both the diagram and its file are tested before use, so a caller need only test the returned
    // item for null.
    if (diagram.isNull()) return Item();
    const File file = diagram->file();
    return file.isNull() ? Item() : file->item();
}

// Two null items do not match, so an absent file item or qualifier is never taken for the one
// sought.
bool sameItem(const Item& a, const Item& b) {
    return !a.isNull() && !b.isNull() && a.objectId() == b.objectId();
}

Item::Scope repositoryScope(int kind) {
    return static_cast<Item::Scope>(toRepositoryRefKind(kind));
}

// The cast matters: isspace is undefined for negative values other than EOF, which a plain char
// above 127 can produce.
int isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

FIObject::FIObject(FIFileInfo* owner, const OBID& stored, int copy) : fileInfo(owner) {
    if (copy == 0) {
        id = stored;
        return;
    }
    sourceId = stored;
    id = freshId(owner, stored.className, copy);
    // The state is assigned directly and no change list is touched here; the constructors of the
    // derived records read it afterwards and enter themselves where their kind has a list.
    state = kCreated;
}

// The part must already be in owner when its property is built, because the link is made here by
// lookup. Without a match the property keeps the stored object's id and a null part.
FIProperty::FIProperty(FIFileInfo* owner, const PropertyValue& stored, int copy)
    : FIObject(owner, stored.objectId(), copy) {
    if (stored.isNull()) return;
    name = stored->propertyName();
    value = stored->value();
    const PropertyObject object = stored->object();
    objectId = object.objectId();
    const DiagramPart diagramPart = handleAs<DiagramPart>(object);
    FIPart* found = owner != nullptr && !diagramPart.isNull() ? owner->findPart(diagramPart) : nullptr;
    if (found != nullptr) {
        attachTo(found);
        // For a copied part the stored object's id names the original, so the id of the record
        // found replaces it.
        objectId = found->id;
    }
    if (state != kUnchanged && owner != nullptr) owner->addPropertyChange(this);
}

// The record joins owner's components even when stored is null; only the type is then left empty.
FIComponent::FIComponent(FIFileInfo* owner, const Component& stored, int copy) : FIPart(owner, stored.objectId(), copy) {
    if (!stored.isNull()) type = stored->type();
    if (owner != nullptr) owner->addComponent(this);
}

FILabel::FILabel(FIFileInfo* owner, const CompLabel& stored, int copy) : FIPart(owner, stored.objectId(), copy) {
    if (stored.isNull()) return;
    type = stored->type();
    value = stored->value();
    const Component storedComponent = stored->component();
    componentId = storedComponent.objectId();
    FIComponent* found = owner != nullptr ? owner->findComponent(storedComponent) : nullptr;
    if (found != nullptr) {
        found->addLabel(this);
        component = found;
        componentId = found->id;
    }
    // The persistent flag decides later whether clearing or destroying the label leaves a deleted
    // record. A copy keeps 0, since no stored row exists under its fresh identifier.
    if (state == kUnchanged) {
        persistent = 1;
    } else if (owner != nullptr) {
        owner->addLabelChange(this);
    }
}

FICompItemRef::FICompItemRef(FIFileInfo* owner, const CompItemRef& stored, int copy)
    : FIPart(owner, stored.objectId(), copy) {
    if (stored.isNull()) return;
    // Only the identifier of the qualifying reference is taken here, as that reference may not be
    // loaded yet; resolveQualifier makes the link once the references exist.
    qualifierId = stored->qualifierRef().objectId();
    qualifierItem = stored->qualifier();
    const CompLabel storedLabel = stored->label();
    labelId = storedLabel.objectId();
    itemType = stored->itemType();
    scope = fromRepositoryRefKind(stored->scope());
    nameBegin = stored->nameBegin();
    nameLength = stored->nameLength();
    // The stored name is taken over instead of being cut by updateName, which would also forget
    // the item.
    name = stored->itemName();
    trimmedName = removeWhiteSpace(name);
    item = stored->item();
    FILabel* found = owner != nullptr ? owner->findLabel(storedLabel) : nullptr;
    if (found != nullptr) {
        found->addItemRef(this);
        label = found;
        labelId = found->id;
    }
    // Past this line owner is not null, which requalify relies on when it asks fileInfo for its
    // diagram.
    if (state == kUnchanged || owner == nullptr) return;
    owner->addItemRefChange(this);
    if (!qualifierItem.isNull()) requalify(stored);
}

// Keeps a copied reference pointing at its own surroundings. Copied from file A to file B, a
// qualifier item A becomes B and A's qualifier becomes B's qualifier; any other item stays.
void FICompItemRef::requalify(const CompItemRef& stored) {
    const Item source = fileItemOf(stored->diagram());
    const Item target = fileItemOf(fileInfo->diagram());
    if (source.isNull() || target.isNull()) return;
    if (sameItem(qualifierItem, source)) {
        qualifierItem = target;
    } else if (sameItem(qualifierItem, source->qualifier())) {
        qualifierItem = target->qualifier();
    }
}

void FIComponent::applyItemChanges(const Item& ref, const String& newSpacedName,
                                   const ORB_Sequence<ItemChange>& changedItems) {
    for (int i = 0; i < labels.count(); ++i) labels.at(i)->applyItemChanges(ref, newSpacedName, changedItems);
}

void FILabel::applyItemChanges(const Item& ref, const String& newSpacedName, const ORB_Sequence<ItemChange>& changedItems) {
    for (int i = 0; i < itemRefs.count(); ++i) itemRefs.at(i)->applyItemChanges(ref, newSpacedName, changedItems);
}

// Example: in "a: old b" with begin 3, oldName "old " and newName "newer", one trailing blank is
// left out, so 3 characters at 3 are replaced. The text becomes "a: newer b", and a reference at 7
// moves by 2 to 9.
void FILabel::replaceName(int begin, const String& oldName, const String& newName) {
    const char* old = oldName.chars();
    const int oldLength = static_cast<int>(oldName.length());
    int leading = 0;
    while (leading < oldLength && isBlank(old[leading])) ++leading;
    // Bounded by what the leading count left over, so an entirely blank name is not counted twice
    // and gives a replaced length of 0.
    int trailing = 0;
    while (trailing < oldLength - leading && isBlank(old[oldLength - 1 - trailing])) ++trailing;
    const long long replaced = oldLength - leading - trailing;
    // The sums are made in long long so that a large begin cannot overflow before the range test
    // below.
    const long long start = (begin == -1 ? 0LL : static_cast<long long>(begin)) + leading;
    const long long textLength = value.length();
    if (start < 0 || start + replaced > textLength) return;
    const long long difference = static_cast<long long>(newName.length()) - replaced;
    // Both pieces are cut from the old text before the loop, so several references at the same
    // begin assign the same result instead of replacing twice.
    const String before(value.chars(), static_cast<unsigned>(start));
    const String after(value.chars() + start + replaced, static_cast<unsigned>(textLength - start - replaced));
    for (int i = 0; i < itemRefs.count(); ++i) {
        FICompItemRef* ref = itemRefs.at(i);
        if (ref->nameBegin == begin) {
            value = before + newName + after;
        } else if (ref->nameBegin > begin) {
            // Shifts the offset without setNameBegin, which would mark the reference changed and
            // cut its name again while the text is being replaced.
            ref->shiftNameBegin(static_cast<int>(difference));
        }
    }
}

void FICompItemRef::setQualifierItem(const Item& newItem) {
    if (newItem == qualifierItem) return;
    qualifierItem = newItem;
    // A qualifier item and a qualifying reference exclude each other, so setting one clears the
    // other along with its identifier.
    qualifierId = OBID::nil();
    leaveQualifier();
    item = Item();
    scope = kQualifiedScope;
    setState(kChanged);
}

void FICompItemRef::setQualifier(FICompItemRef* newQualifier) {
    if (newQualifier == qualifier) return;
    qualifierItem = Item();
    item = Item();
    // Must run before qualifier is assigned below, since it removes this reference from the list
    // of whatever qualifier points to and then nulls the pointer.
    leaveQualifier();
    if (newQualifier == nullptr) {
        qualifierId = OBID::nil();
        scope = kQualifiedScope;
    } else {
        qualifierId = newQualifier->id;
        newQualifier->qualifiedRefs.append(this);
        // The scope is copied once; a later setScope on the qualifying reference does not reach
        // this one.
        scope = newQualifier->scope;
    }
    qualifier = newQualifier;
    setState(kChanged);
}

void FICompItemRef::setLabel(FILabel* newLabel) {
    if (newLabel == nullptr) return;
    if (label != nullptr) label->removeItemRef(this);
    label = newLabel;
    labelId = newLabel->id;
    newLabel->addItemRef(this);
    // Needs the new label in place, because the name is cut from that label's text; it also drops
    // the resolved item.
    updateName();
    setState(kChanged);
}

// The item is kept once found, and a missing one is looked up only while the file info is editing;
// otherwise the result may be null.
Item FICompItemRef::resolveItem() {
    if (!item.isNull() || trimmedName.isEmpty() || fileInfo == nullptr || fileInfo->editing() != 1) return item;
    const Diagram diagram = fileInfo->diagram();
    if (diagram.isNull()) return item;
    // The qualifying reference is resolved first, recursively up the chain, because its item is
    // the scope in which this name is looked up.
    Item scopeItem = qualifier != nullptr ? qualifier->resolveItem() : qualifierItem;
    const Project project = static_cast<FileVersion_operations*>(diagram.get())->project();
    if (project.isNull()) return item;
    // A scope of repository kind 0 without a scope item is looked up under the placeholder item
    // instead of under none.
    if (toRepositoryRefKind(scope) == 0 && scopeItem.isNull()) {
        scopeItem = project->findCreateItem(String(kPlaceholderItemName), ItemType(kPlaceholderItemType), Item());
    }
    item = project->findCreateItem(trimmedName, itemType, scopeItem);
    return item;
}

WorkItem FICompItemRef::declaration(const ConfigVersion& context) {
    if (item.isNull()) resolveItem();
    const Diagram diagram = fileInfo != nullptr ? fileInfo->diagram() : Diagram();
    if (item.isNull() || diagram.isNull()) return WorkItem();
    // Each qualifier up the chain must have a declaration itself, otherwise this reference has
    // none.
    if (qualifier != nullptr && qualifier->declaration(context).isNull()) return WorkItem();
    // The context counts only outside editing; while editing, the search goes by scope. fileInfo
    // cannot be null here, as the diagram would have been null above.
    if (fileInfo->editing() != 1) return diagram->findDeclaration(item, context);
    if (toRepositoryRefKind(scope) == 0 &&
        diagram->findDeclareItem(item->qualifier(), Item::SystemScope).isNull()) {
        return WorkItem();
    }
    return diagram->findDeclareItem(item, repositoryScope(scope));
}

void FICompItemRef::resolveQualifier() {
    if (qualifierId.isNil() || fileInfo == nullptr) return;
    FICompItemRef* found = fileInfo->findItemRef(qualifierId);
    // A reference qualifying itself would send resolveItem into endless recursion.
    if (found == nullptr || found == this) return;
    leaveQualifier();
    // The match may have been made through sourceId, as for copied references, so the identifier
    // is brought up to the found record's own. State and scope stay as loaded.
    qualifierId = found->id;
    qualifier = found;
    found->qualifiedRefs.append(this);
}

void FICompItemRef::applyItemChanges(const Item& ref, const String& newSpacedName,
                                     const ORB_Sequence<ItemChange>& changedItems) {
    // The identifiers are fixed before the loop, so replacements do not chain: with changes X to Y
    // and Y to Z, a reference to X ends at Y.
    const OBID a = resolveItem().objectId();
    const OBID b = qualifierItem.objectId();
    const OBID c = ref.objectId();
    bool itemMatched = false;
    bool qualifierMatched = false;
    for (int32_t i = 0; i < changedItems.length && !(itemMatched && qualifierMatched); ++i) {
        const ItemChange& change = changedItems[i];
        if (!itemMatched && !a.isNil() && change.first == a) {
            // Only a reference to the renamed item itself rewrites the label text; for other
            // changed items just the handle is exchanged.
            if (a == c && label != nullptr) {
                label->replaceName(nameBegin, name, newSpacedName);
                // A length of -1 still means the rest of the text, so it is left alone.
                if (nameLength != -1) nameLength = static_cast<int>(newSpacedName.length());
                updateName();
            }
            // Must follow updateName, which clears the item.
            item = Item(change.second);
            itemMatched = true;
        }
        if (!qualifierMatched && !b.isNil() && change.first == b) {
            qualifierItem = Item(change.second);
            qualifierMatched = true;
        }
    }
}
