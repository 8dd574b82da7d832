// The selection engine of a selective copy (module selengine). See
// repository/version/SelectEngine_proxy.h.
#include "repository/version/SelectEngine_proxy.h"

#include "base/Message.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/FileSelector_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemSelector_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "templates/AutoIndex.h"
#include "templates/AutoIndex2.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// These two words choose the parser of a line. They are compared exactly and with case once blanks
// are removed, and a line with another keyword is passed over without an error. An example line
// is: ItemSelector | typeA | typeB | yes.
constexpr char kItemSelectorKeyword[] = "ItemSelector";
constexpr char kFileSelectorKeyword[] = "FileSelector";
constexpr char kCommentMark = '#';
constexpr char kFieldSeparator = '|';
constexpr char kLineEnd = '\n';
// Only the first four fields of a line are read: the keyword and three values.
constexpr unsigned kMaxFields = 4;

// The decomposition words of a file selector line and their flags.
const struct {
    // The words are matched whole and with case, so Files sets its flag and files does not.
    const char* word;
    int flag;
} kDecompositionWords[] = {
    {"Files", FileSelector_proxy::kDecompFiles},
    {"Components", FileSelector_proxy::kDecompComponents},
    {"Parents", FileSelector_proxy::kDecompParents},
    {"Leafs", FileSelector_proxy::kDecompLeafs},
};

