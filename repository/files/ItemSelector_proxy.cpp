// Item selectors. See repository/files/ItemSelector_proxy.h.
#include "repository/files/ItemSelector_proxy.h"

#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "orb/ProcessImplemId.h"
#include "repository/Diagram.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/DiagramRefCalls.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The first argument of a transient selector's name, which names no owner.
constexpr int kNoOwnerNumber = 0;

// The declarations a selector passes: those of system and of phase scope.
bool selectedScope(Item::Scope scope) {
    // Declarations of phase reference or file scope fail this test, so process drops them even
    // when their item is of the selector's type.
    return scope == Item::SystemScope || scope == Item::PhaseScope;
}

// Whether version is one of a file of exactly that type.
bool ofFileType(const FileVersion& version, const FileType& type) {
    // A null version, or one whose file handle is null, counts as no match, so process ends with
    // an empty sequence instead of following a null handle.
    if (version.isNull()) return false;
    const File file = version.get()->file();
    return !file.isNull() && file.get()->type() == type;
}

// The selector of a handle, fetched first when it is not yet; null for a null handle.
ItemSelector_proxy* fetchedSelector(const ItemSelector& selector) {
    if (selector.isNull()) return nullptr;
    ItemSelector_proxy* proxy = selector.get();
    // The key functions hand out the address of a field instead of going through an accessor, so
    // the fetch has to come first; an unfetched selector still holds the empty types its id
    // constructor left.
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->fetched();
    return proxy;
}

}  // namespace

ItemSelector_proxy::ItemSelector_proxy(const OBID& id) : ORB_proxy(id, kNotFetched), fileType_(this), itemType_(this) {}

ItemSelector_proxy::ItemSelector_proxy(const FileType& fileType, const ItemType& itemType, QualifiedType qualifiedType)
    : ORB_proxy(ItemSelector_classInfo, theImplemId, 0),
      fileType_(this, fileType),
      itemType_(this, itemType),
      qualifiedType_(qualifiedType) {}

ItemSelector_proxy::~ItemSelector_proxy() = default;

String ItemSelector_proxy::fileType() {
    return fileType_.value();
}

String ItemSelector_proxy::itemType() {
    return itemType_.value();
}

ItemSelector::QualifiedType ItemSelector_proxy::qualifiedType() {
    return qualifiedType_;
}

ORB_Sequence<WorkItem> ItemSelector_proxy::process(const FileVersion& version, const ConfigVersion& context) {
    ORB_Sequence<WorkItem> selected;
    if (!ofFileType(version, fileType_.value())) return selected;
    const Diagram diagram = handleAs<Diagram>(version);
    DiagramRefCalls* diagramRefs = callsOf<DiagramRefCalls>(diagram);
    // This return also guards the use of diagram as the keeper below: the keeper pointer is taken
    // only once the diagram calls are known to be there.
    if (diagramRefs == nullptr) return selected;
    const ORB_Sequence<CompItemRef> references = diagramRefs->compItemRefs();
    ItemKeeper_proxy* keeper = diagram.get();
    for (int32_t i = 0; i < references.length; ++i) {
        // A null reference becomes a null item, which selects turns down, so one unreadable
        // reference costs only its own entry. For references A, B, A, where A is qualified and
        // declared with system scope and B is unqualified, a selector of qualified type 0 and
        // their item type returns A's declaration twice and nothing for B.
        const Item item = references[i].isNull() ? Item() : references[i].get()->item();
        if (!selects(item)) continue;
        const WorkItem declaration = keeper->findDeclaration(item, context);
        if (declaration.isNull() || !selectedScope(declaration.get()->scope())) continue;
        *selected.at(selected.length, 1) = declaration;
    }
    return selected;
}

bool ItemSelector_proxy::selects(const Item& item) {
    if (item.isNull() || !(item.get()->itemType() == itemType_.value())) return false;
    // Only type 0 looks at the qualifier. With 1, or any other value, the left side is already
    // true and the item passes on its type alone.
    return qualifiedType_ != kQualifiedOnly || !item.get()->qualifier().isNull();
}

String ItemSelector_proxy::fullName() {
    return fullName(fileType_.value(), itemType_.value(), qualifiedType_);
}

String ItemSelector_proxy::fullName(const FileType& fileType, const ItemType& itemType, QualifiedType qualifiedType) {
    // The message takes its values by position: number, file type, item type, qualification.
    // Changing the order of the insertions changes what the text says.
    FullName text(kMessageItemSelectorText);
    text << kNoOwnerNumber << fileType << itemType << qualificationText(qualifiedType);
    return text.text();
}

const char* ItemSelector_proxy::qualificationText(QualifiedType qualifiedType) {
    return qualifiedType == kQualifiedOnly ? "yes" : "dontCare";
}

KeyedValue<String>* ItemSelector_proxy::fileTypeKey(const ItemSelector& selector) {
    ItemSelector_proxy* proxy = fetchedSelector(selector);
    // The pointer leads into the selector itself, so an index may use it only while something
    // keeps that selector alive.
    return proxy == nullptr ? nullptr : &proxy->fileType_;
}

KeyedValue<String>* ItemSelector_proxy::itemTypeKey(const ItemSelector& selector) {
    ItemSelector_proxy* proxy = fetchedSelector(selector);
    return proxy == nullptr ? nullptr : &proxy->itemType_;
}
