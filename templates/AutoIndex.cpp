// AutoIndex: the duplicate-key report shared by every instance of the single-key index.
#include "templates/AutoIndex.h"

#include "base/ExceptionHandler.h"

void reportDuplicateIndexKey(const String& keyText, const String& className) {
    ExceptionHandler::instance().add(ERROR, 112092) << keyText << className;
}
