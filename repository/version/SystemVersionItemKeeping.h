// SystemVersionItemKeeping: a system version as an item keeper (module systemv). It takes
// declarations of scopes 1 to 3 and keeps its items file in the system's directory; its
// enclosing scope is the phase version of the system's phase that the context selects. A
// declaration is blocked by an own one other than a reference and, for scope 1, by a
// definition in the phase version its context selects. The declarations nothing uses are
// destroyed: not the system's item and its qualifiers, not those of the local files, of what
// the local diagrams refer to, nor those the properties of objects kept here refer to.
//
// Failures are raised with module systemv:
//     112215 (810 declarationKeeper: scope 0 or 4, 815 checkScope: a scope other than 1 to 3;
//             the scope's name and the version)
//     112173 (820 newItemSaver: the system has no directory; the class name "System")
//     112159 (830 removeUnusedDeclarations: a diagram's referenced items could not be read;
//             its full name)
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"
#include "repository/ItemKeeper.h"

class ItemSaver;
class OBIDSet;
class SystemVersion_proxy;

class SystemVersionItemKeeping {
public:
    // The item keeping of version, which outlives the object.
    explicit SystemVersionItemKeeping(SystemVersion_proxy& version) : version_(version) {}

    // The phase version of the system's phase that context selects, as a finder; null when
    // none.
    ItemFinder enclosingScope(const ConfigVersion& context);
    // The version itself, except for scopes 0 and 4 (112215, null).
    ItemKeeper declarationKeeper(Item::Scope scope);
    // 0 for scopes 1 to 3, else -1 after 112215.
    int checkScope(Item::Scope scope);
    // Pushes 112215 naming scope ("?" outside 0 to 4) and the version at line.
    void scopeRefused(Item::Scope scope, int line);
    // 1 when the version declares item other than as a reference (or looking it up raised a
    // message), or, for scope 1, when the phase version its context selects defines it.
    int declarationBlocked(const Item& item, Item::Scope scope);
    // The saver of the items file in the system's directory, the system's and the version's
    // FSName; null after 112173 when the system has no directory.
    ItemSaver* newItemSaver();
    // Destroys the declarations nothing uses; nothing is removed when a message was raised
    // meanwhile: 0 or -1.
    int removeUnusedDeclarations();
    // -1 when item or one of its qualifiers is the item of a linked file, else 0; a walk ends
    // at an item met again.
    int isFileItem(const Item& item);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineKeeperScopeRefused = 810;
    static constexpr int kLineScopeRefused = 815;
    static constexpr int kLineNoDirectory = 820;
    static constexpr int kLineDiagramItemsNotRead = 830;

    // The steps of removeUnusedDeclarations: the declared items of the local files and what
    // the local diagrams refer to; the declared items the properties of objects kept here
    // name. 0, or -1 after a message.
    int markLocalFileItems(OBIDSet& used);
    int markPropertyItems(OBIDSet& used);

    SystemVersion_proxy& version_;
};
