// SSARowInsert: the INSERT of a whole row object kept prepared by the embedded-SQL engine
// binding, so that a restore of one table's rows prepares its statement once per batch
// instead of building, tokenizing and binding a statement text for every row.
//
// The statement is "INSERT INTO <owner prefix><table> (<column>,...) VALUES (?,...)" for the
// row's columns in order. Each row binds the values that the text SSAQuery would send holds,
// so the same values are stored and checked: texts as host texts, identifiers as the text of
// their quoted literal (Query::insertValue), numbers as integers and floats as the number
// SQLite reads from their "%f" text (db_real_literal). A row with a long value or a binary, an
// identifier whose class name holds a zero character or a float that is not finite is left to
// the query, whose text says what it always said.
//
// The kept statement is dropped before every literal statement (a commit, a definition, a
// script statement may change what it refers to), before a statement with a long value (which
// may create the connection variable) and when the connection is made or released; the next
// row prepares it again. Process-wide, like the client's communication area: one thread.
#pragma once

class DatabaseObject;
class String;

class SSARowInsert {
public:
    // Runs the INSERT of row into table (DatabaseHandler::insertRow): 0, -1 after the failing
    // client call was checked through Database::check, or DatabaseHandler::kRowLeftToQuery
    // with nothing sent.
    static int insertRow(const DatabaseObject& row, const String& table);

    // Drops the kept statement; with dropStatement false it is only forgotten, for a
    // connection that is being released or replaced.
    static void forget(bool dropStatement);
};
