// The separators in the texts of the settings (base/ZQEnvironment.h, base/ZQVar.h).
#pragma once

// Between a setting's name and the tool a per-tool variant is for ("name__tool").
constexpr char kToolSeparator[] = "__";
// Between a setting's value and its mode ("value;MODE").
constexpr char kModeSeparator = ';';
