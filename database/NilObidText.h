// The column text of the nil identifier, as the statements write it and the rows give it back.
#pragma once

constexpr char kNilObidText[] = "0";
