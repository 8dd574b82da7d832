// PathName and the free functions on path texts: parsing, composing and joining paths by
// the platform's rules ('/' written, '\' also read as a separator, absolute = leading '/').
#include "base/PathName.h"

#include "base/Message.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Splits path texts into directory, name and extension and puts them together again. Reading
// accepts '\' as a separator too, while joining looks only at '/'. A PathName holds the three
// parts and a cached full text: parsing fills the cache with the text as given, a change of a part
// drops it, and fullName composes it again on demand. The file system is asked only for the
// current directory, which makeAbsolute needs.
const char kSeparator = '/';

// The text with every '\' written as '/' (for texts read with '\' as a separator).
String withSlashes(const String& text) {
    if (text.index('\\') < 0) return text;
    return replaceChars(text, "\\", kSeparator);
}

// The characters of text from position start to its end.
String tail(const String& text, unsigned start) {
    if (start >= text.length()) return String();
    return String(text.chars() + start, text.length() - start);
}

// The first count characters of text.
String head(const String& text, unsigned count) {
    if (count == 0) return String();
    return String(text.chars(), count);
}

// Composition knows only '/': the parts it joins are names or '/'-written paths, and a '\'
// inside them is an ordinary character of a Linux name. It is never reinterpreted, so a name
// read from a directory always composes to that same file.
bool endsWithSlash(const String& text) {
    return !text.isEmpty() && text[text.length() - 1] == kSeparator;
}

bool beginsWithSlash(const String& text) {
    return !text.isEmpty() && text[0] == kSeparator;
}

// Appends part to text, with a '/' between them unless one of the two already supplies it
// (a separator is never doubled at the join).
void appendWithSeparator(String& text, const String& part) {
    // An empty text gets the separator as well, so "" and "b" give "/b"; joinPath therefore
    // replaces an empty directory by "." first.
    const bool textEnds = endsWithSlash(text);
    const bool partBegins = beginsWithSlash(part);
    if (textEnds && partBegins) {
        text += tail(part, 1);
    } else if (textEnds || partBegins) {
        text += part;
    } else {
        text += kSeparator;
        text += part;
    }
}

// "." followed by '/' (in a component being joined).
bool beginsWithDotSlash(const String& text) {
    return text.length() >= 2 && text[0] == '.' && text[1] == kSeparator;
}

// "." followed by either separator (in a text being read).
bool beginsWithDotSeparator(const String& text) {
    return text.length() >= 2 && text[0] == '.' && isPathSeparator(text[1]);
}

// The current directory, or false when it cannot be read.
bool currentDirectory(String& result) {
    std::vector<char> buffer(PATH_MAX + 1);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return false;
    result = buffer.data();
    return true;
}

}  // namespace

const String& currentDirString() {
    static const String* const dot = new String(".");
    return *dot;
}

String dirOrDot(const char* text) {
    if (text == nullptr || *text == '\0') return currentDirString();
    return String(text);
}

String dirOrDot(const String& text) {
    return text.isEmpty() ? currentDirString() : text;
}

// Changes directory in place and returns it. "a" joined with "b", "./b" or "/b" gives "a/b" each
// time: a leading '/' does not make the component replace the directory. An empty component leaves
// a trailing '/', as in "a/".
String& joinPath(String& directory, const String& component) {
    if (directory.isEmpty()) directory = currentDirString();
    if (component == ".") return directory;
    if (beginsWithDotSlash(component)) {
        appendWithSeparator(directory, tail(component, 1));
    } else {
        appendWithSeparator(directory, component);
    }
    return directory;
}

String operator/(const String& directory, const String& component) {
    String result(directory);
    return joinPath(result, component);
}

String joinTexts(std::initializer_list<String> texts) {
    String result;
    bool first = true;
    for (const String& text : texts) {
        if (first) {
            result = text;
            first = false;
        } else {
            appendWithSeparator(result, text);
        }
    }
    return result;
}

int splitNetworkPath(const String&, String&, String&, String&) {
    return 0;
}

