// The text that stands for a host, user or name that is not known.
#pragma once

constexpr char kUnknownText[] = "<unknown>";
