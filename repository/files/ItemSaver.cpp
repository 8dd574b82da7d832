// The items file of a keeper that is put away. See repository/files/ItemSaver.h.
#include "repository/files/ItemSaver.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/TempFile.h"
#include "message/Messages10.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "message/Messages170.h"
#include "orb/ProcessImplemId.h"
#include "repository/Item.h"
#include "repository/PropertyObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PIProperty.h"
#include "repository/fileinfo/PSPropInfo.h"
#include "repository/files/DeclarationsFile.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RemovalFlags.h"
#include "repository/version/WorkItem_proxy.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <sstream>
#include <string>

namespace {

constexpr char kItemsDirectory[] = "items";
constexpr int kNow = 1;
constexpr int kTempFileMode = 0600;
// The flags of the temporary file's exclusive creation: a link planted at its name is not
// followed.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

using FileBuffer = __gnu_cxx::stdio_filebuf<char>;

// The system error of code, then number with the path: -1.
int saveFileNotOpened(int code, int number, const PathName& path) {
    errno = code;
    errors().add(Message::systemError());
    errors().add(ERROR, number) << path;
    return -1;
}

// The temporary file being written: text gathers in a buffer that flush writes out whole; the
// first failing write or close is kept with its errno, and nothing is written after it.
class ItemsOutput {
public:
    explicit ItemsOutput(int descriptor) : descriptor_(descriptor) {}
    ~ItemsOutput() { close(); }
    ItemsOutput(const ItemsOutput&) = delete;
    ItemsOutput& operator=(const ItemsOutput&) = delete;

