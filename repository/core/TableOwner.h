// TableOwner: the corporate, project or model whose table id names the tables of the objects
// it owns.
//
// The repository keeps one set of tables for the corporate (table id 0) and one per project or
// model (its own table id). Every object's identifier carries the table id of its owner as its
// extra word, and its table is the class's base name followed by that id (tableName,
// database/TableName.h). The corporate, project and model implementation classes derive from
// TableOwner; a project sets its table id from the row it reads.
#pragma once

class TableOwner {
public:
    // The corporate's table id.
    TableOwner() = default;
    explicit TableOwner(int tableId) : tableId_(tableId) {}
    virtual ~TableOwner();

    int tableId() const { return tableId_; }

protected:
    // For an owner whose table id arrives with its row.
    void setTableId(int tableId) { tableId_ = tableId; }

private:
    int tableId_ = 0;
};
