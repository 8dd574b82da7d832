// The dump-on list: loading it from its custom text file and checking pushes against it.
#include "base/DumpOnException.h"

#include "base/CustomFileInput.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<DumpOnException*>& dumpOnList() {
    static std::vector<DumpOnException*>* list = new std::vector<DumpOnException*>;
    return *list;
}

// The file named by ZQ_debug_dumponfile, when it exists.
DumpOnFileLocator theLocator = &locateDumpOnFile;
bool listLoaded = false;
bool loading = false;

// Reads one record (a number and an optional text) into a new list entry; false at the end of
// the file or for a record that fails to read.
bool readRecord(CustomInputFile& in) {
    int number = 0;
    String text;
    in >> number >> allowEmpty >> text >> endRecord;
    if (in.fail()) return false;
    new DumpOnException(number, text);  // the list holds it until clearDumpOnList
    return true;
}

}  // namespace

DumpOnException::DumpOnException(int number, const String& text) : number_(number), text_(text) {
    dumpOnList().push_back(this);
}

DumpOnException::~DumpOnException() {
    std::vector<DumpOnException*>& list = dumpOnList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool DumpOnException::matches(const Message& message) const {
    return number_ == message.number() && (text_.isEmpty() || text_ == message.text());
}

DumpOnFileLocator setDumpOnFileLocator(DumpOnFileLocator locator) {
    DumpOnFileLocator previous = theLocator;
    theLocator = locator;
    return previous;
}

int loadDumpOnList(const String& path) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    const int sizeBefore = stack.count();
    stack.setMark(sizeBefore);
    const bool wasLoading = loading;
    loading = true;
    int records = 0;
    {
        CustomInputFile in(path);
        while (!in.eof() && readRecord(in)) ++records;
    }
    loading = wasLoading;
    stack.removeFrom(sizeBefore);
    return records;
}

void clearDumpOnList() {
    std::vector<DumpOnException*> doomed = dumpOnList();
    for (DumpOnException* record : doomed) delete record;
}

void checkDumpOnException(const Message& message) {
    if (loading) return;
    if (!listLoaded) {
        listLoaded = true;
        const String path = theLocator ? theLocator() : String();
        if (!path.isEmpty()) loadDumpOnList(path);
    }
    for (const DumpOnException* record : dumpOnList()) {
        if (record->matches(message)) std::abort();
    }
}
