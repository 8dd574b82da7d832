// Test support for items files: the texts of the records of an items file as the item saver
// writes them (the identifiers' text form, work items, property blocks with their item
// references), from which tests build the 6.1 items files they store and the converted ones
// they expect.
#pragma once

#include "orb/OBID.h"
#include "tests/convert/app/ConversionFixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace conversiontest {

inline std::string idText(const OBID& id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

// A property record of a block: its name, a one-line value and its item-reference records.
struct Property {
    std::string name;
    std::string value;
    std::vector<std::string> refs;
};

// An item reference over characters begin..begin+length of the value, unqualified.
inline std::string itemRef(const std::string& type, int begin, int length) {
    return type + "\n1\n" + std::to_string(begin) + "\n" + std::to_string(length) + "\n" + idText(OBID::nil()) + "\n";
}

// A property block: the number of properties, then each property record.
inline std::string block(const std::vector<Property>& properties) {
    std::string text = std::to_string(properties.size()) + "\n";
    for (const Property& property : properties) {
        text += property.name + "\n1\n" + property.value + "\n" + std::to_string(property.refs.size()) + "\n";
        for (const std::string& ref : property.refs) text += ref;
    }
    return text;
}

// The six lines of a work item of a new work item and item, with the scope (2: no property
// block follows).
inline std::string workItem(int scope) {
    return idText(newId("WorkItem")) + "\n" + idText(newId("Item")) + "\n" + std::to_string(scope) + "\n2\n" +
           "760000000\n760000100\n";
}

}  // namespace conversiontest
