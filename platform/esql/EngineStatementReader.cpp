// The engine's own statements: which of them a statement text is, and their parts, read
// with StatementText::Reader (EngineStatementReader.h).
#include "platform/esql/EngineStatementReader.h"

namespace esql {

namespace {

// Decides which engine statement a text is and takes out its parts. StatementText::classify resets
// the result, matches the first word against a table and passes the same reader, now past that
// word, to the matching EngineReaders function. That function sets the kind before reading the
// rest, so a false answer, meaning a malformed statement, still leaves a kind set. Texts with
// other opening words are accepted without further reading.
constexpr char kPublicUser[] = "PUBLIC";

}  // namespace

// The readers of the engine statements after their first word.
struct EngineReaders {
    using R = StatementText::Reader;

    // Only the full form GRANT CONNECT TO user IDENTIFIED BY password passes; a GRANT of anything
    // else gives false.
    static bool grant(R& reader, EngineStatement& statement) {
        statement.kind = StatementKind::Grant;
        return reader.keyword("CONNECT") && reader.keyword("TO") && reader.name(statement.user) &&
               reader.keyword("IDENTIFIED") && reader.keyword("BY") &&
               reader.value(statement.password) && reader.atEnd();
    }

    // After SET [TEMPORARY] OPTION: [user.]option = [value].
    static bool option(R& reader, EngineStatement& statement) {
        // The first name can be a user or an option, which only the next token tells. It is taken
        // as an option of PUBLIC until a point follows: dba.timeout = 5 gives user dba and option
        // timeout.
        statement.kind = StatementKind::SetOption;
        std::string first;
        if (!reader.name(first)) return false;
        statement.user = kPublicUser;
        statement.option = first;
        if (reader.symbol('.')) {
            statement.user = first;
            if (!reader.name(statement.option)) return false;
        }
        if (!reader.symbol('=')) return false;
        // Nothing after the '=' is accepted, and value stays as the reset in classify left it.
        if (reader.atEnd()) return true;
        return reader.value(statement.value) && reader.atEnd();
    }

    // The option forms are tested first, because the word OPTION would also pass as a variable's
    // name.
    static bool set(R& reader, EngineStatement& statement) {
        if (reader.keyword("TEMPORARY")) {
            statement.temporary = true;
            return reader.keyword("OPTION") && option(reader, statement);
        }
        if (reader.keyword("OPTION")) return option(reader, statement);
        statement.kind = StatementKind::SetVariable;
        // The atEnd test refuses "SET x =" and "SET x = ;", for which rest() would give an empty
        // expression.
        if (!reader.name(statement.variable) || !reader.symbol('=') || reader.atEnd()) return false;
        statement.expression = reader.rest();
        return true;
    }

    static bool rollback(R& reader, EngineStatement& statement) {
        // The answer is ignored because WORK is optional; the reader moves only if the word is
        // there.
        reader.keyword("WORK");
        statement.kind = reader.keyword("RELEASE") ? StatementKind::RollbackRelease
                                                   : StatementKind::Rollback;
        return reader.atEnd();
    }

    static bool commit(R& reader, EngineStatement& statement) {
        statement.kind = StatementKind::Commit;
        reader.keyword("WORK");
        return reader.atEnd();
    }

    // Without VARIABLE the statement counts as data definition, and its remaining tokens are not
    // checked here.
    static bool create(R& reader, EngineStatement& statement) {
        if (!reader.keyword("VARIABLE")) {
            statement.kind = StatementKind::DataDefinition;
            return true;
        }
        statement.kind = StatementKind::CreateVariable;
        if (!reader.name(statement.variable) || reader.atEnd()) return false;
        // The type is the raw text up to a closing ';', so it may span several tokens, as in
        // DECIMAL(10, 2).
        statement.type = reader.rest();
        return true;
    }

    static bool drop(R& reader, EngineStatement& statement) {
        if (!reader.keyword("VARIABLE")) {
            statement.kind = StatementKind::DataDefinition;
            return true;
        }
        statement.kind = StatementKind::DropVariable;
        return reader.name(statement.variable) && reader.atEnd();
    }
};

bool StatementText::classify(EngineStatement& statement, std::string& item) const {
    statement = EngineStatement();
    Reader reader(*this);
    struct Opening {
        const char* word;
        bool (*read)(Reader&, EngineStatement&);
    };
    static const Opening openings[] = {
        {"COMMIT", EngineReaders::commit}, {"ROLLBACK", EngineReaders::rollback},
        {"GRANT", EngineReaders::grant},   {"SET", EngineReaders::set},
        {"CREATE", EngineReaders::create}, {"DROP", EngineReaders::drop},
    };
    for (const Opening& opening : openings) {
        // A keyword that does not match leaves the reader in place, so each test sees the first
        // word. The item is set just for the words of this table.
        if (reader.keyword(opening.word)) {
            item = opening.word;
            return opening.read(reader, statement);
        }
    }
    if (reader.keyword("ALTER")) {
        statement.kind = StatementKind::DataDefinition;
    } else if (reader.keyword("UPDATE") || reader.keyword("DELETE")) {
        statement.kind = StatementKind::RowChange;
    }
    return true;
}

}  // namespace esql
