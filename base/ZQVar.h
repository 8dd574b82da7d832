// ZQVar: one configuration variable: a normalised name, a text value, a protection mode and
// the flag that the program itself set it while running (only such variables are saved).
//
// Modes: RW (files and the environment may change it), RO (nothing changes it once made),
// PW (only the program and the command line may change it), PO (nothing changes it once
// made; it also wins a merge over PW). How the modes are applied is base/ZQEnvironment.h's.
#pragma once

#include "base/String.h"

class ZQVar {
public:
    enum Mode : int { RW = 0, RO = 1, PW = 2, PO = 3 };

    // A variable with modified 0. The name is taken as given (the table normalises it).
    ZQVar(const String& name, const String& value, int mode);

    const String& name() const { return name_; }
    const String& value() const { return value_; }
    int mode() const { return mode_; }
    // 1 when a set of the program's code made or changed it, 0 after loading or merging.
    int modified() const { return modified_; }
    void setModified(int modified) { modified_ = modified; }

    // Replaces value and mode; the modified flag is untouched.
    void setValue(const String& value, int mode);

    // The value as a decimal integer: leading white space skipped, an optional '+' or '-',
    // then the digits up to the first non-digit; no digits give 0. A number beyond the int
    // range gives the nearest int.
    int intValue() const;
    // The value as a decimal floating-point number (strtod); no number gives 0.
    double realValue() const;

    // "RW", "RO", "PW" or "PO"; any other number gives "RW".
    static const char* modeText(int mode);
    // 0 to 3 for exactly "RW", "RO", "PW" and "PO"; any other text gives 0 (RW).
    static int modeFromText(const String& text);
    // The value part of a process variable's text "value;MODE": the text up to the first
    // ';' (all of it when there is none).
    static String withoutMode(const char* text);

private:
    String name_;
    String value_;
    int mode_;
    int modified_ = 0;
};
