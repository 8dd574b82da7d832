// ItemConverter: converts the stored items file of one system version or saved-group version.
//
// The version's contents come out of the 6.1 history into memory; they are copied record by
// record (repository/files/DeclarationsFile.h: the header, the count, per work item its six
// lines and, unless its scope is phase reference, its property block) into the new contents,
// renaming the item properties whose names or values changed between the releases
// (renameProperty); those are stored as the version in the compressed store and the 6.1
// history queued as FileConverter::store does. Readers take CR LF as LF; the new contents are
// written with LF. A version that an earlier, interrupted run converted is kept as it is
// (FileConverter::adoptStored): renaming its properties again would change them.
//
// The bytes stay in memory: neither the working file W (the version's name in the directory)
// nor the new file N (W with the extension "new") is written, but messages name them, and a
// file an earlier run left at either name is deleted as FileConverter deletes its leftovers.
// Nothing is written outside the repository directory, nor through a symbolic link at W's or
// N's name: a folder that leads outside or a link at either name fails the conversion before
// anything is written (FileConverter::guardWrites; ERROR 195080, 195081).
//
// Failures, each -1 with nothing stored: the retrieval's own messages; an items file whose
// first line cannot be read (also one of more than 80 characters), whose count does not read,
// or that ends before its announced work items or property records: ERROR 112212 (W's path);
// another first line: WARNING 112214 ("@(#)ITEMS 1.1"), ERROR 112213 (the line).
#pragma once

#include "convert/app/FileConverter.h"

#include <iosfwd>
#include <string>

class PSPropInfo;

class ItemConverter : public FileConverter {
public:
    using FileConverter::FileConverter;

    // See above: 0 or -1.
    int convert() override;

    // Applies the first of these rules that fits, in this order, to name and value in place:
    //   "attrib_access" with a value not empty and holding no '-'  -> name "attrib_visibility"
    //   "attrib_manipulator"                                       -> name "attrib_access"
    //   "attribAccess"                                             -> name "attrib_access"
    //   "class_interface" with the value "External"                -> value "External Class"
    // 1 when a rule applied, else 0. The reader of 6.1 property rows applies it too.
    static int renameProperty(String& name, String& value);

private:
    // The items file text with the properties renamed, into converted: 0 or -1 after the
    // messages (W names the file in them).
    int rewrite(const std::string& text, std::string& converted) const;
    // Copies count work items from in to out: whether all were read and written.
    static bool copyItems(std::istream& in, std::ostream& out, unsigned count);
    // Renames the properties of block in place (keeping their item references).
    static void renameProperties(PSPropInfo& block);
};
