// FileConverter: one stored version out of its 6.1 history into the compressed store.
#include "convert/app/FileConverter.h"

#include "base/CustomFileInput.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "convert/ConversionTotals.h"
#include "convert/ModuleReader.h"
#include "convert/app/DescriptorText.h"
#include "convert/app/EditHistoryNames.h"
#include "convert/app/OldFiles.h"
#include "convert/app/RepositoryTree.h"
#include "convert/app/StoreBatch.h"
#include "convert/app/WaitingFiles.h"
#include "convert/app/WorkingNames.h"
#include "message/Messages11.h"
#include "repository/CustomFile.h"
#include "repository/File.h"
#include "repository/files/File_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/BFCSMap.h"
#include "repository/files/FSName.h"
#include "repository/files/VersionStore.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr char kRetrieveFailed[] = "Could not retrieve contents of background version from file system";
constexpr char kFileClassName[] = "File";
constexpr char kCustomFileClassName[] = "CustomFile";
// The pattern mkostemp completes for the new contents beside the file.
constexpr char kTemporarySuffix[] = ".XXXXXX";


// name as the one field of a record of a custom file: a backslash before every character the
// format treats specially, so that the reader reads the name back as it is. A name that ends
// in a CR gets a TAB after it (a blank, dropped by the reader), or the CR would be read as
// part of a CR LF line end.
std::string fieldText(const std::string& name) {
    std::string text;
    for (char c : name) {
        if (customCharClass(static_cast<unsigned char>(c)) != CustomCharClass::ordinary) text += '\\';
        text += c;
    }
    if (!name.empty() && name.back() == '\r') text += '\t';
    return text;
}

// The new contents in a temporary file beside path, with path's permission bits, renamed over
// path; on any failure the temporary file is removed and path is unchanged. 0 or -1.
int replaceContents(const PathName& path, const std::string& text) {
    const int mode = fileMode(path);
    if (mode < 0) return -1;
    std::string temporary = std::string(path.fullName()) + kTemporarySuffix;
    const int descriptor = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (descriptor < 0) return pushFileSystemError(kMessageCannotOpenForWriting, temporary);
    const int failure = writeTextAndClose(descriptor, temporary, text, mode);
    const PathName written(temporary.c_str());
    if (failure == 0 && renameFile(written, path) == 0) return 0;
    removeFile(written, 1, 1);
    return -1;
}

// A custom text file's records read from a text in memory.
class CustomInputText : public CustomInput {
public:
    explicit CustomInputText(const std::string& text) { start(std::make_unique<std::stringbuf>(text, std::ios::in)); }
    ~CustomInputText() override { release(); }
};

// The phase names of in rewritten (see FileConverter::convertPhaseNames): 0 or -1.
int phaseNamesText(CustomInput& in, std::string& text) {
    while (in.good()) {
        String field;
        in >> field;
        if (in.fail()) break;
        std::string name = field.chars();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        text += fieldText(name) + "\n";
        in >> endRecord;
        if (in.fail()) break;
    }
    return in.eof() && !in.fail() ? 0 : -1;
}

// The phase names of the file path rewritten: 0 or -1.
int phaseNamesOfFile(const PathName& path, std::string& text) {
    CustomInputFile in{String(path.fullName())};
    if (in.bad()) return pushFileSystemError(kMessageCannotOpenForReading, path.fullName());
    const int result = phaseNamesText(in, text);
    in.close();
    return result;
}

// The history whose versions the table's batch gathers, as the converter found it at the
// batch's first version: while the batch gathers them, nothing of that history changes on disk
// (the run writes there only when the batch is stored), so the versions after the first take
// its folders as judged and its edit history as whole, and look into its compressed history
// only when there was one.
struct Gathered {
    String directory;
    String name;
    bool compressedThere = false;
};

Gathered& gathered() {
    static Gathered history;
    return history;
}

}  // namespace

FileConverter::FileConverter(const String& directory, const OBID& object, const OBID& version)
    : directory_(directory),
      object_(object),
      version_(version),
      historyName_(FSName(object)),
      versionName_(FSName(version)) {}

