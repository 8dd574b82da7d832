// The map of one history of the compressed version store: reading, changing and rewriting
// the text file "map". See repository/files/BFCSMap.h.
#include "repository/files/BFCSMap.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "base/FileOps.h"
#include "base/HashTable.h"
#include "base/Message.h"
#include "base/PushSystemError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

const char kMapName[] = "map";
const char kSaveExtension[] = "tmp";
const char kEntrySeparator = '|';
// The entry table starts sized for this many keys and grows as they come.
const unsigned kInitialEntries = 2;
// Room for one read of the map file and its terminating zero.
const int kLineBuffer = kMapLineLimit + 1;
const int kCounterRadix = 10;
// The map is created as fopen creates files: the umask decides its mode.
const mode_t kFileMode = 0666;

// The write of a save in place (setPositionedWriteForTests).
BFCSMap::PositionedWrite mapPositionedWrite = &::pwrite;

// Deletes a file this map wrote and no longer needs; a failure is no failure of the map.
void discardMapFile(const TreeDoor& door) {
    const int ignoreMissing = 1;
    const int quiet = 1;
    door.removeFile(ignoreMissing, quiet);
}

// Closes the map file written at path: false after SYSERR and 117010 (path).
bool closeMapFile(int descriptor, const PathName& path) {
    if (close(descriptor) == 0) return true;
    pushSystemError();
    errors().add(ERROR, 117010) << path;
    return false;
}

// Writes text into a new map file at door, made exclusively (replacing, as TreeDoor::make
// replaces; to be renamed over the entry replaces, if any); path names it in messages. With
// kept, the file stays open and its descriptor goes there. False after SYSERR and 117007
// (open, or the guard's refusal of a link alone), 117009 (write) or 117010 (close), each with
// path.
bool writeMapFile(const TreeDoor& door, const PathName& path, TreeDoor::Replacing replacing, const std::string& text,
                  const String& replaces = String(), int* kept = nullptr) {
    const TreeDoor::Made made = door.make(kFileMode, replacing, replaces);
    const int descriptor = made.descriptor;
    if (made.failure == TreeDoor::Made::kRefused) return false;
    if (descriptor < 0) {
        pushSystemError();
        errors().add(ERROR, 117007) << path;
        return false;
    }
    if (!writeAllBytes(descriptor, text.data(), text.size())) {
        pushSystemError();
        errors().add(ERROR, 117009) << path;
        close(descriptor);
        return false;
    }
    if (kept != nullptr) {
        *kept = descriptor;
        return true;
    }
    return closeMapFile(descriptor, path);
}

