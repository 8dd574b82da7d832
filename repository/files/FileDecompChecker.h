// FileDecompChecker_: the record in which an item finder's decomposition search decides, once
// per diagram, whether a diagram that shows an item as a component really decomposes it in a
// configuration context, and keeps the file versions it accepted.
//
// A diagram decomposes the item when the declaration it sees for the item along the context
// has the scope of the item's definition, or when one of the two is the phase scope and the
// other the phase reference. The first decision about a diagram holds; the file versions the
// search accepts without asking (those of the files named after the item) are recorded
// directly. The accepted versions are handed out in the dictionary's order, which carries no
// meaning. One thread.
#pragma once

#include "base/ValueDict.h"
#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/Diagram.h"
#include "repository/FileVersion.h"
#include "repository/Item.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

class FileDecompChecker_ {
public:
    // A record for the decompositions of item, whose definition has scope (2 when there is
    // none), in context, which must outlive the record.
    FileDecompChecker_(const Item& item, int scope, const ConfigVersion& context);
    FileDecompChecker_(const FileDecompChecker_&) = delete;
    FileDecompChecker_& operator=(const FileDecompChecker_&) = delete;
    ~FileDecompChecker_();

    // 1 when diagram was accepted, 0 when refused, -1 while it is undecided.
    int verdict(const Diagram& diagram) const;
    // Decides an undecided diagram by the declaration it finds for the item in the context;
    // a decided one is left alone.
    void check(const Diagram& diagram);
    // Records version with verdict (1 accepted, 0 refused), replacing an earlier one.
    void record(const FileVersion& version, int verdict);
    // Appends every accepted file version to resulting.
    void appendAccepted(ORB_Sequence<FileVersion>& resulting) const;

    // Whether the type of version's file (empty without a file) is one of the types,
    // compared exactly; every version passes when there are no types.
    static bool hasFileType(const FileVersion& version, const ORB_Sequence<String>& fileTypes);
    // A diagram as the file version it is; null for null.
    static FileVersion versionOf(const Diagram& diagram);

private:
    static uint32_t hashOf(const FileVersion& version);

    Item item;
    int scope;
    const ConfigVersion& context;
    ValueDict<FileVersion, int> decided;
};
