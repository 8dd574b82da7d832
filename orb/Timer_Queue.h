// Timer_Queue: the reactor's pending timers, a singly linked list of Timer_Node in order of
// due time (a time of day).
//
// A timer is named by its handler: there is no timer identifier, and cancelling a handler
// removes the first queued timer of that handler. A node due at the same time as queued ones
// goes behind the head but in front of the others of that time, so timers A, B and C queued
// in turn for one time run as A, C, B.
//
// Single-threaded: the queue is used on the reactor's thread only.
#pragma once

#include "orb/TimeValue.h"

class Event_Handler;

struct Timer_Node {
    Event_Handler* handler;  // not owned
    const void* argument;    // handed back to the handler's timeOut
    TimeValue timerValue;    // when due, as a time of day
    TimeValue interval;      // zero for a one-shot timer
    Timer_Node* next;
};

class Timer_Queue {
public:
    Timer_Queue() = default;
    Timer_Queue(const Timer_Queue&) = delete;
    Timer_Queue& operator=(const Timer_Queue&) = delete;
    // Frees every node.
    virtual ~Timer_Queue();

    // Queues a timer due at the time of day `due`, repeating every interval when that is
    // later than zero. 0, or -1 when no node could be allocated.
    int schedule(Event_Handler* handler, const void* argument, const TimeValue& due,
                 const TimeValue& interval);
    // Inserts an unlinked node by its timerValue; the queue takes it over.
    void reschedule(Timer_Node* node);
    // Unlinks and frees the first node of handler, if any. Always 0.
    int cancel(Event_Handler* handler);
    // Runs every timer that is not later than now, earliest first: a repeating timer is
    // re-queued for now plus its interval before its handler is called, a one-shot timer is
    // freed after the call. A handler answering -1 has its first queued timer cancelled.
    // Always 0.
    int expire(const TimeValue& now);

    bool isEmpty() const { return head_ == nullptr; }
    // The earliest node, or null.
    const Timer_Node* head() const { return head_; }

    // The current time of day (seconds since 1970 and microseconds) in one value per thread
    // that every call on that thread overwrites; callers copy it. (Per thread, so that a
    // client thread reading the clock never races the event loop's thread.)
    static const TimeValue& currentTime();

private:
    Timer_Node* head_ = nullptr;
};