int firstSeparator(const String& text) {
    for (unsigned i = 0; i < text.length(); ++i) {
        if (isPathSeparator(text[i])) return static_cast<int>(i);
    }
    return -1;
}

int lastSeparator(const String& text) {
    // Holds i one above the index, since an unsigned index could not drop below 0 to end the loop.
    for (unsigned i = text.length(); i > 0; --i) {
        if (isPathSeparator(text[i - 1])) return static_cast<int>(i - 1);
    }
    return -1;
}

// The root keeps its separator and a bare name lies in ".": "/a" gives "/", "a" gives "." and
// "a\b\c" gives "a/b".
String directoryOf(const String& text) {
    int last = lastSeparator(text);
    if (last < 0) return currentDirString();
    if (last == 0) return String("/");
    return withSlashes(head(text, static_cast<unsigned>(last)));
}

String fileOf(const String& text) {
    int last = lastSeparator(text);
    if (last < 0) return text;
    return tail(text, static_cast<unsigned>(last) + 1);
}

String withoutTrailingSeparators(const String& text) {
    int length = static_cast<int>(text.length());
    while (length > 1 && isPathSeparator(text.chars()[length - 1])) --length;
    return String(text.chars(), static_cast<unsigned>(length));
}

// The empty text counts as relative, so makeAbsolute turns it into the current directory.
int isRelative(const String& text) {
    return !text.isEmpty() && isPathSeparator(text[0]) ? 0 : 1;
}

