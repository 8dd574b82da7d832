// ItemConverter: converts the stored items file of one system version or saved-group version.
//
// The version's contents come out of the 6.1 history into the working file W; the file is
// copied record by record (repository/files/DeclarationsFile.h: the header, the count, per work
// item its six lines and, unless its scope is phase reference, its property block) into the
// new file N (W with the extension "new"), renaming the item properties whose names or values
// changed between the releases (renameProperty); N is stored as the version in the compressed
// store and the 6.1 history queued as FileConverter::store does. Readers take CR LF as LF; the
// new file is written with LF. A version that an earlier, interrupted run converted is kept as
// it is (FileConverter::adoptStored): renaming its properties again would change them.
//
// Nothing is written outside the repository directory, nor through a symbolic link at W's or
// N's name: a folder that leads outside or a link at either name fails the conversion before
// anything is written (FileConverter::guardWrites; ERROR 195080, 195081). N is made afresh
// (a file an interrupted run left there is deleted first) with mode 0600.
//
// Failures, each -1 with nothing stored and neither W nor N left: the retrieval's own messages; an items file whose
// first line cannot be read (also one of more than 80 characters), whose count does not read,
// or that ends before its announced work items or property records: ERROR 112212 (W's path);
// another first line: WARNING 112214 ("@(#)ITEMS 1.1"), ERROR 112213 (the line); a file that
// cannot be opened: the system error, then 11017 or 11018 (its path).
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
    // Copies W into N with the properties renamed: 0 or -1 after the messages.
    int rewrite(const PathName& working, const PathName& converted) const;
    // Writes text into N, made anew: 0 or -1 after the messages (112212 with W's path when the
    // text cannot be written whole).
    static int writeNew(const PathName& working, const PathName& converted, const std::string& text);
    // Copies count work items from in to out: whether all were read and written.
    static bool copyItems(std::istream& in, std::ostream& out, unsigned count);
    // Renames the properties of block in place (keeping their item references).
    static void renameProperties(PSPropInfo& block);
};
