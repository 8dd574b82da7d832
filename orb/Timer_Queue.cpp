// The timer list of the reactor (see orb/Timer_Queue.h).
#include "orb/Timer_Queue.h"

#include "base/ZQHost.h"
#include "orb/Event_Handler.h"

#include <sys/time.h>

#include <new>

namespace {

// What a timeOut hook answers to cancel a timer of its handler.
constexpr int kCancelTimer = -1;

}  // namespace

Timer_Queue::~Timer_Queue() {
    while (head_ != nullptr) {
        Timer_Node* node = head_;
        head_ = node->next;
        delete node;
    }
}

int Timer_Queue::schedule(Event_Handler* handler, const void* argument, const TimeValue& due,
                          const TimeValue& interval) {
    auto* node = new (std::nothrow) Timer_Node{handler, argument, due, interval, nullptr};
    if (node == nullptr) return -1;
    reschedule(node);
    return 0;
}

void Timer_Queue::reschedule(Timer_Node* node) {
    if (head_ == nullptr || node->timerValue < head_->timerValue) {
        node->next = head_;
        head_ = node;
        return;
    }
    // Pass every node after the head that is due earlier; equal times stay behind.
    Timer_Node* after = head_;
    while (after->next != nullptr && after->next->timerValue < node->timerValue) {
        after = after->next;
    }
    node->next = after->next;
    after->next = node;
}

int Timer_Queue::cancel(Event_Handler* handler) {
    for (Timer_Node** link = &head_; *link != nullptr; link = &(*link)->next) {
        if ((*link)->handler != handler) continue;
        Timer_Node* node = *link;
        *link = node->next;
        delete node;
        break;
    }
    return 0;
}

int Timer_Queue::expire(const TimeValue& now) {
    const TimeValue time = now;  // now may be the shared currentTime, which hooks overwrite
    while (head_ != nullptr && !(time < head_->timerValue)) {
        Timer_Node* node = head_;
        head_ = node->next;
        node->next = nullptr;
        Event_Handler* handler = node->handler;
        const void* argument = node->argument;
        const bool repeating = TimeValue::zero < node->interval;
        if (repeating) {
            node->timerValue = time + node->interval;
            reschedule(node);
        }
        if (handler->timeOut(time, argument) == kCancelTimer) cancel(handler);
        if (!repeating) delete node;
    }
    return 0;
}

const TimeValue& Timer_Queue::currentTime() {
    static thread_local TimeValue now;
    timeval time{};
    ZQ_Host::gettimeofday(&time);
    now = TimeValue(time.tv_sec, time.tv_usec);
    return now;
}
