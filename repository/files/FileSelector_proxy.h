// FileSelector_proxy: a selection rule of file versions: for a work item whose
// item has the rule's item type, the file versions that decompose the item, following the
// rule's kinds of decomposition (the flag bits below) and keeping the rule's file types. The
// selection engine of a system version keeps plain selectors in memory, indexed by item type
// (itemTypeKey); a group version's file selector is one with a row of its own.
//
// The selector is an ORB object without a row and without access control: RTTI, RefCounted and
// ORB_proxy are its only (virtual) bases. Its item type, flags and file types do not change
// after construction, except through a derived class's row input.
//
// process reports no failure of its own: another item type and a failed decomposition both
// select nothing, the item finder's messages staying on the error stack. A null work item or
// system version selects nothing after 112173 naming its class.
#pragma once

#include "repository/FileSelector.h"
#include "repository/FileSelector_operations.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "orb/ORB_proxy.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class FileSelector_proxy : public virtual ORB_proxy, public virtual FileSelector_operations {
public:
    // The decomposition bits that have names (Item::DecompositionFlags); other bits are passed
    // on to the item finder unnamed.
    static constexpr int kDecompFiles = 0x2;
    static constexpr int kDecompComponents = 0x4;
    static constexpr int kDecompParents = 0x8;
    static constexpr int kDecompLeafs = 0x10;

    // An existing selector, not yet fetched (the class factory): no item type, no file types,
    // no flags.
    explicit FileSelector_proxy(const OBID& id);
    // A new selector of this process (class "FileSelector", table id 0), present, holding
    // copies of the arguments.
    FileSelector_proxy(const ItemType& itemType, Item::DecompositionFlags decompFlags,
                       const ORB_Sequence<String>& fileTypes);
    ~FileSelector_proxy() override;

    const std::type_info& typeId() const override { return typeid(FileSelector_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    ItemType itemType() override;
    // The file types in order, one blank between neighbours; "" for none.
    String joinedFileTypes() override;
    // The names of the set bits 2, 4, 8 and 0x10 in this order, one blank between them; ""
    // when none of them is set.
    String decompFlags() override;
    // The file versions that the system version, as item finder, finds decomposing the work
    // item's item in its current context, when that item has the selector's item type; else,
    // and when the finder fails, none.
    ORB_Sequence<FileVersion> process(const WorkItem& workItem, const SystemVersion& systemVersion) override;
    // makeFullName of the item type, the flag names and the file types.
    virtual String fullName();

    // The flags as they were given, unnamed bits included.
    int decompFlagBits() const { return decompFlags_; }
    // The file types in their order.
    const ORB_Sequence<String>& fileTypes() const { return fileTypes_; }

    // The text of message 112022 with the number 0, itemType, flagsText and the joined file
    // types: how messages name a selector.
    static String makeFullName(const String& itemType, const String& flagsText, const ORB_Sequence<String>& fileTypes);
    // The file types in order, one blank between neighbours (an empty type adds nothing but
    // its blank): how messages show them.
    static String fileTypesText(const ORB_Sequence<String>& fileTypes);
    // The key function of the indexes by item type: the selector's item type, the selector
    // fetched first when it is not yet; null for a null handle.
    static KeyedValue<String>* itemTypeKey(const FileSelector& selector);

protected:
    // For derived selectors, which build the ORB_proxy part and fill the rule from their row.
    FileSelector_proxy();

    int decompFlags_ = 0;
    ORB_Sequence<String> fileTypes_;
    KeyedValue<String> itemType_;
};
