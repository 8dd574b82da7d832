// The placeholder item that qualifies a name asking for a scope item when none is given: the
// name and type it is found or created under in the project.
#pragma once

constexpr char kPlaceholderItemName[] = "<unknown>";
constexpr char kPlaceholderItemType[] = "<unknown>";
