// Matrix components. See repository/diagram/MatrixComponent_proxy.h.
#include "repository/diagram/MatrixComponent_proxy.h"

MatrixComponent_proxy::~MatrixComponent_proxy() = default;
