// A property set for the diagram file-information tests whose load and save answer what the
// test says; it counts its saves.
#pragma once

#include "repository/PropertyObject.h"
#include "repository/fileinfo/PIPropInfo.h"

namespace testsupport {

class AnsweringSet : public PIPropInfo {
public:
    int load(const PropertyObject&) override { return answer; }
    using PIPropInfo::load;
    int save() override {
        ++saves;
        return saveAnswer;
    }
    int answer = 0;
    int saveAnswer = 0;
    int saves = 0;
};

}  // namespace testsupport
