// A few threads started once and shared by the system calls that run many at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sys {

class WorkPool {
 public:
  using Work = std::function<void(size_t from, size_t to)>;
  class Job;

  // Splits [0, n) into parts of at least minPart items and runs them on the calling thread and
  // the pool's threads; returns when every part is done.
  void Run(size_t n, size_t minPart, const Work& work);

  // Hands [0, n) to the pool's threads in parts of `part` items and returns at once, so that the
  // caller can go on with other work. Whatever the job reads must stay as it is until Wait has
  // seen the items done or the job is cancelled.
  // An urgent job goes before the ones waiting, and where there are threads enough one is kept
  // for such jobs, so that one never waits for a part to end.
  std::shared_ptr<Job> Start(size_t n, size_t part, Work work, bool urgent = false);
  // Returns once item i of the job is done; the caller runs parts of the job itself rather
  // than wait while some are not begun.
  static void Wait(Job& job, size_t i);
  // Parts not begun are dropped; returns once the ones under way are done.
  static void Cancel(Job& job);
  // Drops a job none of whose parts has begun; false when one has.
  static bool Withdraw(Job& job);
  // Starts the first thread if it is not yet; whether there is any.
  bool Warm();

  WorkPool();
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // How many threads beside the caller's the pool may start: the machine's cores, at most 7.
  static size_t HelpersWanted();
  size_t Helpers() const;

  struct Core;

 private:
  void StartThreads(bool all);  // with the core's lock held
  std::shared_ptr<Core> core_;
};

}  // namespace sys
