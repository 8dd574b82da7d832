// The scopes of the item references that the sample's items files and item tables hold.
#pragma once

namespace sample {

constexpr int kPhaseReferenceScope = 2;
constexpr int kSystemScope = 3;
constexpr int kFileScope = 4;

}  // namespace sample
