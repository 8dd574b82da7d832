// FileConverter: one stored version out of its 6.1 history into the compressed store.
#include "convert/app/FileConverter.h"

#include "base/CustomFileInput.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "convert/ConversionTotals.h"
#include "convert/app/DescriptorText.h"
#include "convert/app/OldFiles.h"
#include "convert/app/RepositoryTree.h"
#include "convert/app/StoreBatch.h"
#include "convert/app/WaitingFiles.h"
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

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

constexpr char kRetrieveFailed[] = "Could not retrieve contents of background version from file system";
constexpr char kFileClassName[] = "File";
constexpr char kCustomFileClassName[] = "CustomFile";
// The custom file whose records are phase names.
constexpr char kPhasesName[] = "phases";
// The two files of a 6.1 edit history in the history directory.
constexpr char kHistoryExtension[] = "e";
constexpr char kSourceExtension[] = "s";
// A version's key in a compressed history: "V" and the version's name.
constexpr char kVersionKeyPrefix[] = "V";
// The pattern mkostemp completes for the new contents beside the file.
constexpr char kTemporarySuffix[] = ".XXXXXX";

constexpr int kCannotOpenForReading = 11017;
constexpr int kCannotOpenForWriting = 11018;

// Whether the two files hold the same bytes.
bool sameBytes(const PathName& left, const PathName& right) {
    std::ifstream a(left.fullName(), std::ios::binary);
    std::ifstream b(right.fullName(), std::ios::binary);
    if (!a.is_open() || !b.is_open()) return false;
    return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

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
    if (descriptor < 0) return pushFileSystemError(kCannotOpenForWriting, temporary);
    const int failure = writeTextAndClose(descriptor, temporary, text, mode);
    const PathName written(temporary.c_str());
    if (failure == 0 && renameFile(written, path) == 0) return 0;
    removeFile(written, 1, 1);
    return -1;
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

int FileConverter::guardWrites() const {
    const String historyDir = directory_.historyDir();
    if (RepositoryTree::checkFolder(directory_.path()) != 0 || RepositoryTree::checkFolder(historyDir) != 0 ||
        RepositoryTree::checkFolder(historyDir / historyName_) != 0) {
        return -1;
    }
    return RepositoryTree::refuseLink(workingFile());
}

int FileConverter::convert() {
    if (guardWrites() != 0) return -1;
    if (adoptStored()) return 0;
    if (retrieve() != 0) {
        ExceptionHandler::instance().addLiteral(ERROR, kRetrieveFailed);
        return -1;
    }
    if ((!phasesFile() || convertPhaseNames(workingFile()) == 0) && store(String()) == 0) return 0;
    discard(workingFile());
    return -1;
}

int FileConverter::retrieve() {
    historyForm_ = compressedHistory() ? OldFSDir::kCompressed : OldFSDir::kEditHistory;
    return directory_.retrieveVersion(workingFile(), historyName_, versionName_, historyForm_, 1);
}

int FileConverter::store(const String& extension) {
    const PathName file = workingFile(extension);
    // The history may hold these very bytes under the key already (a class-4 file's own
    // history, or an earlier run's store): they are not stored again, and count as stored.
    const bool held = holdsAlready(file);
    if (!held && batched_) {
        if (StoreBatch::add(directory_, historyName_, versionName_, file, historyForm_ == OldFSDir::kEditHistory) != 0) {
            return -1;
        }
        ConversionTotals::versionStored();
        return 0;
    }
    if (!held && directory_.storeVersion(file, historyName_, versionName_, OldFSDir::kCompressed, 1) != 0) return -1;
    ConversionTotals::versionStored();
    removeOrWarn(file);
    if (historyForm_ == OldFSDir::kEditHistory) {
        obsoleteFiles().addHistory(directory_.historyDir(), historyName_, versionName_);
    }
    return 0;
}

bool FileConverter::adoptStored() {
    if (compressedHistory()) return false;
    const String historyDir = directory_.historyDir();
    const bool whole = isAccessible(PathName(historyDir, historyName_, kHistoryExtension).fullName()) == 1 &&
                       isAccessible(PathName(historyDir, historyName_, kSourceExtension).fullName()) == 1;
    if (whole || !compressedHolds()) return false;
    historyForm_ = OldFSDir::kEditHistory;
    obsoleteFiles().addHistoryLeft(historyDir, historyName_, versionName_);
    return true;
}

bool FileConverter::compressedHolds() const {
    if (isAccessible(directory_.historyDir() / historyName_) != 1) return false;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    BFCSMap map(directory_.historyDir(), historyName_);
    PathName file;
    const bool holds = map.load() == 0 && map.find(versionKey(), file) == 1;
    errors.removeFrom(mark);
    return holds;
}

bool FileConverter::holdsAlready(const PathName& file) const {
    if (!compressedHolds()) return false;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    const PathName copy = createTempFile();
    const bool same = !copy.name().isEmpty() &&
                      ::retrieveVersion(directory_.historyDir(), historyName_, versionKey(), copy) == 0 &&
                      sameBytes(copy, file);
    if (!copy.name().isEmpty()) removeFile(copy, 1, 1);
    errors.removeFrom(mark);
    return same;
}

String FileConverter::versionKey() const { return String(kVersionKeyPrefix) + versionName_; }

void FileConverter::discard(const PathName& file) {
    const int ignoreMissing = 1;
    const int quiet = 1;
    removeFile(file, ignoreMissing, quiet);
}

void FileConverter::removeOrWarn(const PathName& file) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (removeFile(file) == 0) return;
    errors.removeFrom(mark);
    std::cerr << "WARNING: could not delete file " << file.fullName() << "\n";
}

int FileConverter::convertPhaseNames(const PathName& path) {
    std::string text;
    if (phaseNamesText(path, text) != 0) return -1;
    return replaceContents(path, text);
}

int FileConverter::stagePhaseNames(const PathName& path) {
    std::string text;
    if (phaseNamesText(path, text) != 0) return -1;
    return waitingFiles().add(path, text);
}

int FileConverter::phaseNamesText(const PathName& path, std::string& text) {
    CustomInputFile in{String(path.fullName())};
    if (in.bad()) return pushFileSystemError(kCannotOpenForReading, path.fullName());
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
    const bool readWhole = in.eof() && !in.fail();
    in.close();
    return readWhole ? 0 : -1;
}