// text cut at every separator, the empty pieces left out.
std::vector<std::string> cut(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    // The bound includes text.size() so that a last piece without a closing separator is still
    // cut. After it, start becomes size plus 1 and the loop ends. For "a||b" the pieces are "a"
    // and "b"; an empty text gives none.
    while (start <= text.size()) {
        std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string without(const std::string& text, const char* removed) {
    std::string kept;
    for (char c : text) {
        if (std::string(removed).find(c) == std::string::npos) kept += c;
    }
    return kept;
}

// Lines may have fewer than four fields. A missing one reads as an empty string, which lets the
// parsers test for missing and empty in one go.
String field(const ORB_Sequence<String>& fields, int32_t at) {
    return at < fields.length ? fields[at] : String("");
}

// Blanks and tabs are removed everywhere, not just at the ends: " my type " becomes "mytype".
// Keywords and type names in a specification are therefore compared without any inner blanks.
String withoutBlanks(const String& text) {
    return String(without(text.chars(), " \t").c_str());
}

// The words of text cut at blanks, tabs taken out of each; words left empty vanish.
std::vector<std::string> words(const String& text) {
    std::vector<std::string> all;
    // A tab does not separate words. "a b" gives two words, but "a" and "b" joined by a tab alone
    // become the single word "ab".
    for (const std::string& word : cut(text.chars(), ' ')) {
        const std::string kept = without(word, "\t");
        if (!kept.empty()) all.push_back(kept);
    }
    return all;
}

// The flags of all known words are combined, so "Files Leafs" gives kDecompFiles | kDecompLeafs.
// Order and repetition make no difference, unknown words are ignored, and a text without a known
// word gives 0.
int decompositionFlags(const String& text) {
    int flags = 0;
    for (const std::string& word : words(text)) {
        for (const auto& known : kDecompositionWords) {
            if (word == known.word) flags |= known.flag;
        }
    }
    return flags;
}

// Adds the handle when the set does not hold its identifier yet: whether it was added.
template <class Handle>
bool joins(OBIDSet& set, ORB_Sequence<Handle>& order, const Handle& element) {
    // A null handle is turned away before its identifier is asked for. insert returning 0 means
    // the identifier is already in the set; the sequence then stays as it is, which keeps set and
    // sequence in step.
    if (element.isNull() || set.insert(handleId(element)) == 0) return false;
    *order.at(order.length, 1) = element;
    return true;
}

}  // namespace

SelectEngine_proxy::SelectEngine_proxy() : SelectEngine_proxy(String("")) {}

// Both indexes get their key functions here: file selectors are filed by item type, item selectors
// by file type and item type together. The find and add methods depend on these keys.
SelectEngine_proxy::SelectEngine_proxy(const String& name)
    : name_(name),
      fileSelectors_(std::make_unique<FileSelectorIndex>(&FileSelector_proxy::itemTypeKey)),
      itemSelectors_(std::make_unique<ItemSelectorIndex>(&ItemSelector_proxy::fileTypeKey,
                                                         &ItemSelector_proxy::itemTypeKey)) {}

SelectEngine_proxy::~SelectEngine_proxy() {
    fileSelectors_.reset();
    itemSelectors_.reset();
}

// Both result sequences are replaced by empty ones. The selectors stay, so the same engine can run
// another selection afterwards.
void SelectEngine_proxy::clearResults() {
    fileVersions = ORB_Sequence<FileVersion>();
    workItems = ORB_Sequence<WorkItem>();
}

// Reads the specification line by line and stops with -1 at the first line whose parser fails.
// Selectors added by earlier lines remain in the indexes, so a failed parse can leave the engine
// partly set up.
int SelectEngine_proxy::parse(const String& spec) {
    for (const std::string& line : cut(spec.chars(), kLineEnd)) {
        // Taking the first character is valid because cut leaves out empty lines. The mark counts
        // only in the first column: with a blank before it the line goes on to the keyword
        // comparison, where it matches nothing.
        if (line[0] == kCommentMark) continue;
        ORB_Sequence<String> fields;
        for (const std::string& piece : cut(line, kFieldSeparator)) {
            // Pieces beyond the fourth are dropped, so text after a further separator has no
            // effect on the selector.
            if (static_cast<unsigned>(fields.length) == kMaxFields) break;
            *fields.at(fields.length, 1) = String(piece.c_str());
        }
        // A line made of separators alone, such as "|||", yields no pieces and is skipped before
        // its keyword is read.
        if (fields.length == 0) continue;
        const String keyword = withoutBlanks(fields[0]);
        int result = 0;
        if (keyword == String(kItemSelectorKeyword)) result = parseItemSelector(fields);
        if (keyword == String(kFileSelectorKeyword)) result = parseFileSelector(fields);
        if (result != 0) return -1;
    }
    return 0;
}

// The qualification is "yes" (0) when its first character is 'y', else "dontCare".
int SelectEngine_proxy::parseItemSelector(const ORB_Sequence<String>& fields) {
    const String fileType = withoutBlanks(field(fields, 1));
    const String itemType = withoutBlanks(field(fields, 2));
    const String qualification = withoutBlanks(field(fields, 3));
    // File type and item type are required, the qualification is not: with two values after the
    // keyword the selector is made with kAnyQualification.
    if (fileType.length() == 0 || itemType.length() == 0) {
        raiseServerError(kMessageFieldMissing, kModule, kLineItemSelectorField);
        return -1;
    }
    const int qualified = qualification.chars()[0] == 'y' ? ItemSelector_proxy::kQualifiedOnly
                                                          : ItemSelector_proxy::kAnyQualification;
    addItemSelector(fileType, itemType, static_cast<ItemSelector::QualifiedType>(qualified));
    return 0;
}

// The decomposition and file type fields count as they stand: blanks only are not empty.
int SelectEngine_proxy::parseFileSelector(const ORB_Sequence<String>& fields) {
    const String itemType = withoutBlanks(field(fields, 1));
    const String decompositions = field(fields, 2);
    const String types = field(fields, 3);
    // The item type is tested after its blanks are gone, the other two as written. A types field
    // of one blank therefore passes and gives a selector with an empty list of file types.
    if (itemType.length() == 0 || decompositions.length() == 0 || types.length() == 0) {
        raiseServerError(kMessageFieldMissing, kModule, kLineFileSelectorField);
        return -1;
    }
    ORB_Sequence<String> fileTypes;
    for (const std::string& type : words(types)) *fileTypes.at(fileTypes.length, 1) = String(type.c_str());
    addFileSelector(itemType, static_cast<Item::DecompositionFlags>(decompositionFlags(decompositions)), fileTypes);
    return 0;
}

FileSelector SelectEngine_proxy::findFileSelector(const String& itemType) {
    return fileSelectors_->find(itemType);
}

ItemSelector SelectEngine_proxy::findItemSelector(const String& fileType, const String& itemType) {
    return itemSelectors_->find(fileType, itemType);
}

// The index finds a selector by both keys together, so looking up by file type alone has to go
// through all its elements. Several can match, one for each item type registered for that file
// type.
ORB_Sequence<ItemSelector> SelectEngine_proxy::findItemSelectors(const String& fileType) {
    const ORB_Sequence<ItemSelector> all = itemSelectors_->elements();
    ORB_Sequence<ItemSelector> found;
    for (int32_t i = 0; i < all.length; ++i) {
        if (all[i].get()->fileType() == fileType) *found.at(found.length, 1) = all[i];
    }
    return found;
}

// An item type can have one file selector. The lookup comes before the new selector is built, so a
// second one for the same item type is refused with its own message and the first stays in place.
FileSelector SelectEngine_proxy::addFileSelector(const String& itemType, Item::DecompositionFlags decompFlags,
                                                 const ORB_Sequence<String>& fileTypes) {
    if (!findFileSelector(itemType).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineFileSelectorExists);
        return FileSelector();
    }
    const FileSelector selector = newFileSelector(itemType, decompFlags, fileTypes);
    // add returns 0 when the index took the selector. On a refusal the selector is still held by
    // the local handle, which is why its full name can be put in the message.
    if (fileSelectors_->add(selector) == 0) return selector;
    raiseServerError(kMessageNotCreated, kModule, kLineFileSelectorRefused) << selector.get()->fullName();
    return FileSelector();
}

