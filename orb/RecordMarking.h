// The record marking of a stream connection: every fragment of a record follows a 4-byte
// header word holding its length, with the top bit set on the record's last fragment.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kLastFragment = 0x80000000u;
constexpr std::size_t kFragmentHeaderSize = 4;
