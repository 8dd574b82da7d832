// VersionNameTexts: how the system version's messages write a name that is not there.
#pragma once

// What a message names for an object that is not there.
constexpr char kUnknown[] = "?";
