// Extraction of an edit: the action, the extraction into a caller's descriptor, the overwrite
// question. See convert/Extract.h.
#include "convert/Extract.h"

#include "convert/EditHistory.h"
#include "convert/EditList.h"
#include "convert/EditNames.h"
#include "convert/FscActions.h"
#include "convert/FscRun.h"
#include "convert/Keywords.h"

#include <cstdio>
#include <cstring>

namespace {

// "Extracting latest edit 4 of module "m" to file "out"", bracketed as a trace unless
// announce.
void announceExtraction(long edit, const char* output, int announce) {
    FscRun& run = fsc();
    const char* which = "";
    if (edit == run.latestEdit) {
        which = " latest";
    } else if (edit == run.firstEdit) {
        which = " initial";
    }
    fscPrint("%sExtracting%s edit %ld of module \"%s\"", announce ? "" : "[", which, edit, run.moduleName.chars());
    if (std::strcmp(output, run.moduleName.chars()) != 0) fscPrint(" to file \"%s\"", output);
    fscPrint("%s\n", announce ? "" : "]");
}

// Writes the text of edit (the history open, its header read) to output.
void writeEdit(long edit, const ExtractOutput& output) {
    FscRun& run = fsc();
    String identification;
    seekToEdit(&run.history, edit, &identification);
    KeywordValues values = keywordValuesOf(identification, edit, run.moduleName);
    if (edit == run.latestEdit) {
        run.history.close();
        copyLatestSource(output, values);
        return;
    }
    readEditChain(edit);
    applyEditList(output, values);
}

// Writes the edit spec names to target, a file or text of the caller's own: -nw and the
// overwrite question do not apply.
void extractTo(const char* spec, const ExtractOutput& target) {
    FscRun& run = fsc();
    readHistoryHeader(0);
    long edit = resolveEditSpec(spec);
    if (run.verbosity != 0) announceExtraction(edit, target.name, 0);
    writeEdit(edit, target);
}

}  // namespace

void extractEdit(const char* spec, const char* output, int announce) {
    FscRun& run = fsc();
    readHistoryHeader(0);
    long edit = resolveEditSpec(spec);
    if (output) {
        if (run.noWrite && fscFileExists(output)) {
            if (run.verbosity >= 1) {
                fscPrint("Existing file \"%s\" not overwritten by module \"%s\"\n", output, run.moduleName.chars());
            }
            run.history.close();
            return;
        }
        if (run.verbosity != 0 || announce) announceExtraction(edit, output, announce);
        if (!mayOverwrite(output)) {
            run.history.close();
            return;
        }
    }
    ExtractOutput target;
    target.name = output;
    writeEdit(edit, target);
}

void extractToDescriptor(const char* spec, const char* name, int* descriptor) {
    ExtractOutput target;
    target.name = name;
    target.descriptor = descriptor;
    extractTo(spec, target);
}

void extractToText(const char* spec, const char* name, std::string* text) {
    ExtractOutput target;
    target.name = name;
    target.text = text;
    extractTo(spec, target);
}

bool mayOverwrite(const char* name) {
    FscRun& run = fsc();
    if (run.forceWrite || !name) return true;
    // -nw keeps existing files; a file that does not exist yet is written.
    if (!fscFileExists(name)) return true;
    if (run.noWrite) return false;
    fscPrint("Output file \"%s\" already exists.  Ok to overwrite it? ", name);
    return askYesNo();
}

bool askYesNo() {
    std::fflush(fscOut());
    FILE* in = fscIn();
    int first = EOF;
    int c = std::getc(in);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(in)) {
        if (first == EOF && c != ' ' && c != '\t') first = c;
    }
    return first == 'y' || first == 'Y';
}
