// Test support for the property records: a property set of the tests' own (the records' core
// interface over three lists, with the clearing and editing marks and the property object a
// test sets) and text forms of its lists ("name:state" per property, "type:state" per item
// reference), so that a test reads at one glance what a record operation left where.
#pragma once

#include "base/QZList.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/core/PIRecordSet.h"

#include <string>

namespace coretest {

class RecordSetDouble : public PIRecordSet {
public:
    RecordSetDouble() = default;
    RecordSetDouble(const RecordSetDouble&) = delete;
    RecordSetDouble& operator=(const RecordSetDouble&) = delete;
    // Destroys what a set owns, leaving no deleted records: the deleted records of both change
    // lists, then every property.
    ~RecordSetDouble() override {
        clearingMark = 1;
        dropDeleted(propertyChanges);
        dropDeleted(itemRefChanges);
        while (properties.count() > 0) delete properties.at(0);
    }

    void addProperty(PIProperty* property) override { properties.append(property); }
    void detachProperty(PIProperty* property) override { properties.remove(property); }
    void addPropertyChange(PIProperty* property) override { propertyChanges.append(property); }
    void removePropertyChange(PIProperty* property) override { propertyChanges.remove(property); }
    void addItemRefChange(PIPropItemRef* itemRef) override { itemRefChanges.append(itemRef); }
    void removeItemRefChange(PIPropItemRef* itemRef) override { itemRefChanges.remove(itemRef); }
    int clearing() const override { return clearingMark; }
    int editing() const override { return editingMark; }
    PropertyObject propertyObject() const override { return object; }
    PIProperty* findProperty(const PropertyValue& value) override {
        const OBID id = value.objectId();
        for (int i = properties.count() - 1; i >= 0; --i) {
            if (!value.isNull() && (properties.at(i)->id == id || properties.at(i)->sourceId == id)) {
                return properties.at(i);
            }
        }
        return nullptr;
    }

    // "name:state" of each property of a list, in list order.
    static std::string text(const QZList<PIProperty>& list) {
        std::string out;
        for (int i = 0; i < list.count(); ++i) {
            out += (out.empty() ? "" : " ") + std::string(list.at(i)->name.chars()) + ":" + std::to_string(list.at(i)->state);
        }
        return out;
    }
    // "type:state" of each item reference of a list, in list order.
    static std::string text(const QZList<PIPropItemRef>& list) {
        std::string out;
        for (int i = 0; i < list.count(); ++i) {
            out += (out.empty() ? "" : " ") + std::string(list.at(i)->itemType.chars()) + ":" +
                   std::to_string(list.at(i)->state);
        }
        return out;
    }

    QZList<PIProperty> properties;
    QZList<PIProperty> propertyChanges;
    QZList<PIPropItemRef> itemRefChanges;
    int clearingMark = 0;
    int editingMark = 0;
    PropertyObject object;

private:
    template <class Record>
    static void dropDeleted(QZList<Record>& changes) {
        for (int i = changes.count() - 1; i >= 0; --i) {
            Record* record = changes.at(i);
            changes.removeAt(i);
            if (record->state == PIObject::kRemoved) delete record;
        }
    }
};

}  // namespace coretest