    std::ostream& text() { return buffer_; }
    // Writes what the buffer holds: whether every write so far succeeded.
    bool flush() {
        const std::string pending = buffer_.str();
        buffer_.str(std::string());
        for (std::size_t done = 0; error_ == 0 && done < pending.size();) {
            const ssize_t wrote = ::write(descriptor_, pending.data() + done, pending.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) error_ = wrote < 0 ? errno : EIO;
            else done += static_cast<std::size_t>(wrote);
        }
        return error_ == 0;
    }
    // Writes the rest and closes the file: whether every write and the close succeeded.
    bool close() {
        if (descriptor_ < 0) return error_ == 0;
        flush();
        if (::close(descriptor_) != 0 && error_ == 0) error_ = errno;
        descriptor_ = -1;
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    int descriptor_;
    int error_ = 0;
    std::ostringstream buffer_;
};

// The record of a work item, each accessor fetching it when it is not yet.
DeclarationRecord recordOf(const WorkItem& workItem) {
    WorkItem_proxy* proxy = workItem.get();
    DeclarationRecord record;
    record.workItem = proxy->id();
    record.item = handleId(proxy->item());
    record.scope = proxy->scope();
    record.reuseCount = proxy->reused();
    record.createTime = proxy->createTime().seconds();
    record.updateTime = proxy->updateTime().seconds();
    return record;
}

// Writes workItem's record and, unless it is a phase reference, its property block into the
// file at path: 0, or -1 when its properties could not be read (the property set's messages)
// or a property name or item type holds a line feed, which the block cannot hold (170009
// with the path and the work item's identifier).
int writeDeclaration(std::ostream& out, const PathName& path, const WorkItem& workItem) {
    const DeclarationRecord record = recordOf(workItem);
    DeclarationsFile::writeRecord(out, record);
    if (!record.hasPropertyBlock()) return 0;
    PSPropInfo block;
    if (block.load(PropertyObject(workItem.get())) != 0) return -1;
    if (block.lineBreaking() != nullptr) {
        errors().add(ERROR, kMessageLineBreak) << path << record.workItem.asString();
        block.clear();
        return -1;
    }
    block.write(out);
    block.clear();
    return 0;
}

// The identifier as this repository holds it: the table id of tableOf, this process's
// implementation id for one that was not 0. The nil identifier stays nil.
void rebase(OBID& id, const OBID& tableOf) {
    if (id.isNil()) return;
    id.extra = tableOf.extra;
    if (id.implemId != 0) id.implemId = theImplemId;
}

// Copying: the definition of item in reach of keeper, declared there with scope when there is
// none or only a reference.
WorkItem copiedDeclaration(ItemKeeper_proxy* keeper, const Item& item, Item::Scope scope) {
    const WorkItem definition = keeper->findDefinition(item, keeper->currentContext());
    if (!definition.isNull() && definition->scope() != Item::PhaseRefScope) return definition;
    return keeper->declareItem(item, scope);
}

// Replaces the properties of workItem by the block that in holds. 0 also when the block could
// not be read (nothing is then stored; the stream's failure ends the load), -1 when the work
// item could not be opened or its properties not stored.
int restoreProperties(std::istream& in, const ItemKeeper& keeper, const WorkItem& workItem) {
    if (handleId(workItem->owner()) != handleId(keeper)) {
        Messenger::report(Message::info(kMessageDefinitionChanged) << objectHandle(workItem.get()));
    }
    PSPropInfo block;
    if (block.edit(PropertyObject(workItem.get())) != 0) return -1;
    while (block.properties().count() > 0) {
        const String name = block.properties().at(0)->name;
        block.removeProperty(name);
    }
    block.read(in);
    if (in.fail()) return 0;
    if (block.save() != 0) return -1;
    block.clear();
    return 0;
}

}  // namespace

ItemSaver::ItemSaver(const String& keeperDir, const String& historyName, const String& versionName)
    : FSFile(tempPathName()),
      itemsDirectory_(FSDir(keeperDir), String(kItemsDirectory)),
      historyName_(historyName),
      versionName_(versionName) {}

ItemSaver::~ItemSaver() = default;

int ItemSaver::location(FSDir& dir, String& name, String& key, int& isBinary) {
    dir = itemsDirectory_;
    name = historyName_;
    key = versionName_;
    isBinary = 0;
    return 1;
}

void ItemSaver::discard() {
    removeFile(path(), kIgnoreMissing);
}

int ItemSaver::save(const ORB_Sequence<WorkItem>& workItems) {
    const int descriptor = ::open(path().fullName(), kCreateFlags, kTempFileMode);
    if (descriptor < 0) return saveFileNotOpened(errno, kMessageCannotOpen, path());
    ItemsOutput out(descriptor);
    DeclarationsFile::writeHeader(out.text(), static_cast<unsigned>(workItems.length));
    for (int32_t i = 0; i < workItems.length && out.flush(); ++i) {
        if (writeDeclaration(out.text(), path(), workItems[i]) != 0) {
            out.close();
            discard();
            return -1;
        }
    }
    // A failed write is a failure of its own: a caller judging by the error stack sees it.
    if (!out.close()) {
        saveFileNotOpened(out.error(), kMessageCannotOpen, path());
        discard();
        return -1;
    }
    if (store(kNow) == 0) return 0;
    discard();
    return -1;
}

int ItemSaver::load(ItemKeeper keeper, int mode) {
    if (refusedNull(keeper)) return -1;
    // The retrieval writes into the file made here, not through whatever else had the name.
    const int made = ::open(path().fullName(), kCreateFlags, kTempFileMode);
    if (made < 0) return saveFileNotOpened(errno, kMessageCannotOpen, path());
    ::close(made);
    int result = restore(kNow);
    if (result == 0) {
        const int descriptor = ::open(path().fullName(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        result = descriptor < 0 ? saveFileNotOpened(errno, kMessageNotOpenedForReading, path())
                                : readItems(descriptor, keeper, mode);
    }
    discard();
    return result;
}

int ItemSaver::readItems(int descriptor, const ItemKeeper& keeper, int mode) {
    FileBuffer buffer(descriptor, std::ios::in);
    std::istream in(&buffer);
    unsigned count = 0;
    if (DeclarationsFile::readHeader(in, path(), count) != 0) return -1;
    int result = 0;
    for (unsigned i = 0; i < count && result == 0; ++i) {
        // A file that ends before its counted declarations failed to read.
        if (DeclarationsFile::atEnd(in)) in.setstate(std::ios::failbit);
        DeclarationRecord record;
        if (!DeclarationsFile::readRecord(in, record)) break;
        result = takeRecord(in, keeper, mode, record);
    }
    if (in.fail()) {
        errors().add(ERROR, kMessageItemsFileNotRead) << path();
        result = -1;
    }
    return result;
}

int ItemSaver::takeRecord(std::istream& in, const ItemKeeper& keeper, int mode, DeclarationRecord& record) {
    const OBID& keeperId = handleId(keeper);
    rebase(record.workItem, keeperId);
    rebase(record.item, keeperId);
    const Item item(record.item);
    const auto scope = static_cast<Item::Scope>(record.scope);
    ItemKeeper_proxy* receiver = keeper.get();
    const WorkItem workItem =
        mode == kRestoring
            ? receiver->restoreWorkItem(record.workItem, item, scope, record.createTime, record.updateTime)
            : copiedDeclaration(receiver, item, scope);
    if (workItem.isNull()) {
        errors().add(ERROR, kMessageNotCreated) << objectHandle(item.get());
        return -1;
    }
    if (record.hasPropertyBlock() && restoreProperties(in, keeper, workItem) != 0) return -1;
    // The reuse count last: a work item reused is no longer changeable, its properties too.
    if (mode != kRestoring || record.reuseCount == 0) return 0;
    return workItem.get()->addReuse(record.reuseCount);
}
