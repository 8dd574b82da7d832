// Property sets in their stored form. See repository/fileinfo/PSPropInfo.h.
#include "repository/fileinfo/PSPropInfo.h"

#include "base/ExceptionHandler.h"
#include "message/Messages10.h"
#include "message/Messages112.h"
#include "message/Messages170.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/fileinfo/FSDiagramFile.h"
#include "repository/fileinfo/PSPropItemRef.h"
#include "repository/fileinfo/PSProperty.h"

#include <fstream>

namespace {

// Turns a property set into a counted text block and back, either on a stream the caller supplies
// or in a whole file opened by a first line that identifies it. Saving and loading wrap the same
// block routines and turn a failed stream into messages. Record creation goes through the
// overridable makers, so a block read in yields records that can write themselves.
constexpr char kPropertiesMagic[] = "@(#)PROPS 1.1";
constexpr char kRestoreLockReason[] = "Restore properties";

}  // namespace

int PSPropInfo::edit(const PropertyObject& object) {
    if (refusesObject(object)) return -1;
    if (object.isNull()) return refuseNull(kMessageNotEdited);
    // The lock is tried only once the load has succeeded, and editing is marked only after both; a
    // refused lock therefore returns -1 with the set already loaded but not marked by this call.
    if (load(object) != 0 || object->lockForWrite(kRestoreLockReason) != 0) return -1;
    markEditing();
    return 0;
}

PIProperty* PSPropInfo::newProperty(const PropertyValue& value, int copy) {
    return new PSProperty(this, value, copy);
}

PIProperty* PSPropInfo::newProperty(const String& name, const String& value) {
    return new PSProperty(this, name, value);
}

PIPropItemRef* PSPropInfo::newItemRef(const PropertyItemRef& ref, int copy) {
    if (ref.isNull()) return nullptr;
    return keptItemRef(new PSPropItemRef(this, ref, copy));
}

const PIObject* PSPropInfo::lineBreaking() const {
    for (int i = 0; i < properties().count(); ++i) {
        if (const PIObject* found = PSProperty::lineBreaking(*properties().at(i))) return found;
    }
    return nullptr;
}

void PSPropInfo::write(std::ostream& out) {
    if (!out.good()) return;
    // Checked before the count goes out, so a refused set leaves no partial block in the stream.
    if (lineBreaking() != nullptr) {
        out.setstate(std::ios::failbit);
        return;
    }
    out << properties().count() << '\n';
    for (int i = 0; i < properties().count() && out.good(); ++i) PSProperty::writeRecord(out, *properties().at(i));
}

void PSPropInfo::read(std::istream& in) {
    long count = 0;
    if (!(in >> count)) return;
    for (; count > 0 && in.good(); --count) {
        String name;
        if (PSObject::readLine(in, name, 1) != 0) return;
        const String value = PSObject::readText(in);
        // readText hands back the lines it got even when one is missing, so this test keeps a
        // truncated value from being stored.
        if (in.fail()) return;
        PIProperty* property = findProperty(name);
        if (property != nullptr) {
            property->setValue(value);
        } else {
            property = newProperty(name, value);
        }
        PSProperty::readItemRefs(in, *property);
    }
    // A block that ends before its last record is a failed read.
    if (count > 0) in.setstate(std::ios::failbit);
}

int PSPropInfo::save(const PathName& path) {
    // This must precede the open, which truncates: a refused save leaves an existing file as it
    // was.
    if (const PIObject* breaking = lineBreaking()) {
        ExceptionHandler::instance().add(ERROR, kMessageLineBreak) << path << breaking->id.asString();
        return -1;
    }
    std::ofstream out(path.fullName(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) return diagramfile::cannotOpen(path);
    out << kPropertiesMagic << '\n';
    write(out);
    // Closing flushes buffered text, so a write error may surface only here; the state is tested
    // afterwards.
    out.close();
    if (!out.fail()) return 0;
    ExceptionHandler::instance().add(ERROR, kMessagePropertiesNotWritten) << path;
    return -1;
}

int PSPropInfo::load(const PathName& path) {
    std::ifstream in(path.fullName());
    if (!in.is_open()) return diagramfile::cannotOpen(path);
    String line;
    if (PSObject::readFirstLine(in, line, PSObject::kMagicLineLimit) != 0) {
        if (in.bad()) ExceptionHandler::instance().add(Message::systemError());
        ExceptionHandler::instance().add(ERROR, kMessagePropertiesNotRead) << path;
        return -1;
    }
    if (line != kPropertiesMagic) {
        ExceptionHandler::instance().add(WARNING, kMessageExpected) << kPropertiesMagic;
        ExceptionHandler::instance().add(ERROR, kMessageNotProperties) << line;
        return -1;
    }
    // The first line's LF is still unread; the count's extraction skips it as white space.
    read(in);
    if (!in.fail()) return 0;
    ExceptionHandler::instance().add(ERROR, kMessagePropertiesNotRead) << path;
    return -1;
}
