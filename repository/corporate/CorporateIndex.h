// CorporateIndex: the index by name of the rows of one kind that a corporate holds (its users,
// roles or corporate groups; module corporate). It is read whole from the kind's table, the
// rows whose "c_corporate" is the corporate, on first use, and held until it is dropped, which
// the corporate does whenever its row is read or its cache cleared. A new corporate starts
// with an empty index, which is never read.
#pragma once

#include "base/String.h"
#include "templates/AutoIndex.h"

#include <memory>

class Corporate_proxy;

template <class Member, class Proxy>
class CorporateIndex {
public:
    using Index = AutoIndex<Member, String>;

    // The index of corporate's rows of table base followed by its table id; a failed read
    // raises 112159 at line with the text of message textNumber naming the corporate.
    CorporateIndex(Corporate_proxy& corporate, const char* base, int textNumber, int line)
        : corporate_(corporate), base_(base), textNumber_(textNumber), line_(line) {}
    ~CorporateIndex();

    // The index, read first when it is not held: null after 112159 (nothing is held then,
    // and the next call reads again).
    Index* get();
    // The index as held, without reading: null when it is not held.
    Index* held() { return index_.get(); }
    // An empty index held, for a corporate whose tables hold no rows yet.
    void startEmpty();
    // Nothing held: the next get reads again.
    void drop();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";

    Corporate_proxy& corporate_;
    const char* base_;
    int textNumber_;
    int line_;
    std::unique_ptr<Index> index_;
};