FileConverter::FileConverter(const String& directory, const OBID& object, const OBID& version, int fileClass,
                             const String& name)
    : FileConverter(directory, object, version) {
    known_ = true;
    fileClass_ = fileClass;
    name_ = name;
}

FileConverter::~FileConverter() = default;

bool FileConverter::compressedHistory() const {
    if (!(object_.className == kFileClassName)) return false;
    if (known_) return fileClass_ == kCompressedFileClass;
    const File file(object_);
    return !file.isNull() && file->fileClass() == kCompressedFileClass;
}

bool FileConverter::phasesFile() const {
    if (!(object_.className == kCustomFileClassName)) return false;
    if (known_) return name_ == kPhasesName;
    const CustomFile file(object_);
    return !file.isNull() && file->name() == kPhasesName;
}

PathName FileConverter::workingFile(const String& extension) const {
    return PathName(directory_.path(), versionName_, extension);
}

int FileConverter::guardWrites() {
    const String historyDir = directory_.historyDir();
    if (RepositoryTree::checkFolder(directory_.path()) != 0 || RepositoryTree::checkFolder(historyDir) != 0) {
        return -1;
    }
    // The compressed history, reached as the store will reach it: refused when it leads
    // outside, and whether it is there.
    if (!lookedIntoHistoryDirectory(historyDir)) {
        TreeFolder history;
        const RepositoryTree::Reach reached = RepositoryTree::reach(historyDir / historyName_, history);
        if (reached == RepositoryTree::Reach::kRefused) return -1;
        compressedThere_ = reached == RepositoryTree::Reach::kReached ? 1 : 0;
    }
    return guardWorkingName(workingFile());
}

bool FileConverter::lookedIntoHistoryDirectory(const String& historyDir) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    TreeFolder backup;
    if (RepositoryTree::reach(historyDir, backup) != RepositoryTree::Reach::kReached) {
        // Judged by the whole path's reach, with its own messages.
        errors.removeFrom(mark);
        return false;
    }
    // Nothing at the history's name is known from the history directory. Whatever is there
    // is judged by the whole path's reach, which also notes the file system of a history
    // there (convert/app/RepositoryTree.h, syncWritten).
    struct stat status;
    if (backup.entry(historyName_).status(status) == 0 || errno != ENOENT) return false;
    compressedThere_ = 0;
    return true;
}

int FileConverter::guardWorkingName(const PathName& path) {
    if (!WorkingNames::mayHold(dirOrDot(path.dir()), path.nameAndExtension())) return 0;
    struct stat status;
    if (::lstat(path.fullName(), &status) != 0) return 0;
    if (S_ISLNK(status.st_mode)) return RepositoryTree::refuseLink(path);
    leftovers_.push_back(path);
    return 0;
}

int FileConverter::convert() {
    const Gathered& known = gathered();
    const bool gathering = batched_ && StoreBatch::gathers(directory_, historyName_) &&
                           known.directory == directory_.path() && known.name == historyName_;
    if (gathering) {
        compressedThere_ = known.compressedThere ? 1 : 0;
        if (guardWorkingName(workingFile()) != 0) return -1;
    } else {
        if (guardWrites() != 0) return -1;
        if (adoptStored()) return 0;
    }
    if (batched_ && StoreBatch::prepare(directory_, historyName_) != 0) return -1;
    std::string text;
    if (retrieve(text) != 0) {
        ExceptionHandler::instance().addLiteral(ERROR, kRetrieveFailed);
        releaseHistory();
        return -1;
    }
    if (phasesFile()) {
        std::string rewritten;
        if (rewritePhaseNames(text, rewritten) != 0) return failedAfterRetrieval();
        text.swap(rewritten);
    }
    if (store(std::move(text)) == 0) return 0;
    return failedAfterRetrieval();
}

int FileConverter::failedAfterRetrieval() {
    discardLeftovers();
    releaseHistory();
    return -1;
}

int FileConverter::retrieve(std::string& text) {
    historyForm_ = compressedHistory() ? OldFSDir::kCompressed : OldFSDir::kEditHistory;
    return directory_.retrieveText(historyName_, versionName_, historyForm_, workingFile(), text);
}