// Writes text at the start of the file open as descriptor, whole: false with errno.
bool writeAllAtStart(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = mapPositionedWrite(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The map file opened for reading as base/FileForReading.h opens a file (only a regular file,
// and no open waits), as a C stream; null with errno set when that fails.
std::FILE* openMapToRead(const PathName& path) {
    FileForReading opened(path.fullName());
    if (!opened.isOpen()) return nullptr;
    std::FILE* file = fdopen(opened.descriptor(), "r");
    if (file != nullptr) opened.release();
    return file;
}

// Whether the read that gave line stopped at the buffer's end inside a longer line: it holds
// kMapLineLimit characters, no LF, and more of the file follows. Such a line is damage; its
// rest is never read as a line of its own.
bool readStoppedInsideALine(const char* line, std::FILE* file) {
    if (std::strchr(line, '\n') != nullptr) return false;
    if (std::strlen(line) < static_cast<std::size_t>(kMapLineLimit)) return false;
    return std::getc(file) != EOF;
}

// Cuts line at its first LF and at its first CR.
void cutLineEnd(char* line) {
    line[std::strcspn(line, "\r\n")] = '\0';
}

// The counter line as the C library's atoi reads it: leading blanks and a sign, then digits
// up to the first other character; no digits give 0.
int counterOf(const char* line) {
    return static_cast<int>(std::strtol(line, nullptr, kCounterRadix));
}

// The counter line of the map file: "%d" and a newline.
std::string counterLine(int counter) { return std::to_string(counter) + "\n"; }

String decimal(int number) {
    return String(std::to_string(number).c_str());
}

// The number after n, wrapping round instead of overflowing.
int following(int n) {
    return static_cast<int>(static_cast<unsigned>(n) + 1u);
}

}  // namespace

BFCSMap::BFCSMap(const String& base, const String& name)
    : baseDirectory_(base),
      historyName_(name),
      historyDirectory_(base / dirOrDot(name)),
      mapFile_(historyDirectory_, kMapName, String()),
      folder_(TreeFolder::byPath(historyDirectory_)),
      entries_(&hashString, kInitialEntries) {}

BFCSMap::BFCSMap(const TreeFolder& history)
    : historyDirectory_(history.path()),
      mapFile_(historyDirectory_, kMapName, String()),
      folder_(history),
      entries_(&hashString, kInitialEntries) {}

BFCSMap::~BFCSMap() {
    if (madeDescriptor_ >= 0) close(madeDescriptor_);
}

int BFCSMap::init() {
    if (!writeMapFile(folder_.entry(kMapName), mapFile_, TreeDoor::Replacing::kFile, counterLine(0))) return -1;
    counter_ = 0;
    entries_ = ValueDict<String, PathName>(&hashString, kInitialEntries);
    return 0;
}

int BFCSMap::initKeptOpen() {
    if (madeDescriptor_ >= 0) close(madeDescriptor_);
    madeDescriptor_ = -1;
    if (!writeMapFile(folder_.entry(kMapName), mapFile_, TreeDoor::Replacing::kFile, counterLine(0), String(),
                      &madeDescriptor_)) {
        return -1;
    }
    counter_ = 0;
    entries_ = ValueDict<String, PathName>(&hashString, kInitialEntries);
    return 0;
}

int BFCSMap::load() {
    std::FILE* file = openMapToRead(mapFile_);
    if (file == nullptr) {
        pushSystemError();
        errors().add(ERROR, 117006) << mapFile_;
        return -1;
    }
    char line[kLineBuffer];
    bool first = true;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (readStoppedInsideALine(line, file)) {
            errors().add(ERROR, 117008) << mapFile_;
            std::fclose(file);
            return -1;
        }
        cutLineEnd(line);
        if (first) {
            counter_ = counterOf(line);
            first = false;
            continue;
        }
        const char* bar = std::strchr(line, kEntrySeparator);
        if (bar == nullptr) {
            errors().add(ERROR, 117008) << mapFile_;
            std::fclose(file);
            return -1;
        }
        addEntryLine(line, bar);
    }
    if (std::ferror(file)) {
        pushSystemError();
        errors().add(ERROR, 117008) << mapFile_;
        std::fclose(file);
        return -1;
    }
    std::fclose(file);
    return 0;
}

void BFCSMap::addEntryLine(const char* line, const char* bar) {
    // The name part of the text before the bar: after its last '/' or '\', without extension,
    // so that an entry never names a file outside the history directory.
    const PathName written(String(line, static_cast<unsigned>(bar - line)));
    entries_.insert(String(bar + 1), PathName(historyDirectory_, written.name(), String()));
}

int BFCSMap::save() {
    if (madeDescriptor_ >= 0) return saveInPlace();
    const PathName saved(historyDirectory_, kMapName, kSaveExtension);
    const TreeDoor savedDoor = folder_.entry(saved.nameAndExtension());
    if (!writeMapFile(savedDoor, saved, TreeDoor::Replacing::kLeftover, lines(), kMapName)) {
        discardMapFile(savedDoor);
        return -1;
    }
    if (savedDoor.renameTo(folder_.entry(kMapName)) != 0) {
        errors().add(ERROR, 117010) << mapFile_;
        discardMapFile(savedDoor);
        return -1;
    }
    return 0;
}

int BFCSMap::saveInPlace() {
    const int descriptor = madeDescriptor_;
    madeDescriptor_ = -1;
    if (!writeAllAtStart(descriptor, lines())) {
        pushSystemError();
        errors().add(ERROR, 117009) << mapFile_;
        // The empty map it was, as far as the file lets itself be written.
        const std::string empty = counterLine(0);
        if (ftruncate(descriptor, static_cast<off_t>(empty.size())) == 0) writeAllAtStart(descriptor, empty);
        close(descriptor);
        return -1;
    }
    return closeMapFile(descriptor, mapFile_) ? 0 : -1;
}

std::string BFCSMap::lines() const {
    std::string text = counterLine(counter_);
    ValueDictIter<String, PathName> entries(entries_);
    for (ValueAssoc<String, PathName>* entry = entries.first(); entry != nullptr; entry = entries.next()) {
        text += entry->value.name().chars();
        text += kEntrySeparator;
        text += entry->key.chars();
        text += '\n';
    }
    return text;
}

void BFCSMap::reloadEntries() {
    ValueDict<String, PathName> loaded(&hashString, kInitialEntries);
    ValueDictIter<String, PathName> entries(entries_);
    for (ValueAssoc<String, PathName>* entry = entries.first(); entry != nullptr; entry = entries.next()) {
        loaded.insert(entry->key, PathName(historyDirectory_, entry->value.name(), String()));
    }
    entries_ = loaded;
}

int BFCSMap::newEntry(const String& key, PathName& file) {
    if (find(key, file) && isVersionFile(file) && entriesNaming(file) == 1) return 0;
    const int number = firstUnusedNumber();
    file = PathName(historyDirectory_, decimal(number), String());
    counter_ = following(number);
    entries_.insert(key, file);
    return 1;
}

int BFCSMap::firstUnusedNumber() const {
    std::unordered_set<std::string> used;
    ValueDictIter<String, PathName> entries(entries_);
    for (ValueAssoc<String, PathName>* entry = entries.first(); entry != nullptr;
         entry = entries.next()) {
        used.insert(entry->value.name().chars());
    }
    int number = counter_;
    while (used.count(std::to_string(number)) != 0) number = following(number);
    return number;
}

int BFCSMap::find(const String& key, PathName& file) const {
    const PathName* recorded = entries_.lookup(key);
    if (recorded == nullptr) return 0;
    file = *recorded;
    return 1;
}

bool BFCSMap::remove(const String& key) {
    return entries_.removeKey(key) != 0;
}

bool BFCSMap::isVersionFile(const PathName& file) const {
    const String& name = file.name();
    return !(file == mapFile_) && !name.isEmpty() && name != "." && name != "..";
}

bool BFCSMap::holds(const PathName& file) const {
    return !isVersionFile(file) || entriesNaming(file) > 0;
}

int BFCSMap::entriesNaming(const PathName& file) const {
    int naming = 0;
    ValueDictIter<String, PathName> entries(entries_);
    for (ValueAssoc<String, PathName>* entry = entries.first(); entry != nullptr; entry = entries.next()) {
        if (entry->value == file) ++naming;
    }
    return naming;
}

int BFCSMap::removeMapFile() {
    return folder_.entry(kMapName).removeFile();
}

bool BFCSMap::entryLineFits(const String& fileName, const String& key) {
    if (key.index('\r') >= 0 || key.index('\n') >= 0) return false;
    // The name, the bar, the key and the LF.
    const unsigned lineLength = fileName.length() + 1 + key.length() + 1;
    return lineLength <= static_cast<unsigned>(kMapLineLimit);
}

void BFCSMap::setPositionedWriteForTests(PositionedWrite write) {
    mapPositionedWrite = write != nullptr ? write : &::pwrite;
}
