// FileConverter: one stored version out of its 6.1 history into the compressed store.
#include "convert/app/FileConverter.h"

#include "base/CustomFileInput.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "convert/app/OldFiles.h"
#include "convert/app/StoreBatch.h"
#include "repository/CustomFile.h"
#include "repository/File.h"
#include "repository/files/File_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/FSName.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

namespace {

constexpr char kRetrieveFailed[] = "Could not retrieve contents of background version from file system";
constexpr char kFileClassName[] = "File";
constexpr char kCustomFileClassName[] = "CustomFile";
// The custom file whose records are phase names.
constexpr char kPhasesName[] = "phases";
// The pattern mkostemp completes for the new contents beside the file.
constexpr char kTemporarySuffix[] = ".XXXXXX";

constexpr int kCannotOpenForReading = 11017;
constexpr int kCannotOpenForWriting = 11018;
constexpr int kCannotWrite = 11020;
constexpr int kCannotClose = 11021;
constexpr int kCannotChangeMode = 11016;


// The system error, then the numbered message naming path: -1.
int systemFailure(int number, const std::string& path) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, number) << path.c_str();
    return -1;
}

// Writes all of text to descriptor: whether every byte was written.
bool writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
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
    if (descriptor < 0) return systemFailure(kCannotOpenForWriting, temporary);
    int failure = 0;
    if (!writeAll(descriptor, text)) failure = kCannotWrite;
    else if (::fchmod(descriptor, static_cast<mode_t>(mode)) != 0) failure = kCannotChangeMode;
    if (failure != 0) {
        systemFailure(failure, temporary);
        ::close(descriptor);
    } else if (::close(descriptor) != 0) {
        failure = systemFailure(kCannotClose, temporary);
    }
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

int FileConverter::convert() {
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
    if (batched_) {
        return StoreBatch::add(directory_, historyName_, versionName_, file, historyForm_ == OldFSDir::kEditHistory);
    }
    if (directory_.storeVersion(file, historyName_, versionName_, OldFSDir::kCompressed, 1) != 0) return -1;
    removeOrWarn(file);
    if (historyForm_ == OldFSDir::kEditHistory) {
        obsoleteFiles().addHistory(directory_.historyDir(), historyName_, versionName_);
    }
    return 0;
}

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
    CustomInputFile in{String(path.fullName())};
    if (in.bad()) return systemFailure(kCannotOpenForReading, path.fullName());
    std::string text;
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
    if (!readWhole) return -1;
    return replaceContents(path, text);
}
