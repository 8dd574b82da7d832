// AutoIndex2: the duplicate-key-pair report shared by every instance of the two-key index.
#include "templates/AutoIndex2.h"

#include "base/ExceptionHandler.h"

void reportDuplicateIndexKeyPair(const String& firstKeyText, const String& secondKeyText,
                                 const String& className) {
    ExceptionHandler::instance().add(ERROR, 112093) << firstKeyText << secondKeyText << className;
}
