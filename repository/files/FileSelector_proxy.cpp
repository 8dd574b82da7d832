// File selectors. See repository/files/FileSelector_proxy.h.
#include "repository/files/FileSelector_proxy.h"

#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The first argument of a selector's name, which names no object.
constexpr int kNoFileOwnerNumber = 0;

// The name of each named decomposition bit, in the order of the flag text.
struct FlagName {
    int bit;
    const char* name;
};
// The blank that ends each name lets decompFlags append names without placing separators itself:
// bits 0x12 give "decompFiles " and then "decompLeafs ".
constexpr FlagName kFlagNames[] = {
    {FileSelector_proxy::kDecompFiles, "decompFiles "},
    {FileSelector_proxy::kDecompComponents, "decompComponents "},
    {FileSelector_proxy::kDecompParents, "decompParents "},
    {FileSelector_proxy::kDecompLeafs, "decompLeafs "},
};

}  // namespace

// The state kNotFetched is what itemTypeKey tests, so a selector known just by its identifier is
// fetched before its item type serves as a key.
FileSelector_proxy::FileSelector_proxy(const OBID& id) : ORB_proxy(id, kNotFetched), itemType_(this) {}

FileSelector_proxy::FileSelector_proxy(const ItemType& itemType, Item::DecompositionFlags decompFlags,
                                       const ORB_Sequence<String>& fileTypes)
    : ORB_proxy(FileSelector_classInfo, theImplemId, 0),
      decompFlags_(decompFlags),
      fileTypes_(fileTypes),
      itemType_(this, itemType) {}

FileSelector_proxy::FileSelector_proxy() : itemType_(this) {}

FileSelector_proxy::~FileSelector_proxy() = default;

ItemType FileSelector_proxy::itemType() {
    return itemType_.value();
}

String FileSelector_proxy::joinedFileTypes() {
    return fileTypesText(fileTypes_);
}

String FileSelector_proxy::decompFlags() {
    String names;
    for (const FlagName& flag : kFlagNames) {
        // Bits without a name are passed over here but still reach the finder in process: 0x22
        // shows as "decompFiles".
        if ((decompFlags_ & flag.bit) != 0) names += flag.name;
    }
    // Each name ends in a blank; the last one is dropped.
    if (!names.isEmpty()) names.truncate(names.length() - 1);
    return names;
}

ORB_Sequence<FileVersion> FileSelector_proxy::process(const WorkItem& workItem, const SystemVersion& systemVersion) {
    if (refusedNull(workItem) || refusedNull(systemVersion)) {
        return ORB_Sequence<FileVersion>();
    }
    const Item item = workItem->item();
    // A work item without an item and one of another type select nothing, and neither adds a
    // message here.
    if (item.isNull() || !(item->type() == itemType())) return ORB_Sequence<FileVersion>();
    ORB_Sequence<SystemVersion> systems;
    ORB_Sequence<FileVersion> files;
    SystemVersion_proxy* finder = systemVersion.operator->();
    // The cast chooses the version part's currentContext. On -1 the files gathered so far are
    // dropped, so the caller gets a full answer or none; the systems found are not used.
    if (finder->getDecompositions(item, static_cast<Version_proxy*>(finder)->currentContext(), static_cast<Item::DecompositionFlags>(decompFlags_),
                                  fileTypes_, systems, files) == -1) {
        return ORB_Sequence<FileVersion>();
    }
    return files;
}

String FileSelector_proxy::fullName() {
    return makeFullName(itemType(), decompFlags(), fileTypes_);
}

String FileSelector_proxy::makeFullName(const String& itemType, const String& flagsText,
                                        const ORB_Sequence<String>& fileTypes) {
    // For item type "doc", flags 0x6 and file types "c" and "h" the arguments are 0, "doc",
    // "decompFiles decompComponents" and "c h".
    FullName text(kMessageSelectorText);
    text << kNoFileOwnerNumber << itemType << flagsText << fileTypesText(fileTypes);
    return text.text();
}

String FileSelector_proxy::fileTypesText(const ORB_Sequence<String>& fileTypes) {
    String all;
    for (int32_t i = 0; i < fileTypes.length; ++i) {
        // The test looks at the text so far, not at the position: "", "c" gives "c" without a
        // leading blank, while "c", "", "h" gives two blanks between c and h.
        if (!all.isEmpty()) all += ' ';
        all += fileTypes[i];
    }
    return all;
}

KeyedValue<String>* FileSelector_proxy::itemTypeKey(const FileSelector& selector) {
    if (selector.isNull()) return nullptr;
    FileSelector_proxy* proxy = selector.get();
    if (proxy->stateWord() == kNotFetched) proxy->fetched();
    // The key is a member of the selector, so the pointer holds just as long as the selector
    // lives.
    return &proxy->itemType_;
}
