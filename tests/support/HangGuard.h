#pragma once
// Stops the test program with a message when the guarded code has not finished within 30 s:
// a wait that only a wake can end (a join, a destructor) must not hang the suite when the wake
// is missing. Guard the code by the guard's lifetime.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class HangGuard {
public:
    explicit HangGuard(const char* What)
        : what_(What), thread_([this] {
              std::unique_lock lock(m_);
              if (!cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
                  std::fprintf(stderr, "hang: %s did not end within 30 s\n", what_);
                  std::abort();
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    const char* what_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};
