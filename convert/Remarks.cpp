// Reading the remarks of a new edit from a file or from the terminal with its commands.
// See convert/Remarks.h.
#include "convert/Remarks.h"

#include "convert/FscRun.h"
#include "convert/RecordFile.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <string>

namespace {

// Characters of a typed line taken at once.
constexpr int kTypedPieceLength = 199;
// The character that begins a command line.
constexpr char kCommandMark = '!';

const char* const kHelpText =
    "\nRemarks are lines of text which describe why an edit was made.\n"
    "The lines of remarks are terminated by typing a single blank line.\n"
    "Lines beginning with an exclaimation mark are commands, as follows:\n\n"
    "!b   Backs up to the previous line so you can retype it.\n"
    "!c   Clears all remarks entered so far so you can retype them.\n"
    "!r   Redisplays all remarks entered so far.\n"
    "!q   Aborts updating of the current module.\n\n";

// Collects lines until readLine gives null. Unlike typed input, an empty line does not end the
// remarks and a line starting with '!' is kept as text.
RemarkList remarksFromFile(const char* path) {
    RecordFile file;
    if (file.open(path, 0) < 0) fscSysFatal(&file, "Cannot open remark file \"%s\"", path);
    RemarkList remarks;
    try {
        int length = 0;
        while (const char* line = file.readLine(&length)) remarks.emplace_back(String(line, static_cast<unsigned>(length)));
    } catch (const std::bad_alloc&) {
        fscFatal("Cannot allocate memory for remarks text");
    }
    // The loop stops on a null line whatever the cause, so a read error must be ruled out before
    // the list counts as complete.
    if (file.error() != 0) fscSysFatal(&file, "Error reading remark file \"%s\"", path);
    if (file.close() < 0) fscSysFatal(&file, "Error reading remark file \"%s\"", path);
    return remarks;
}

// One typed line with its newline (a last line without one gets it); false at the end of
// the input. A line longer than one piece is taken whole.
bool readTypedLine(std::string& line) {
    line.clear();
    char piece[kTypedPieceLength + 1];
    // Each piece holds at most 199 characters, so a line of 450 plus its newline arrives as 199,
    // 199 and 53.
    while (std::fgets(piece, sizeof piece, fscIn())) {
        line += piece;
        if (line.back() == '\n') return true;
    }
    // Input ending in "abc" without a newline gives "abc\n" and true; the next call finds nothing
    // and gives false.
    if (line.empty()) return false;
    line += '\n';
    return true;
}

// Serves one read, which moves the list out at the end. The module name is kept as a pointer, so
// it must outlive the object.
class TerminalRemarks {
public:
    TerminalRemarks(const char* module, long edit) : module_(module), edit_(edit) {}

    RemarkList read() {
        fscPrint("\nPlease type remarks for edit %ld of \"%s\" (type \"!h\" for help)\n", edit_, module_);
        std::string line;
        for (;;) {
            // The number follows the list size: with two lines held the prompt is 3, and after
            // "!b" it is 2 again.
            fscPrint("%d> ", static_cast<int>(remarks_.size()) + 1);
            std::fflush(fscOut());
            // Only a bare newline ends the remarks; a line holding a single space is stored.
            if (!readTypedLine(line) || line == "\n") break;
            if (line[0] == kCommandMark) {
                command(line);
                continue;
            }
            remarks_.emplace_back(String(line.data(), static_cast<unsigned>(line.size())));
        }
        return std::move(remarks_);
    }

private:
    void command(const std::string& line) {
        // line[1] exists even for a lone "!", because readTypedLine guarantees a newline. Only
        // this letter counts, in either case, so "!Clear" acts as "!c".
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[1])));
        switch (letter) {
            case 'b':
                if (!remarks_.empty()) remarks_.pop_back();
                break;
            case 'c':
                remarks_.clear();
                fscPrint("\nRemarks cleared, please type new remarks:\n");
                break;
            case 'h': fscPrint("%s", kHelpText); break;
            // No break here: this relies on fscAbandonModule not returning, or control would run
            // on into the redisplay.
            case 'q': fscAbandonModule();
            case 'r':
                fscPrint("\n");
                for (std::size_t i = 0; i < remarks_.size(); ++i) {
                    // The stored line brings its own newline, so the format has none.
                    fscPrint("%d> %s", static_cast<int>(i) + 1, remarks_[i].chars());
                }
                break;
            default:
                // A lone "!" leaves the newline as the letter; a space keeps the message on one
                // line.
                if (std::iscntrl(static_cast<unsigned char>(letter))) letter = ' ';
                fscPrint("Unknown command \"!%c\" - ignored\n", letter);
                break;
        }
    }

    const char* module_;
    long edit_;
    RemarkList remarks_;
};

}  // namespace

RemarkList readRemarks(const char* module, const char* remarkFile, long edit) {
    if (!remarkFile) return RemarkList();
    if (*remarkFile != '\0') return remarksFromFile(remarkFile);
    try {
        return TerminalRemarks(module, edit).read();
    } catch (const std::bad_alloc&) {
        fscFatal("Cannot reallocate memory for remark text");
    }
}

const char* runRemarkFile() {
    const FscRun& run = fsc();
    // The flag decides, not the text: an empty name must stay distinct from null, since
    // readRemarks then prompts at the terminal.
    return run.hasRemarkFile ? run.remarkFile.chars() : nullptr;
}
