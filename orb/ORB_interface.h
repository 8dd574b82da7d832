// ORB_interface: the abstract root of every service interface (the X_interface classes that a
// serving process implements and that a stub calls directly when its object is served here).
#pragma once

#include "base/RTTI.h"

class ORB_interface : public virtual RTTI {
public:
    ~ORB_interface() override;

    const std::type_info& typeId() const override;
    // This for ORB_interface, else RTTI's answer.
    void* castTo(const std::type_info& type) override;
};
