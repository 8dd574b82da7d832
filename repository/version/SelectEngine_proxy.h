// SelectEngine_proxy: the selection engine of a selective copy into a system version. It
// reads the text of selector lines (parse) into two sets of selectors and then, from one file
// version at a time (select), collects the file versions and work items that the selectors
// reach: an item selector leads from a file version of its file type to the work items its
// process finds, a file selector from a work item of its item type to the file versions that
// decompose the item. The steps alternate until nothing new is reached; the work item that
// defines the item of every file version reached is added then, without expanding it.
//
// The engine lives in this process only: it keeps the nil identifier and state 0, is never
// in the object table, and its selectors are never stored. Results accumulate over select
// calls until clearResults. Failures are raised with module selengine at the lines
// of the kLine constants below: 112302 (parse: an item or file selector line lacks a field),
// 112172 (add: a selector of that key exists already), 112133 (add: the index refused the
// selector, named by its full name).
#pragma once

#include "base/String.h"
#include "orb/ORB_proxy.h"
#include "repository/ConfigVersion.h"
#include "repository/FileSelector.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "repository/ItemSelector.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "templates/ORB_Sequence.h"

#include <memory>
#include <typeinfo>

class Message;
class OBIDSet;
template <class T, class K>
class AutoIndex;
template <class T, class K1, class K2>
class AutoIndex2;

class SelectEngine_proxy : public virtual ORB_proxy {
public:
    using FileSelectorIndex = AutoIndex<FileSelector, String>;
    using ItemSelectorIndex = AutoIndex2<ItemSelector, String, String>;

    // An engine named "" without selectors or results.
    SelectEngine_proxy();
    // The same, named name (the copy names its engines after their file types).
    explicit SelectEngine_proxy(const String& name);
    SelectEngine_proxy(const SelectEngine_proxy&) = delete;
    SelectEngine_proxy& operator=(const SelectEngine_proxy&) = delete;
    // Deletes both indexes (releasing the selectors), then the results.
    ~SelectEngine_proxy() override;

    const std::type_info& typeId() const override { return typeid(SelectEngine_proxy); }

    // Empties both results; the selectors stay.
    virtual void clearResults();

    const String& name() const { return name_; }

    // Reads the selector lines of spec into the engine: 0, or -1 after 112302 (the selectors
    // of the lines before stay). A duplicate selector leaves 112172 and reading goes on.
    int parse(const String& spec);

    // The selector of that key, null when there is none.
    FileSelector findFileSelector(const String& itemType);
    ItemSelector findItemSelector(const String& fileType, const String& itemType);
    // The item selectors of exactly that file type, in index order.
    ORB_Sequence<ItemSelector> findItemSelectors(const String& fileType);
    // A new selector in its index; null after 112172 when its key is held, or after 112133
    // when the index refuses it.
    FileSelector addFileSelector(const String& itemType, Item::DecompositionFlags decompFlags,
                                 const ORB_Sequence<String>& fileTypes);
    ItemSelector addItemSelector(const String& fileType, const String& itemType,
                                 ItemSelector::QualifiedType qualType);

    // The closure from version, appended to the results: 0.
    int select(const SystemVersion& systemVersion, const ConfigVersion& context, const FileVersion& version);

    // The results of select, read by the caller.
    ORB_Sequence<FileVersion> fileVersions;
    ORB_Sequence<WorkItem> workItems;

protected:
    // The selectors the engine files: plain ones of this process. A derived engine may make
    // selectors of its own kind.
    virtual FileSelector newFileSelector(const String& itemType, Item::DecompositionFlags decompFlags,
                                         const ORB_Sequence<String>& fileTypes);
    virtual ItemSelector newItemSelector(const String& fileType, const String& itemType,
                                         ItemSelector::QualifiedType qualType);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "selengine";
    static constexpr int kLineItemSelectorField = 507;  // 112302: an item selector line lacks a field
    static constexpr int kLineFileSelectorField = 531;  // 112302: a file selector line lacks a field
    static constexpr int kLineFileSelectorExists = 371;  // 112172: the file selector exists
    static constexpr int kLineFileSelectorRefused = 380;  // 112133: the index refused the file selector
    static constexpr int kLineItemSelectorExists = 397;  // 112172: the item selector exists
    static constexpr int kLineItemSelectorRefused = 404;  // 112133: the index refused the item selector

    // The closure of the start sets: every file version and work item reached, the defining
    // work items of the files' items last.
    int expand(const SystemVersion& systemVersion, const ConfigVersion& context,
               const ORB_Sequence<FileVersion>& files, const ORB_Sequence<WorkItem>& startItems,
               ORB_Sequence<FileVersion>& outFiles, ORB_Sequence<WorkItem>& outWorkItems);
    // The work items that the item selectors reach from newFiles and allItems does not hold
    // yet; each joins allItems (set and sequence).
    ORB_Sequence<WorkItem> itemsOfFiles(OBIDSet& allItems, ORB_Sequence<WorkItem>& itemOrder,
                                        const ORB_Sequence<FileVersion>& newFiles, const ConfigVersion& context);
    // The file versions that the file selectors reach from newItems and allFiles does not
    // hold yet; each joins allFiles (set and sequence).
    ORB_Sequence<FileVersion> filesOfItems(const SystemVersion& systemVersion, OBIDSet& allFiles,
                                           ORB_Sequence<FileVersion>& fileOrder,
                                           const ORB_Sequence<WorkItem>& newItems);
    // Appends the file versions whose files are not external, and every work item.
    int collect(const ORB_Sequence<FileVersion>& files, const ORB_Sequence<WorkItem>& items);
    // One selector line cut into its fields: 0, -1 after 112302.
    int parseItemSelector(const ORB_Sequence<String>& fields);
    int parseFileSelector(const ORB_Sequence<String>& fields);

    String name_;
    std::unique_ptr<FileSelectorIndex> fileSelectors_;
    std::unique_ptr<ItemSelectorIndex> itemSelectors_;
};

// Appends "SelectorEngine for ", the engine's name and ".".
Message& operator<<(Message& message, const SelectEngine_proxy& engine);