// Answers 0, or -1 with text unchanged when the current directory cannot be read. ".." is not
// resolved: "../x" under "/home/u" becomes "/home/u/../x".
int makeAbsolute(String& text) {
    if (!isRelative(text)) {
        // Read like the PathName constructor reads it: "\x" is the absolute "/x".
        if (text[0] != kSeparator) text = withSlashes(text);
        return 0;
    }
    String absolute;
    if (!currentDirectory(absolute)) return -1;
    if (text.isEmpty() || text == ".") {
        text = absolute;
    } else if (beginsWithDotSeparator(text)) {
        appendWithSeparator(absolute, withSlashes(tail(text, 1)));
        text = absolute;
    } else {
        appendWithSeparator(absolute, withSlashes(text));
        text = absolute;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------

PathName::PathName() : dir_(currentDirString()) {}

PathName::PathName(const String& name, const String& extension)
    : dir_(currentDirString()), name_(name), ext_(extension) {}

PathName::PathName(const String& directory, const String& name, const String& extension)
    : dir_(directory), name_(name), ext_(extension) {}

PathName::PathName(const char* text) : PathName(String(text)) {}

PathName::PathName(const String& given) : dir_(currentDirString()) {
    if (given.isEmpty()) return;
    String text = withSlashes(given);
    // The cache keeps the text as given, so fullName answers "model.txt" for that input; once the
    // cache is dropped, the parts compose to "./model.txt".
    cached_.reset(new char[text.length() + 1]);
    std::memcpy(cached_.get(), text.chars(), text.length() + 1);

    int last = lastSeparator(text);
    String filePart = text;
    if (last == 0) {
        dir_ = String("/");
        filePart = tail(text, 1);
    } else if (last > 0) {
        dir_ = head(text, static_cast<unsigned>(last));
        filePart = tail(text, static_cast<unsigned>(last) + 1);
    }
    // A text ending in '.' has no extension. Without this case ".." would split into the name "."
    // and an empty extension, and composing it would lose a dot.
    if (text[text.length() - 1] == '.') {
        name_ = filePart;
        return;
    }
    // Searching only the file part keeps a dot in a directory name out of it; the last dot counts,
    // so "x.tar.gz" gives "x.tar" and "gz".
    int dot = filePart.rindex('.');
    if (dot < 0) {
        name_ = filePart;
    } else {
        name_ = head(filePart, static_cast<unsigned>(dot));
        ext_ = tail(filePart, static_cast<unsigned>(dot) + 1);
    }
}

// The last two texts are name and extension, those before them directories: {"a", "b", "c", "txt"}
// gives "a/b/c.txt". Fewer than two texts give the default path. dirOrDot turns null and empty
// directories into ".", which joinPath skips after the first.
PathName PathName::fromParts(std::initializer_list<const char*> texts) {
    const std::size_t count = texts.size();
    if (count < 2) return PathName();
    const char* const* item = texts.begin();
    if (count == 2) return PathName(String(item[0]), String(item[1]));
    String directory = dirOrDot(item[0]);
    for (std::size_t i = 1; i + 2 < count; ++i) joinPath(directory, dirOrDot(item[i]));
    return PathName(directory, String(item[count - 2]), String(item[count - 1]));
}

// The cache is not copied, so the copy's fullName is composed from the parts even where the source
// still answers its original text.
PathName::PathName(const PathName& other)
    : dir_(other.dir_), name_(other.name_), ext_(other.ext_) {}

PathName& PathName::operator=(const PathName& other) {
    if (this == &other) return *this;
    dir_ = other.dir_;
    name_ = other.name_;
    ext_ = other.ext_;
    dropCache();
    return *this;
}

// The source keeps its parts and loses only its cache, so it can still compose its full name.
PathName::PathName(PathName&& other) noexcept
    : dir_(other.dir_), name_(other.name_), ext_(other.ext_), cached_(std::move(other.cached_)) {}

PathName& PathName::operator=(PathName&& other) noexcept {
    if (this == &other) return *this;
    dir_ = other.dir_;
    name_ = other.name_;
    ext_ = other.ext_;
    cached_ = std::move(other.cached_);
    return *this;
}

PathName::~PathName() = default;

void PathName::setDir(const String& directory) {
    dropCache();
    dir_ = directory;
}

void PathName::setName(const String& name) {
    dropCache();
    name_ = name;
}

void PathName::setExtension(const String& extension) {
    dropCache();
    ext_ = extension;
}

// The returned pointer belongs to this object and ends with the cache: a setter, an assignment,
// makeAbsolute or destruction invalidates it. An empty directory adds no '/', so the path stays
// relative, and a path without name and extension is the directory alone.
const char* PathName::fullName() const {
    if (cached_) return cached_.get();
    String text = dir_;
    if (!name_.isEmpty() || !ext_.isEmpty()) {
        if (!text.isEmpty() && !endsWithSlash(text)) text += kSeparator;
        text += name_;
        if (!ext_.isEmpty()) {
            text += '.';
            text += ext_;
        }
    }
    cached_.reset(new char[text.length() + 1]);
    std::memcpy(cached_.get(), text.chars(), text.length() + 1);
    return cached_.get();
}

String PathName::nameAndExtension() const {
    if (ext_.isEmpty()) return name_;
    return name_ + '.' + ext_;
}

String PathName::directoryAndName() const {
    if (name_.isEmpty()) return dir_;
    String text = dir_;
    appendWithSeparator(text, name_);
    return text;
}

// Changes only the directory part. When this fails the directory stays as it was, but the cache is
// already gone, so fullName composes anew.
int PathName::makeAbsolute() {
    dropCache();
    return ::makeAbsolute(dir_);
}

// Lower-cases copies of the parts, so paths differing only in case share a hash. The combination
// ignores order: "a.b" and "b.a" in one directory collide, so equality must still be tested.
std::uint32_t PathName::hash() const {
    String dir = dir_;
    String name = name_;
    String ext = ext_;
    dir.toLower();
    name.toLower();
    ext.toLower();
    return dir.hash() ^ name.hash() ^ ext.hash();
}

// Compares the parts, not the full texts: paths parsed from "x" and "./x" are equal although their
// fullName differs.
bool operator==(const PathName& a, const PathName& b) {
    return a.dir() == b.dir() && a.name() == b.name() && a.ext() == b.ext();
}

bool operator!=(const PathName& a, const PathName& b) {
    return !(a == b);
}

// A path inserted into a message is its full name.
Message& Message::operator<<(const PathName& argument) {
    return *this << argument.fullName();
}
