// ListNameLength: the length to which the name lists of a system version (its file links,
// group links and saved groups) cut a name before they look it up: names are looked up as they
// were stored, without white space and at most this many characters (saved group names as they
// were cut when their saved groups were made).
#pragma once

constexpr int kListNameLength = 80;
