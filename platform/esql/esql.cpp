// The calls of the embedded-SQL client: each checks its communication area, hands the work to
// the area's connection and keeps failures of memory from leaving the call.
#include "platform/esql/esql.h"

#include "platform/esql/Connection.h"
#include "platform/esql/ConnectString.h"
#include "platform/esql/SqlCode.h"
#include "platform/esql/SystemTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using esql::Connection;

// Runs `work` on the area's connection; without one the area gets "not connected".
template <typename Work>
void withConnection(SQLCA* ca, Work work) {
    // Without an area there is nowhere to put a result, so the call does nothing.
    if (!ca) return;
    if (!ca->connection) {
        esql::setResult(*ca, esql::SQL_NOT_CONNECTED);
        return;
    }
    try {
        work(*ca->connection);
    } catch (const std::bad_alloc&) {
        esql::setResult(*ca, esql::SQL_ENGINE_ERROR, "out of memory");
    }
    // The connection is deleted here, after `work` has returned, because until then one of its own
    // methods may be running. The check also follows a failure of memory. The null pointer makes
    // later calls on the area answer "not connected" until the next connect.
    if (ca->connection->released()) {
        delete ca->connection;
        ca->connection = nullptr;
    }
}

bool validText(SQLCA& ca, const char* text) {
    // On false the area already holds the error, so callers just return.
    if (text) return true;
    esql::setResult(ca, esql::SQL_STATEMENT_INVALID);
    return false;
}

// The area's entries start after the header, its indicators after the entries.
struct AreaLayout {
    size_t entriesAt;
    size_t indicatorsAt;
    size_t size;
};

AreaLayout layoutFor(unsigned count) {
    // Rounds `at` up to a multiple of `alignment`: 20 with alignment 8 gives 27 / 8 * 8 = 24, and
    // 24 stays 24.
    auto alignUp = [](size_t at, size_t alignment) { return (at + alignment - 1) / alignment * alignment; };
    AreaLayout layout;
    layout.entriesAt = alignUp(sizeof(SQLDA), alignof(SQLVAR));
    // The gap, if there is one, lies between the last entry and the first indicator. alloc_sqlda
    // must place both arrays at exactly these offsets, since `size` is computed from them.
    layout.indicatorsAt = alignUp(layout.entriesAt + count * sizeof(SQLVAR), alignof(int32_t));
    layout.size = layout.indicatorsAt + count * sizeof(int32_t);
    return layout;
}

}  // namespace

unsigned db_init(SQLCA* ca) {
    if (!ca) return 0;
    esql::setResult(*ca, esql::SQL_OK);
    return 1;
}

unsigned db_fini(SQLCA* ca) {
    if (!ca) return 0;
    // Deleting a null pointer does nothing, so the call also works on an area without a
    // connection. Clearing the pointer keeps a second db_fini from deleting the same object again.
    delete ca->connection;
    ca->connection = nullptr;
    esql::setResult(*ca, esql::SQL_OK);
    return 1;
}

unsigned db_string_connect(SQLCA* ca, const char* connectString) {
    if (!ca) return 0;
    // A second connect is refused before the string is parsed, and the existing connection stays
    // in use. Overwriting the pointer would lose that connection.
    if (ca->connection) {
        esql::setResult(*ca, esql::SQL_CONNECTED_ALREADY);
        return 0;
    }
    // Declared outside the try block so that the handler can still wipe the password when memory
    // runs out during parsing or opening.
    esql::ConnectParameters parameters;
    try {
        std::string error;
        if (!esql::parseConnectString(connectString ? connectString : "", parameters, error)) {
            esql::wipe(parameters.password);
            esql::setResult(*ca, esql::SQL_CONNECT_PARSE, error);
            return 0;
        }
        std::unique_ptr<Connection> connection = Connection::open(*ca, parameters);
        esql::wipe(parameters.password);
        // An open that gives no connection leaves a null pointer here, which the last line turns
        // into the answer 0.
        ca->connection = connection.release();
    } catch (const std::bad_alloc&) {
        esql::wipe(parameters.password);
        esql::setResult(*ca, esql::SQL_ENGINE_ERROR, "out of memory");
    }
    return ca->connection ? 1 : 0;
}

SQLDA* alloc_sqlda(unsigned count) {
    // Header, entries and indicators share one block, so the single free in free_sqlda releases
    // them all. Allocating the arrays separately would leak them there.
    AreaLayout layout = layoutFor(count);
    char* block = static_cast<char*>(std::calloc(1, layout.size));
    if (!block) return nullptr;
    // Placement new starts the objects' lifetimes inside the raw block. The entry pointer is null
    // only until the next statement sets it.
    SQLDA* area = new (block) SQLDA{int32_t(count), 0, nullptr};
    area->sqlvar = reinterpret_cast<SQLVAR*>(block + layout.entriesAt);
    int32_t* indicators = reinterpret_cast<int32_t*>(block + layout.indicatorsAt);
    for (unsigned i = 0; i < count; ++i) {
        SQLVAR* entry = new (&area->sqlvar[i]) SQLVAR{};
        // Entry i points to its own indicator i, which starts at 0, so a caller can use `sqlind`
        // without supplying storage for it.
        entry->sqlind = new (&indicators[i]) int32_t(0);
    }
    return area;
}

