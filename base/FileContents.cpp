// FileContents: reading a text file whole, CRLF read as LF.
#include "base/FileContents.h"

#include "base/HomeFileName.h"
#include "base/PathName.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kReadPiece = 4096;

// The bytes with every CR that stands before an LF dropped.
std::string withoutCarriageReturns(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the CR directly before an LF goes: "a\r\r\n" becomes "a\r\n", and a CR at the very
        // end stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

}  // namespace

FileContents::FileContents(const PathName& path) {
    String name;
    if (resolveHomeFileName(String(path.fullName()), name) != 0) return;
    // Binary mode, so the bytes arrive unconverted.
    std::FILE* file = std::fopen(name.chars(), "rb");
    if (file == nullptr) return;
    std::string bytes;
    char piece[kReadPiece];
    std::size_t count = 0;
    while ((count = std::fread(piece, 1, sizeof piece, file)) > 0) bytes.append(piece, count);
    // fread answers 0 at the end and on an error alike; the stream must be asked before it is
    // closed.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return;
    const std::string text = withoutCarriageReturns(bytes);
    text_ = String(text.c_str(), static_cast<unsigned>(text.size()));
    // Set last, so every earlier return counts as failed, while an empty file succeeds.
    readOk_ = 1;
}
