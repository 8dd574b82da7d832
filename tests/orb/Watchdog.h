// Watchdog: bounds a test whose failure would otherwise hang it. After the given time it runs
// its rescue (closing the socket that a stalled server waits on, say) on its own thread,
// unless the test ended first; the test then goes on and fails on its own checks instead of
// waiting forever. The watchdog is stopped and joined when it goes out of scope.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orbtest {

class Watchdog {
public:
    Watchdog(int milliseconds, std::function<void()> rescue)
        : thread_([this, milliseconds, rescue] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return stopped_; })) {
                  fired_ = true;
                  rescue();
              }
          }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    // Whether the rescue ran (read after the watched step).
    bool fired() {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace orbtest
