// The work deferred to the end of the table being converted. See convert/TableEnd.h.
#include "convert/TableEnd.h"

#include <utility>
#include <vector>

namespace {

using Registration = std::pair<int (*)(), void (*)()>;

std::vector<Registration>& registered() {
    static std::vector<Registration> work;
    return work;
}

// The registrations, taken out first: the work may register again for the next table.
std::vector<Registration> takeAll() {
    std::vector<Registration> work;
    work.swap(registered());
    return work;
}

}  // namespace

void TableEnd::defer(int (*finish)(), void (*abandon)()) {
    for (const Registration& each : registered()) {
        if (each.first == finish && each.second == abandon) return;
    }
    registered().emplace_back(finish, abandon);
}

int TableEnd::finish() {
    const std::vector<Registration> work = takeAll();
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (work[i].first() == 0) continue;
        for (std::size_t j = i + 1; j < work.size(); ++j) work[j].second();
        return -1;
    }
    return 0;
}

void TableEnd::abandon() {
    for (const Registration& each : takeAll()) each.second();
}
