// VersionClassName: the class name that 112173 names for a null version handle an operation
// of a version, a versioned object or a link was given.
#pragma once

constexpr char kVersionClassName[] = "Version";
