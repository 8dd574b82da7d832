// FIChain: the chains of the file-info records whose order lies only in their previous and next
// links (the rows of a matrix, the cells of a row, the segments of a connector): the ends of the
// chains among a list of records, and the relinking the records share. Each record type has the
// pointers `previous` and `next` and the setters setPrevious and setNext, which keep the
// identifier beside each pointer and mark the record changed when the pointer changes.
#pragma once

#include "base/QZList.h"

// The head of the chains among list, or with before and after exchanged the tail: scanning
// from the last record, the first without before that has after; else the earliest record
// with neither; null when every record has before.
template <class Record>
Record* chainEnd(const QZList<Record>& list, Record* Record::*before, Record* Record::*after) {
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

}  // namespace chainlinks
