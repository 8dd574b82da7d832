// FIChain: the chains of the file-info records whose order lies only in their previous and next
// links (the rows of a matrix, the cells of a row, the segments of a connector): the links each
// such record holds (FIChainLinks), the ends of the chains among a list of records, and the
// relinking the records share, the linking of a new record and of loaded ones included. The
// links are the pointers `previous` and `next` and the setters setPrevious and setNext, which
// keep the identifier beside each pointer and mark the record changed when the pointer changes.
#pragma once

#include "base/QZList.h"
#include "orb/OBID.h"

// The links of a chained record Record (a record deriving from FIChainLinks<Record>), each
// pointer together with its identifier (nil for null). Copies and assignments carry the
// identifiers only.
template <class Record>
class FIChainLinks {
public:
    // A different pointer is stored with its identifier and marks the record changed.
    void setPrevious(Record* record) { setLink(previous, previousId, record); }
    void setNext(Record* record) { setLink(next, nextId, record); }
    // The pointers only.
    void setPreviousLink(Record* record) { previous = record; }
    void setNextLink(Record* record) { next = record; }

    OBID previousId;
    OBID nextId;
    Record* next = nullptr;
    Record* previous = nullptr;

protected:
    FIChainLinks() = default;
    FIChainLinks(const FIChainLinks& other) : previousId(other.previousId), nextId(other.nextId) {}
    FIChainLinks& operator=(const FIChainLinks& other) {
        previous = nullptr;
        previousId = other.previousId;
        next = nullptr;
        nextId = other.nextId;
        return *this;
    }
    ~FIChainLinks() = default;

private:
    void setLink(Record*& link, OBID& linkId, Record* record) {
        if (record == link) return;
        link = record;
        linkId = record != nullptr ? record->id : OBID::nil();
        static_cast<Record*>(this)->setState(Record::kChanged);
    }
};

// The head of the chains among list, or with before and after exchanged the tail: scanning
// from the last record, the first without before that has after; else the earliest record
// with neither; null when every record has before.
template <class Record, class Links>
Record* chainEnd(const QZList<Record>& list, Record* Links::*before, Record* Links::*after) {
    Record* lone = nullptr;
    for (int i = list.count() - 1; i >= 0; --i) {
        Record* record = list.at(i);
        if (record->*before != nullptr) continue;
        if (record->*after != nullptr) return record;
        lone = record;
    }
    return lone;
}

// The relinking shared by the chained records, through their setPrevious and setNext (so every
// pointer that changes marks its record changed).
namespace chainlinks {

// The neighbours of self linked to each other; self alone. A neighbour whose own link does
// not come back to self (links loaded from an inconsistent repository) keeps its link.
template <class Record>
void unlink(Record* self) {
    Record* before = self->previous;
    Record* after = self->next;
    if (before != nullptr && before->next == self) before->setNext(after);
    if (after != nullptr && after->previous == self) after->setPrevious(before);
    self->setPrevious(nullptr);
    self->setNext(nullptr);
}

// Every record of list whose link still names the unlinked self (a link that did not come
// back) loses it, so that no link outlives the record it names.
template <class Record>
void forget(const Record* self, const QZList<Record>& list) {
    for (int i = 0; i < list.count(); ++i) {
        Record* other = list.at(i);
        if (other->next == self) other->setNext(nullptr);
        if (other->previous == self) other->setPrevious(nullptr);
    }
}

// The lone self linked before r; with r null after the first record of list without next
// (list order, self skipped), or alone when there is none.
template <class Record>
void linkBefore(Record* self, Record* r, const QZList<Record>& list) {
    if (r == nullptr) {
        for (int i = 0; i < list.count(); ++i) {
            Record* tail = list.at(i);
            if (tail->next != nullptr || tail == self) continue;
            tail->setNext(self);
            self->setPrevious(tail);
            return;
        }
        return;
    }
    self->setPrevious(r->previous);
    self->setNext(r);
    r->setPrevious(self);
    if (self->previous != nullptr) self->previous->setNext(self);
}

// The mirror image: after r; with r null in front of the first record without previous.
template <class Record>
void linkAfter(Record* self, Record* r, const QZList<Record>& list) {
    if (r == nullptr) {
        for (int i = 0; i < list.count(); ++i) {
            Record* head = list.at(i);
            if (head->previous != nullptr || head == self) continue;
            head->setPrevious(self);
            self->setNext(head);
            return;
        }
        return;
    }
    self->setPrevious(r);
    self->setNext(r->next);
    r->setNext(self);
    if (self->next != nullptr) self->next->setPrevious(self);
}

// The new self linked after `after` when held (after is one of list's chain), else in front of
// the head of list's chains (chainEnd), or alone when list has none.
template <class Record>
void linkNew(Record* self, Record* after, bool held, const QZList<Record>& list) {
    if (held) {
        linkAfter(self, after, list);
    } else if (Record* first = chainEnd(list, &Record::previous, &Record::next)) {
        self->setNext(first);
        first->setPrevious(self);
    }
}

// The loaded record's pointers from its identifiers (found through owner's find), each
// identifier then the found record's id (nil when none); no state changes.
template <class Record, class Owner>
void linkLoaded(Record& record, Record* (Owner::*find)(const OBID&), Owner& owner) {
    Record* before = (owner.*find)(record.previousId);
    record.setPreviousLink(before);
    record.previousId = before != nullptr ? before->id : OBID::nil();
    Record* after = (owner.*find)(record.nextId);
    record.setNextLink(after);
    record.nextId = after != nullptr ? after->id : OBID::nil();
}

}  // namespace chainlinks
