// PathName: the value type for a file's location (directory, name, extension), and the
// free functions that work on path texts held in Strings.
//
// Paths are written with '/'. The functions that read a path text (the PathName text
// constructor, directoryOf, fileOf, firstSeparator, lastSeparator, isRelative, makeAbsolute)
// also read '\' as a separator, because data of 6.1 repositories was written on Windows;
// the directory texts they produce are written with '/'. The functions that compose paths
// from parts (joinPath, operator/, joinTexts, fullName of parts, directoryAndName) know
// only '/' and never rewrite a part: a '\' inside a name is an ordinary character there, so
// a name read from a directory always composes to that same file. A path is absolute when
// it begins with a separator. There are no drive letters and no network paths, and names
// compare exactly (byte by byte).
//
// None of these functions touches the file system except makeAbsolute (it reads the
// current directory). ZQ_PathName (base/ZQ_PathName.h) resolves paths under the home roots.
#pragma once

#include "base/String.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

// True for '/' and for '\' (read as a separator in texts written on Windows).
inline bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// The text ".", the current directory.
const String& currentDirString();
// The text itself, or "." when it is null or empty.
String dirOrDot(const char* text);
String dirOrDot(const String& text);

// Appends component to directory in place and answers directory:
//   "."            adds nothing;
//   "./x"          adds "/x" (the leading "." is dropped);
//   ".x", "..", "/x" and any other component: "/" and the component, where a '/'
//                  already ending the directory or beginning the component is not doubled.
// An empty directory reads as ".".
String& joinPath(String& directory, const String& component);
// A copy of directory joined with component (see joinPath).
String operator/(const String& directory, const String& component);
// The first text, then each further text with "/" put before it unless it already begins
// with one (or the text before it ends in one).
String joinTexts(std::initializer_list<String> texts);

// Network (UNC) paths do not exist on this platform: always 0, the outputs are untouched.
int splitNetworkPath(const String& text, String& host, String& share, String& rest);

// Position of the first or last separator ('/' or '\') of text, or -1.
int firstSeparator(const String& text);
int lastSeparator(const String& text);

// The directory part of text: "." when it holds no separator (also for the empty text),
// "/" when its only separator is the first character, else the text before the last
// separator. Written with '/'.
String directoryOf(const String& text);
// The file part of text: the whole text when it holds no separator, else the part after
// the last separator.
String fileOf(const String& text);
// The text without the separators ('/' or '\') that end it, as shell completion writes a
// directory; a text of separators only keeps its first one (the root).
String withoutTrailingSeparators(const String& text);

// 0 when text begins with a separator ('/' or '\'), 1 for everything else.
int isRelative(const String& text);
// Makes a relative text absolute in place by the current directory: "." becomes the
// current directory, "./x" (or ".\x") the current directory and "/x", any other relative
// text the current directory, "/" and the text. A text it reads or changes is written with
// '/' as the PathName constructor writes it: "\x" becomes "/x", "a\b" the current
// directory and "/a/b". A text that begins with '/' stays unchanged. Answers 0, or -1 when
// the current directory cannot be read (nothing is reported, the text is unchanged).
int makeAbsolute(String& text);

class PathName {
public:
    // Directory ".", empty name and extension.
    PathName();
    // Directory ".".
    PathName(const String& name, const String& extension);
    // The three parts, taken as they are.
    PathName(const String& directory, const String& name, const String& extension);
    // Parses a full path text: the directory is the text before the last separator ("."
    // when there is none, "/" when it is the first character); in the file part the last
    // "." separates name and extension, except that a text ending in "." keeps the whole file
    // part as its name. The directory is written with '/', and fullName() then answers the
    // text itself, written with '/'.
    explicit PathName(const char* text);
    explicit PathName(const String& text);

    // A path from a list of texts: with exactly two, they are name and extension in the
    // directory "."; with more, the first is the directory ("." when empty), every further
    // one but the last two is joined to it (joinPath, each through dirOrDot), and the last
    // two are name and extension. Fewer than two texts give PathName().
    static PathName fromParts(std::initializer_list<const char*> texts);

    // Copies the parts; the cached full text is never copied.
    PathName(const PathName& other);
    PathName& operator=(const PathName& other);
    PathName(PathName&& other) noexcept;
    PathName& operator=(PathName&& other) noexcept;
    ~PathName();

    const String& dir() const { return dir_; }
    const String& name() const { return name_; }
    const String& ext() const { return ext_; }
    void setDir(const String& directory);
    void setName(const String& name);
    void setExtension(const String& extension);

    // The full text: the directory, then (when the name or the extension is not empty) "/"
    // unless the directory is empty or already ends in "/", the name, and "." with the
    // extension when it is not empty. So (".", "b", "") gives "./b" and an empty directory
    // gives the name alone. Valid until this path changes or is destroyed.
    const char* fullName() const;
    // The name, followed by "." and the extension when the extension is not empty.
    String nameAndExtension() const;
    // The directory, followed by "/" and the name when the name is not empty.
    String directoryAndName() const;

    // Makes the directory absolute (the free makeAbsolute); 0, or -1 when the current
    // directory cannot be read.
    int makeAbsolute();

    // The String hash of the lower-case directory, exclusive-or that of the lower-case name,
    // exclusive-or that of the lower-case extension.
    std::uint32_t hash() const;

private:
    void dropCache() { cached_.reset(); }

    String dir_;
    String name_;
    String ext_;
    mutable std::unique_ptr<char[]> cached_;  // the full text, or null until asked for
};

// Equal when the three parts are equal (byte comparison).
bool operator==(const PathName& a, const PathName& b);
bool operator!=(const PathName& a, const PathName& b);