// Only the block from alloc_sqlda is freed; buffers that `sqldata` points to stay with whoever
// provided them. A null area is allowed, since free ignores null.
void free_sqlda(SQLDA* da) { std::free(da); }

void dbpp_prepare_describe(SQLCA* ca, SqlStatementNumber* statement, const char* text,
                           SQLDA* output) {
    withConnection(ca, [&](Connection& connection) {
        // The place for the statement's number is checked before the text, so when both are null
        // this check sets the result.
        if (!statement) return esql::setResult(*ca, esql::SQL_STATEMENT_INVALID);
        if (validText(*ca, text)) connection.prepare(*ca, statement, text, output);
    });
}

void dbpp_describe(SQLCA* ca, SqlStatementNumber statement, SQLDA* area, int what) {
    withConnection(ca, [&](Connection& connection) { connection.describe(*ca, statement, area, what); });
}

void dbpp_open(SQLCA* ca, const char* cursor, SqlStatementNumber statement, const SQLDA* input) {
    withConnection(ca, [&](Connection& connection) {
        if (!cursor) return esql::setResult(*ca, esql::SQL_CURSOR_NOT_OPEN, "");
        connection.openCursor(*ca, cursor, statement, input);
    });
}

void dbpp_fetch(SQLCA* ca, const char* cursor, SQLDA* output) {
    withConnection(ca, [&](Connection& connection) { connection.fetch(*ca, cursor, output); });
}

void dbpp_get_data(SQLCA* ca, const char* cursor, unsigned column, uint32_t offset,
                   SQLDA* piece) {
    withConnection(ca, [&](Connection& connection) {
        connection.getData(*ca, cursor, column, offset, piece);
    });
}

void dbpp_close(SQLCA* ca, const char* cursor) {
    withConnection(ca, [&](Connection& connection) { connection.closeCursor(*ca, cursor); });
}

void dbpp_execute_imm(SQLCA* ca, const char* text) {
    withConnection(ca, [&](Connection& connection) {
        if (validText(*ca, text)) connection.executeImmediate(*ca, text);
    });
}

void dbpp_execute_into(SQLCA* ca, SqlStatementNumber statement, const SQLDA* input,
                       SQLDA* output) {
    withConnection(ca, [&](Connection& connection) {
        connection.execute(*ca, statement, input, output);
    });
}

void dbpp_dropstmt(SQLCA* ca, SqlStatementNumber* statement) {
    withConnection(ca, [&](Connection& connection) {
        if (!statement) return esql::setResult(*ca, esql::SQL_STATEMENT_INVALID);
        connection.drop(*ca, statement);
    });
}

void dbpp_rollback(SQLCA* ca, int release) {
    // If the connection counts as released after this, withConnection deletes it and the area is
    // left without one.
    withConnection(ca, [&](Connection& connection) { connection.rollback(*ca, release != 0); });
}

void dbpp_setoption(SQLCA* ca, int temporary, const char* user, const char* option,
                    const SQLDA* value) {
    withConnection(ca, [&](Connection& connection) {
        // The order matters: sqlvar[0] is read only once both counts are at least 1. Masking out
        // DT_NULLS_ALLOWED lets a nullable string through as well as a plain one. A length below 1
        // is refused because the subtraction of 1 below would wrap around in size_t.
        if (!user || !option || !value || value->sqld < 1 || value->sqln < 1 ||
            (value->sqlvar[0].sqltype & ~DT_NULLS_ALLOWED) != DT_STRING ||
            !value->sqlvar[0].sqldata || value->sqlvar[0].sqllen < 1)
            return esql::setResult(*ca, esql::SQL_BAD_DESCRIPTOR, "the option needs one text");
        const SQLVAR& entry = value->sqlvar[0];
        const char* text = static_cast<const char*>(entry.sqldata);
        // The last byte of the buffer counts as room for the terminator. With sqllen 4, "abc" and
        // its zero give min(3, 3) = 3 characters; four characters without a zero give min(4, 3) =
        // 3, so the fourth is dropped.
        std::string setting(text, std::min(strnlen(text, size_t(entry.sqllen)), size_t(entry.sqllen) - 1));
        connection.setOption(*ca, temporary != 0, user, option, setting);
    });
}

unsigned db_real_literal(SQLCA* ca, const char* text, double* value) {
    // Kept outside the lambda because withConnection returns nothing. It stays false when the work
    // never runs, so a missing area or connection answers 0.
    bool read = false;
    withConnection(ca, [&](Connection& connection) {
        if (!value || !validText(*ca, text)) return;
        read = connection.readRealLiteral(text, std::strlen(text), *value);
        if (read) {
            esql::setResult(*ca, esql::SQL_OK);
        } else {
            esql::setResult(*ca, esql::SQL_SYNTAX, text);
        }
    });
    return read ? 1 : 0;
}

char* sqlerror_message(const SQLCA* ca, char* buffer, int size) {
    // With no room even for the terminator the buffer is returned untouched.
    if (!buffer || size <= 0) return buffer;
    const char* text = ca ? ca->sqlmessage : "";
    // One byte is kept for the terminator: a message of 25 characters in a buffer of 10 is cut to
    // min(25, 9) = 9. strnlen stops at SQL_MESSAGE_SIZE, so a message that fills its field without
    // a zero is not read past the end.
    size_t length = std::min(strnlen(text, SQL_MESSAGE_SIZE), size_t(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}
