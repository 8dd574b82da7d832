// A stand-in engine binding for the database layer's tests: a handler and a query that record
// every statement sent (its text, kind, host values and where values), answer SELECTs from
// canned rows, and fail chosen statements with a chosen engine code and message.
//
// Install it with RecordingEngine::install() before a Database is made; every Database made
// afterwards owns a RecordingHandler over the one process-wide engine.
#pragma once

#include "base/Binary.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/MessageTemplate.h"
#include "database/BlobInfo.h"
#include "database/Database.h"
#include "database/DatabaseHandler.h"
#include "database/Query.h"
#include "database/ResultRow.h"
#include "tests/support/SourceSelection.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace testdb {

// Each test finds the handler maker it found, and the owner prefix is made again after it,
// from the configuration as the test found it (some tests set ZQ_dbowner).
inline const bool kRecordingStateKept = testsupport::keepAcrossTests([] {
    const DbHandlerMaker maker = setDbHandlerMaker(nullptr);
    setDbHandlerMaker(maker);
    return [maker] {
        setDbHandlerMaker(maker);
        Query::forgetOwnerPrefix();
    };
});

struct SentStatement {
    std::string text;
    int kind = 0;
    std::vector<std::string> hostTexts;      // text host values, in marker order
    std::vector<Binary> hostBinaries;        // binary host values, in marker order
    std::vector<std::string> whereValues;    // where values, in marker order
    bool hasLongInput = false;
};

// One canned result row: a field per output value.
using CannedRow = std::vector<ResultField>;

struct EngineFailure {
    int code = 0;          // the engine code the run leaves as the query's status
    std::string message;   // the engine's own text (pushed for negative codes)
};

class RecordingEngine {
public:
    static RecordingEngine& instance() {
        static RecordingEngine engine;
        return engine;
    }
    static void install();

    void reset() {
        sent.clear();
        failures.clear();
        rows.clear();
        checkCode = 0;
        disconnects = 0;
        reuseQueries = false;
    }

    // Statements whose text begins with the key fail with the failure.
    void failWhenTextStartsWith(const std::string& prefix, int code, const std::string& message) {
        failures[prefix] = EngineFailure{code, message};
    }
    const EngineFailure* failureFor(const std::string& text) const {
        for (const auto& entry : failures) {
            if (text.compare(0, entry.first.size(), entry.first) == 0) return &entry.second;
        }
        return nullptr;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const SentStatement& statement : sent) result.push_back(statement.text);
        return result;
    }

    std::vector<SentStatement> sent;
    std::map<std::string, EngineFailure> failures;
    std::vector<CannedRow> rows;  // the result of every SELECT
    int checkCode = 0;            // what checkError answers
    int disconnects = 0;          // calls of the handler's disconnect
    bool reuseQueries = false;    // whether the handler has its queries recycled
};

class RecordingQuery : public Query {
public:
    RecordingQuery(int kind, RecordingEngine& engine) : Query(kind), engine_(&engine) {}

    int inputCount() override {
        return hostValues().length + whereValues().length + (longInput() != nullptr ? 1 : 0);
    }
    int outputCount() override { return variables().count(); }
    ResultRowList* newResultRowList() override { return new ResultRowList(*this); }

    int run(const String& text, Database& database, ResultRowList* rows) override {
        record(text);
        if (const EngineFailure* failure = engine_->failureFor(text.chars())) return fail(database, *failure);
        if (kind() != querySelect && kind() != querySelectDistinct) return 0;
        if (rows != nullptr) {
            for (const CannedRow& canned : engine_->rows) fillRow(*rows->newRow(), canned);
            setStatus(Database::kNoRow);  // a run with a row list ends past the last row
            return 0;
        }
        if (engine_->rows.empty()) {
            setStatus(Database::kNoRow);
            return -1;
        }
        deliverFirstRow();
        return 0;
    }

private:
    void record(const String& text) {
        SentStatement statement;
        statement.text = text.chars();
        statement.kind = kind();
        for (int i = 0; i < hostValues().length; ++i) {
            const DBValue& value = *hostValues().at(i, 0);
            if (value.kind == DBValue::text) statement.hostTexts.push_back(value.textValue.chars());
            if (value.kind == DBValue::binary) statement.hostBinaries.push_back(value.binaryValue);
        }
        for (int i = 0; i < whereValues().length; ++i) {
            statement.whereValues.push_back(whereValues().at(i, 0)->chars());
        }
        statement.hasLongInput = longInput() != nullptr;
        engine_->sent.push_back(statement);
    }

    int fail(Database& database, const EngineFailure& failure) {
        if (failure.code < 0) {
            database.report(Message(ERROR, std::abs(failure.code),
                                    MessageTemplate::literal(failure.message.c_str())));
        }
        setStatus(failure.code);
        return -1;
    }

    void fillRow(ResultRow& row, const CannedRow& canned) {
        for (int i = 0; i < row.fieldCount() && i < static_cast<int>(canned.size()); ++i) {
            row.field(i) = canned[static_cast<size_t>(i)];
        }
    }

    void deliverFirstRow() {
        const CannedRow& first = engine_->rows.front();
        for (int i = 0; i < variables().count() && i < static_cast<int>(first.size()); ++i) {
            variables()[i]->deliver(first[static_cast<size_t>(i)]);
        }
    }

    RecordingEngine* engine_;
};

class RecordingHandler : public DatabaseHandler {
public:
    RecordingHandler(Database& database, RecordingEngine& engine)
        : DatabaseHandler(database), engine_(&engine) {}

    int checkError() override { return engine_->checkCode; }
    Query* newQuery(int kind) override { return new RecordingQuery(kind, *engine_); }
    bool reusesQuery(const Query& query) const override {
        return engine_->reuseQueries && dynamic_cast<const RecordingQuery*>(&query) != nullptr;
    }
    int disconnect() override {
        ++engine_->disconnects;
        return DatabaseHandler::disconnect();
    }

private:
    RecordingEngine* engine_;
};

inline void RecordingEngine::install() {
    setDbHandlerMaker([](Database& database) -> DatabaseHandler* {
        return new RecordingHandler(database, RecordingEngine::instance());
    });
}

// A text field, a number field and a binary field for canned rows.
inline ResultField textField(const char* text) {
    ResultField field;
    field.text = text;
    return field;
}
inline ResultField numberField(std::int32_t number) {
    ResultField field;
    field.number = number;
    return field;
}

// The messages of the process-wide error stack, oldest first, as "number:text".
inline std::vector<std::string> stackEntries() {
    std::vector<std::string> entries;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        entries.push_back(std::to_string(errors.at(i).number()) + ":" + errors.at(i).text().chars());
    }
    return entries;
}

}  // namespace testdb