// The uniqueness rule covers the pair: one file type may have selectors for several item types,
// but a second selector for the same pair is refused even if its qualification differs.
ItemSelector SelectEngine_proxy::addItemSelector(const String& fileType, const String& itemType,
                                                 ItemSelector::QualifiedType qualType) {
    if (!findItemSelector(fileType, itemType).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineItemSelectorExists);
        return ItemSelector();
    }
    const ItemSelector selector = newItemSelector(fileType, itemType, qualType);
    if (itemSelectors_->add(selector) == 0) return selector;
    raiseServerError(kMessageNotCreated, kModule, kLineItemSelectorRefused) << selector.get()->fullName();
    return ItemSelector();
}

// Builds the selector without filing it; the lookups see it once addFileSelector has put it into
// the index.
FileSelector SelectEngine_proxy::newFileSelector(const String& itemType, Item::DecompositionFlags decompFlags,
                                                 const ORB_Sequence<String>& fileTypes) {
    return FileSelector(new FileSelector_proxy(itemType, decompFlags, fileTypes));
}

ItemSelector SelectEngine_proxy::newItemSelector(const String& fileType, const String& itemType,
                                                 ItemSelector::QualifiedType qualType) {
    return ItemSelector(new ItemSelector_proxy(fileType, itemType, qualType));
}

// Runs the expansion from a single file version and no start items, then hands what was reached to
// collect, which puts it into the engine's public result sequences.
int SelectEngine_proxy::select(const SystemVersion& systemVersion, const ConfigVersion& context,
                               const FileVersion& version) {
    ORB_Sequence<FileVersion> start;
    *start.at(0, 1) = version;
    ORB_Sequence<FileVersion> files;
    ORB_Sequence<WorkItem> items;
    expand(systemVersion, context, start, ORB_Sequence<WorkItem>(), files, items);
    return collect(files, items);
}

