// The table id of the corporate's own tables: the suffix of their names (database/TableName.h).
#pragma once

constexpr int kCorporateTables = 0;