int FileConverter::store(std::string text) {
    // The history may hold these very bytes under the key already (a class-4 file's own
    // history, which counts as stored, or an earlier run's store beside the edit history,
    // which counts as taken up): they are not stored again.
    const bool held = holdsAlready(text);
    if (!held && batched_) {
        const bool first = !StoreBatch::gathers(directory_, historyName_);
        if (StoreBatch::add(directory_, historyName_, versionName_, std::move(text), workingFile(), leftovers_,
                            historyForm_ == OldFSDir::kEditHistory) != 0) {
            return -1;
        }
        if (first) gathered() = Gathered{directory_.path(), historyName_, compressedThere_ == 1};
        leftovers_.clear();
        ConversionTotals::versionStored();
        return 0;
    }
    if (storeNow(std::move(text), held) != 0) return -1;
    releaseHistory();
    return 0;
}

int FileConverter::storeNow(std::string text, bool held) {
    if (!held) {
        std::vector<OldFSDir::StoredText> versions;
        versions.push_back(OldFSDir::StoredText{versionName_, std::move(text), workingFile()});
        if (directory_.storeTexts(std::move(versions), historyName_) != 0) return -1;
    }
    if (held && historyForm_ == OldFSDir::kEditHistory) ConversionTotals::versionTakenUp();
    else ConversionTotals::versionStored();
    StoreBatch::removeLeftovers(leftovers_);
    leftovers_.clear();
    if (historyForm_ == OldFSDir::kEditHistory) {
        obsoleteFiles().addHistory(directory_.historyDir(), historyName_, versionName_);
    }
    return 0;
}

bool FileConverter::adoptStored() {
    if (compressedHistory()) return false;
    const String historyDir = directory_.historyDir();
    // Only a file known gone makes a history left by an earlier run's deletion: one whose look
    // fails (a link to itself at its name) is read as it is, and its failure told.
    const bool noneGone = isAccessible(PathName(historyDir, historyName_, kHistoryExtension).fullName()) != 0 &&
                          isAccessible(PathName(historyDir, historyName_, kSourceExtension).fullName()) != 0;
    if (noneGone || !compressedHolds()) return false;
    historyForm_ = OldFSDir::kEditHistory;
    obsoleteFiles().addHistoryLeft(historyDir, historyName_, versionName_);
    ConversionTotals::versionTakenUp();
    return true;
}

bool FileConverter::compressedHolds() const {
    if (compressedThere_ < 0) compressedThere_ = isAccessible(directory_.historyDir() / historyName_) == 1 ? 1 : 0;
    if (compressedThere_ == 0) return false;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    BFCSMap map(directory_.historyDir(), historyName_);
    PathName file;
    const bool holds = map.load() == 0 && map.find(versionKey(), file) == 1;
    errors.removeFrom(mark);
    return holds;
}

bool FileConverter::holdsAlready(const std::string& text) const {
    if (!compressedHolds()) return false;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    std::string stored;
    const bool same =
        ::retrieveVersionText(directory_.historyDir(), historyName_, versionKey(), workingFile(), stored) == 0 &&
        stored == text;
    errors.removeFrom(mark);
    return same;
}

String FileConverter::versionKey() const { return String(kVersionKeyPrefix) + versionName_; }

void FileConverter::discardLeftovers() {
    StoreBatch::discardLeftovers(leftovers_);
    leftovers_.clear();
}

void FileConverter::releaseHistory() const {
    if (!batched_) ModuleReader::release();
}

int FileConverter::convertPhaseNames(const PathName& path) {
    std::string text;
    if (phaseNamesOfFile(path, text) != 0) return -1;
    return replaceContents(path, text);
}

int FileConverter::stagePhaseNames(const PathName& path) {
    std::string text;
    if (phaseNamesOfFile(path, text) != 0) return -1;
    return waitingFiles().add(path, text);
}

int FileConverter::rewritePhaseNames(const std::string& text, std::string& rewritten) {
    rewritten.clear();
    CustomInputText in(text);
    return phaseNamesText(in, rewritten);
}