// The sets decide membership; the sequences beside them keep the handles in the order they
// were reached.
int SelectEngine_proxy::expand(const SystemVersion& systemVersion, const ConfigVersion& context,
                               const ORB_Sequence<FileVersion>& files, const ORB_Sequence<WorkItem>& startItems,
                               ORB_Sequence<FileVersion>& outFiles, ORB_Sequence<WorkItem>& outWorkItems) {
    OBIDSet allFiles;
    OBIDSet allItems;
    ORB_Sequence<FileVersion> fileOrder;
    ORB_Sequence<WorkItem> itemOrder;
    for (int32_t i = 0; i < files.length; ++i) joins(allFiles, fileOrder, files[i]);
    for (int32_t i = 0; i < startItems.length; ++i) joins(allItems, itemOrder, startItems[i]);
    ORB_Sequence<FileVersion> newFiles = fileOrder;
    bool firstPass = true;
    do {
        ORB_Sequence<WorkItem> newItems = itemsOfFiles(allItems, itemOrder, newFiles, context);
        if (firstPass) {
            // The start items are already in allItems, so itemsOfFiles does not report them as
            // new. They are appended by hand in the first pass, as otherwise their files would not
            // be looked up.
            for (int32_t i = 0; i < startItems.length; ++i) *newItems.at(newItems.length, 1) = startItems[i];
            firstPass = false;
        }
        if (newItems.length == 0) break;
        newFiles = filesOfItems(systemVersion, allFiles, fileOrder, newItems);
    } while (newFiles.length > 0);
    // Once the loop has settled, the definition of each reached file's own item is added. These
    // items are not followed to further files, so running this step earlier would widen the
    // selection. A null definition is turned away by joins.
    for (int32_t i = 0; i < fileOrder.length; ++i) {
        const File file = fileOrder[i].get()->file();
        if (file.isNull() || systemVersion.isNull()) continue;
        joins(allItems, itemOrder, systemVersion.get()->findDefinition(file.get()->item(), context));
    }
    // The caller's sequences are replaced, not extended.
    outFiles = fileOrder;
    outWorkItems = itemOrder;
    return 0;
}

// Looks only at the files new in this pass, since older ones have had their item selectors run
// already. It updates the shared set and order and returns just the items that were not known
// before, which filesOfItems takes as input.
ORB_Sequence<WorkItem> SelectEngine_proxy::itemsOfFiles(OBIDSet& allItems, ORB_Sequence<WorkItem>& itemOrder,
                                                        const ORB_Sequence<FileVersion>& newFiles,
                                                        const ConfigVersion& context) {
    ORB_Sequence<WorkItem> reached;
    for (int32_t i = 0; i < newFiles.length; ++i) {
        const File file = newFiles[i].get()->file();
        if (file.isNull()) continue;
        const ORB_Sequence<ItemSelector> selectors = findItemSelectors(file.get()->type());
        for (int32_t s = 0; s < selectors.length; ++s) {
            const ORB_Sequence<WorkItem> found = selectors[s].get()->process(newFiles[i], context);
            for (int32_t w = 0; w < found.length; ++w) {
                if (joins(allItems, itemOrder, found[w])) *reached.at(reached.length, 1) = found[w];
            }
        }
    }
    return reached;
}

// The counterpart of itemsOfFiles. An item whose type has no file selector stays in the selection
// but leads to no files, so a specification bounds the expansion by what it leaves out.
ORB_Sequence<FileVersion> SelectEngine_proxy::filesOfItems(const SystemVersion& systemVersion, OBIDSet& allFiles,
                                                           ORB_Sequence<FileVersion>& fileOrder,
                                                           const ORB_Sequence<WorkItem>& newItems) {
    ORB_Sequence<FileVersion> reached;
    for (int32_t i = 0; i < newItems.length; ++i) {
        const FileSelector selector = findFileSelector(newItems[i].get()->itemType());
        if (selector.isNull()) continue;
        const ORB_Sequence<FileVersion> found = selector.get()->process(newItems[i], systemVersion);
        for (int32_t f = 0; f < found.length; ++f) {
            if (joins(allFiles, fileOrder, found[f])) *reached.at(reached.length, 1) = found[f];
        }
    }
    return reached;
}

// Appends to the results, so several calls of select gather in the same sequences until
// clearResults empties them. Duplicates are sorted out within one expansion, not between calls.
int SelectEngine_proxy::collect(const ORB_Sequence<FileVersion>& files, const ORB_Sequence<WorkItem>& items) {
    for (int32_t i = 0; i < files.length; ++i) {
        const File file = files[i].get()->file();
        // External files and versions without a file are left out here and not during the
        // expansion, so the items and files reached through them still count.
        if (!file.isNull() && file.get()->isExternal() == 0) *fileVersions.at(fileVersions.length, 1) = files[i];
    }
    for (int32_t i = 0; i < items.length; ++i) *workItems.at(workItems.length, 1) = items[i];
    return 0;
}

// For an engine named abc the text written is "SelectorEngine for abc." The text goes through the
// stream shared by Message, which is then inserted as one piece.
Message& operator<<(Message& message, const SelectEngine_proxy& engine) {
    Message::stream() << "SelectorEngine for " << engine.name().chars() << ".";
    return message << Message::stream();
}
