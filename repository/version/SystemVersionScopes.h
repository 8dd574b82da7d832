// SystemVersionScopes: the scope under which a system version declares an item (module
// systemv): import makes the declaration system-local (scope 3), export a phase declaration
// (scope 1), refer a reference to a definition held elsewhere in the phase (scope 2). Nested
// declarations follow their work item's scope (WorkItem_proxy::setScope). Only top-level
// items change scope this way; restricted export and refer are refused.
//
// None opens a transaction level: they run in the caller's, which a raised message rolls
// back. A null item is refused with 112173 ("Item") before anything is read. Failures are
// raised with module systemv:
//     112224 (1805 import: a qualified item)
//     112215 (1810 import: the version declares the item with a scope other than 1 or 2; the
//             scope's name and the version)
//     112226 (1820 export, 1840 refer: restricted)
//     112225 (1825 export: a qualified item)
//     112232 (1830 export: the version does not declare the item)
//     112233 (1835 export: a system-local declaration that the enclosing scope of the
//             context defines; the keeper of that definition)
//     112228 (1845 refer: a qualified item)
//     112222 (1850 refer: the item is that of a linked file or qualifies one; its name)
// and the messages of the modify check (112185), of declaring, adopting, removing and
// changing the scope of declarations.
#pragma once

#include "repository/Item.h"

class SystemVersion_proxy;

class SystemVersionScopes {
public:
    // The scopes of version's declarations; version outlives the object.
    explicit SystemVersionScopes(SystemVersion_proxy& version) : version_(version) {}

    int import(const Item& item);
    int exportItem(const Item& item, int restricted);
    int refer(const Item& item, int restricted);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineImportQualified = 1805;
    static constexpr int kLineImportScope = 1810;
    static constexpr int kLineExportRestricted = 1820;
    static constexpr int kLineExportQualified = 1825;
    static constexpr int kLineExportNotDeclared = 1830;
    static constexpr int kLineDefinedOutside = 1835;
    static constexpr int kLineReferRestricted = 1840;
    static constexpr int kLineReferQualified = 1845;
    static constexpr int kLineReferToFileItem = 1850;

    // The checks export and refer share: the item given, the row loaded, the modify check,
    // not restricted (112226 at restrictedLine), not qualified (qualifiedMessage at
    // qualifiedLine). 0 or -1.
    int checkChange(const Item& item, int restricted, int restrictedLine, int qualifiedMessage, int qualifiedLine);
    // -1 after message at line when item has a qualifier, else 0.
    int checkTopLevel(const Item& item, int message, int line);
    // item declared with scope: 0, or -1 when that failed.
    int declared(const Item& item, Item::Scope scope);

    SystemVersion_proxy& version_;
};
