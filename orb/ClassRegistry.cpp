// The class list and the descriptor and binding operations of the ORB classes.
#include "orb/ClassRegistry.h"

#include "base/ExceptionHandler.h"
#include "orb/OBID.h"
#include "orb/ORB_proxy.h"

namespace {

// The class list, newest registration first.
BindingDef*& classListHead() {
    // A local static is ready on first use, whatever the order of initialisation elsewhere. It is
    // returned by reference so that registering and clearing can relink the head itself.
    static BindingDef* head = nullptr;
    return head;
}

}  // namespace

const ORB_MethodEntry* ORB_ClassInfo::method(methId_t index) const {
    // Matches the index field, not the row's position: with rows of index 0, 1 and 5, method(5)
    // answers the third row and method(2) fails.
    for (uint32_t row = 0; row < methodCount; ++row) {
        if (methods[row].index == index) return &methods[row];
    }
    ExceptionHandler::instance().add(FATAL, 120045) << index << name;
    return nullptr;
}

ORB_proxy* BindingDef::create(const OBID& id) const {
    ORB_proxy* proxy = nullptr;
    if (factory == nullptr) {
        ExceptionHandler::instance().add(ERROR, 120046) << id.asString();
    } else {
        proxy = factory(id);
    }
    if (proxy == nullptr) ExceptionHandler::instance().add(ERROR, 120043) << id.asString();
    return proxy;
}

int ORB_registerClass(const ORB_ClassInfo& descriptor, const std::type_info& type,
                      ORB_Factory factory) {
    BindingDef*& head = classListHead();
    // The old head becomes the new node's next, so registering A and then B gives B, A. Only the
    // addresses of descriptor and type are kept; both must outlive the list.
    head = new BindingDef{factory, &descriptor, &type, head};
    return 1;
}

void ORB_registerTable(const ORB_ClassRegistration* table, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        ORB_registerClass(*table[i].descriptor, *table[i].type, table[i].factory);
    }
}

BindingDef* ORB_classList() {
    return classListHead();
}

void ORB_clearClassList() {
    BindingDef*& head = classListHead();
    while (head != nullptr) {
        // Read before the delete, since the node is gone afterwards. head is the shared list head,
        // so the loop leaves it null and classes can be registered again.
        BindingDef* next = head->next;
        delete head;
        head = next;
    }
}
