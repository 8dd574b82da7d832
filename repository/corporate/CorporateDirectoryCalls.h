// CorporateDirectoryCalls: what the models ask of their corporate beside its ORB interface:
// the repository directory, under which every model names its own directory. The corporate
// class implements it; the directory is an FSDir, which no ORB interface carries.
#pragma once

#include "repository/files/FSDir.h"

class CorporateDirectoryCalls {
public:
    virtual ~CorporateDirectoryCalls() = default;
    // The corporate's repository directory.
    virtual FSDir repositoryDirectory() = 0;
};
