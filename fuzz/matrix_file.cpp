// Fuzz target: the matrix diagram file ("@(#)MATRIX 1.0", its rows and cells) as a matrix file
// info reads it (repository/fileinfo/FSMatrix.h: load), with the stored records of its parts,
// properties, labels and item references (FSComponent.h, FSProperty.h, FSLabel.h,
// FSCompItemRef.h).
//
// Input: the file's bytes.
//
// Checks: the load answers 0, or -1 with an error on the stack, and leaves the directory as it
// was; whatever it read lies on the matrix's chains, so the matrix saves, loaded or not. A
// matrix that loaded is written, read back and written again twice: the third file is the
// first (each pass turns a part's properties round, as the format stores them last first).
// A matrix whose texts hold a CR at a line's end is not compared: a line end read as CR LF
// loses that CR.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "orb/ORB_admin.h"
#include "repository/Registration.h"
#include "repository/fileinfo/FSMatrix.h"

#include <string>

namespace {

// The matrix keeps every text read and a record per row, cell, label, reference and property.
constexpr std::size_t kLengthFactor = 8;

bool endsLineInCr(const String& text) {
    const char* chars = text.chars();
    for (unsigned i = 0; i < text.length(); ++i) {
        const bool lineEnd = i + 1 == text.length() || chars[i + 1] == '\n';
        if (chars[i] == '\r' && lineEnd) return true;
    }
    return false;
}

bool comparablePart(const FIPart& part) {
    for (int i = 0; i < part.properties.count(); ++i) {
        const FIProperty* property = part.properties.at(i);
        if (endsLineInCr(property->name) || endsLineInCr(property->value)) return false;
    }
    return true;
}

bool comparable(const FIMatrix& matrix) {
    for (int c = 0; c < matrix.components().count(); ++c) {
        const FIComponent* component = matrix.components().at(c);
        if (endsLineInCr(component->type) || !comparablePart(*component)) return false;
        for (int l = 0; l < component->labels.count(); ++l) {
            const FILabel* label = component->labels.at(l);
            if (endsLineInCr(label->type) || endsLineInCr(label->value) || !comparablePart(*label)) return false;
            for (int r = 0; r < label->itemRefs.count(); ++r) {
                const FICompItemRef* ref = label->itemRefs.at(r);
                if (endsLineInCr(ref->itemType) || !comparablePart(*ref)) return false;
            }
        }
    }
    return true;
}

// Saves matrix to name in the scratch directory; answers the file's bytes.
std::string saved(FSMatrix& matrix, const char* name, const char* what) {
    const std::string path = fuzzsupport::scratch().file(name);
    fuzzsupport::check(matrix.save(PathName(path.c_str())) == 0, what);
    return testsupport::TempDir::read(path);
}

// Loads the file name of the scratch directory into a new matrix and saves it as next.
std::string passedOn(const char* name, const char* next) {
    FSMatrix matrix;
    fuzzsupport::check(matrix.load(PathName(fuzzsupport::scratch().file(name).c_str())) == 0,
                       "a saved matrix file does not load");
    std::string bytes = saved(matrix, next, "a matrix read from a saved file does not save");
    matrix.clear();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::prepareProcess();
    // Qualifier items are made by the item class's factory, as in the program.
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const std::string directory = fuzzsupport::freshDirectory("matrix");
    const std::string file = fuzzsupport::scratch().write("matrix/diagram.mtx", fuzzsupport::Input(data, size).rest());
    const fuzzsupport::Tree before = fuzzsupport::treeOf(directory);
    std::string first;
    {
        FSMatrix matrix;
        const int loaded = matrix.load(PathName(file.c_str()));
        fuzzsupport::checkUnchanged(directory, before, "loading a matrix file");
        if (loaded != 0) run.expectError("a matrix file that did not load");
        const int mark = ExceptionHandler::instance().count();
        first = saved(matrix, "first.mtx", "what a matrix file load read does not save");
        fuzzsupport::check(ExceptionHandler::instance().count() == mark, "a matrix that saved left a message");
        const bool compare = loaded == 0 && comparable(matrix);
        matrix.clear();
        if (!compare) return 0;
    }
    passedOn("first.mtx", "second.mtx");
    fuzzsupport::check(passedOn("second.mtx", "third.mtx") == first, "a saved matrix file loads to another matrix");
    return 0;
}
