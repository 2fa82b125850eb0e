#pragma once
// A thread that runs an object's run(). The database change monitor is the one thread of the
// core library.

#include <thread>

namespace quorvane {

class Thread {
  public:
    Thread() = default;
    // Joins a thread that is still running. A derived class whose run() waits must make it
    // return, and join, in its own destructor: by the time this one runs, the derived part of
    // the object is gone.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts run() on a new thread. ThreadError with the system's text when the thread cannot
    // be made, or when this object has been started before.
    void start();
    // Waits until run() has returned; returns at once when there is no thread to wait for.
    void join();

  protected:
    virtual void run() {}

  private:
    std::thread thread_;
    bool started_ = false;
};

}  // namespace quorvane
