// SystemVersionCondition: the WHERE piece that selects the rows of one system version (the
// members of its owned lists, the links of its queries), followed by the version's id.
#pragma once

constexpr char kSystemVersionCondition[] = "c_systemv = ";
