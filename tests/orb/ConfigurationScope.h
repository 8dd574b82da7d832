// Test helper: a configuration of the test's own for one scope. It installs an empty global
// configuration (no defaults, no files) and, when the scope ends, puts the previous one back
// and removes from the process environment every variable the scope's sets exported.
#pragma once

#include "base/String.h"
#include "base/ZQEnvironment.h"

#include <cstdlib>

namespace orbtest {

class ConfigurationScope {
public:
    ConfigurationScope() : previous_(ZQUBEnvironment::setInstance(&environment_)) {}
    ~ConfigurationScope() {
        ZQEnvIter walk(environment_);
        for (ZQVar* var = walk.first(); var != nullptr; var = walk.next()) {
            unsetenv(var->name().chars());
        }
        ZQUBEnvironment::setInstance(previous_);
    }
    ConfigurationScope(const ConfigurationScope&) = delete;
    ConfigurationScope& operator=(const ConfigurationScope&) = delete;

    // Sets a variable as a file would (mode RW).
    void put(const char* name, const char* value) {
        environment_.setVar(name, value, ZQVar::RW, false);
    }
    // The value of the exact variable name, or "<unset>".
    String value(const char* name) const {
        const ZQVar* var = environment_.getVar(name);
        return var == nullptr ? String("<unset>") : var->value();
    }
    // The mode of the exact variable name, or -1.
    int mode(const char* name) const {
        const ZQVar* var = environment_.getVar(name);
        return var == nullptr ? -1 : var->mode();
    }

    ZQUBEnvironment& environment() { return environment_; }

private:
    ZQUBEnvironment environment_;
    ZQUBEnvironment* previous_;
};

}  // namespace orbtest
