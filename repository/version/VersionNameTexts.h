// VersionNameTexts: how the system version's messages and look-ups write names: "?" for an
// object that is not there, and '/' between the parts of a qualified item name.
#pragma once

// What a message names for an object that is not there.
constexpr char kUnknown[] = "?";
// The separator of the qualified names that the file link list files its links under.
constexpr char kQualifiedSeparator = '/';
