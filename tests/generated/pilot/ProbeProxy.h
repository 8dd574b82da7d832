// The implementation class of Probe, a class of the test build only.
#pragma once

#include "orb/ORB_proxy.h"

class Probe_proxy : public virtual ORB_proxy {
public:
    explicit Probe_proxy(const OBID& id) : ORB_proxy(id, kPresent) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    virtual int ping() { return 17; }
};
