// TclExHdlr: printing the error stack into the binding's interpreter.
#include "base/TclExHdlr.h"

#include "base/TclError.h"

TclExHdlr::TclExHdlr() = default;

TclExHdlr::~TclExHdlr() = default;

void TclExHdlr::print() const {
    if (Tcl_Interp* interpreter = KlbTclGlobs::interp()) {
        errorStackToTcl(*this, interpreter, 0);
        return;
    }
    ExceptionHandler::print();
}
