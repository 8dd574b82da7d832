// MatrixComponent_proxy: the common base of the rows and cells of a matrix diagram:
// a component with no field or column of its own. The class is abstract: it has
// no factory and no table.
#pragma once

#include "repository/MatrixComponent_operations.h"
#include "repository/diagram/Component_proxy.h"

#include <typeinfo>

class MatrixComponent_proxy : public virtual Component_proxy, public virtual MatrixComponent_operations {
public:
    ~MatrixComponent_proxy() override;

    const std::type_info& typeId() const override { return typeid(MatrixComponent_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The component's columns.
    static void describeColumns(DatabaseObject& row) { Component_proxy::describeColumns(row); }

protected:
    MatrixComponent_proxy() = default;
};
