// ItemSelector_proxy: an item rule of a selection: from the diagrams of the files of one file
// type, take the declarations of the items of one item type that the diagram refers to, either
// only qualified items (qualified type 0, "yes") or any (every other value, "dontCare"). The
// selection engine keeps such selectors in memory, indexed by file type, then item type
// (fileTypeKey, itemTypeKey); a group version's item selector is one with a row of its own.
//
// The selector is an ORB object without a row and without access control: RTTI, RefCounted and
// ORB_proxy are its only (virtual) bases. File and item types compare as exact text.
//
// process raises nothing of its own: a version of another file type, one that is no diagram,
// references whose item or declaration cannot be read all select nothing; an item referenced
// twice is listed twice (the callers merge by identifier).
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/ItemSelector.h"
#include "repository/ItemSelector_operations.h"
#include "repository/Types.h"
#include "repository/WorkItem.h"
#include "orb/ORB_proxy.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class ItemSelector_proxy : public virtual ORB_proxy, public virtual ItemSelector_operations {
public:
    using QualifiedType = ItemSelector::QualifiedType;

    // Only items that have a qualifier; any other value selects items whether qualified or not.
    static constexpr int kQualifiedOnly = 0;
    // The value a selector holds while its row is not read.
    static constexpr int kAnyQualification = 1;

    // An existing selector, not yet fetched (the class factory): both types empty, any
    // qualification.
    explicit ItemSelector_proxy(const OBID& id);
    // A new selector of this process (class "ItemSelector", table id 0), present, holding the
    // arguments.
    ItemSelector_proxy(const FileType& fileType, const ItemType& itemType, QualifiedType qualifiedType);
    ~ItemSelector_proxy() override;

    const std::type_info& typeId() const override { return typeid(ItemSelector_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    String fileType() override;
    String itemType() override;
    QualifiedType qualifiedType() override;
    // The declarations, found from the diagram in context, of the items of the selector's type
    // that the version's component item references name, in the order of the references,
    // when the version is a diagram of a file of the selector's file type; only those of
    // system (3) or phase (1) scope.
    ORB_Sequence<WorkItem> process(const FileVersion& version, const ConfigVersion& context) override;
    // The text of message 112024 with the number 0 in the owner's place.
    virtual String fullName();

    // The text of message 112024 for a selector that is no object yet.
    static String fullName(const FileType& fileType, const ItemType& itemType, QualifiedType qualifiedType);
    // "yes" for qualified type 0, else "dontCare".
    static const char* qualificationText(QualifiedType qualifiedType);
    // The key functions of the indexes by file type and item type: the selector's keyed value,
    // the selector fetched first when it is not yet; null for a null handle.
    static KeyedValue<String>* fileTypeKey(const ItemSelector& selector);
    static KeyedValue<String>* itemTypeKey(const ItemSelector& selector);

protected:
    // Whether item is of the selector's type and, for qualified type 0, qualified.
    bool selects(const Item& item);

    KeyedValue<String> fileType_;
    KeyedValue<String> itemType_;
    QualifiedType qualifiedType_ = static_cast<QualifiedType>(kAnyQualification);
};
