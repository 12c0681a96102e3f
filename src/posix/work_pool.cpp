#include "posix/work_pool.h"

#include <algorithm>
#include <system_error>

namespace sys {

size_t WorkPool::HelpersWanted() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min<size_t>(cores, 8) - 1;
}

// Threads are started on the first job that is worth sharing. Where the process may start no
// more threads, the pool keeps the ones it has, down to none: the caller then does the work.
void WorkPool::Start() {
  started_ = true;
  const size_t want = HelpersWanted();
  for (size_t i = 0; i < want; ++i) {
    try {
      threads_.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WorkPool::TakePart(size_t& from, size_t& to) {
  if (work_ == nullptr || next_ >= n_) return false;
  from = next_;
  to = std::min(n_, from + part_);
  next_ = to;
  ++running_;
  return true;
}

void WorkPool::Loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || (work_ != nullptr && next_ < n_); });
    if (stopping_) return;
    size_t from, to;
    while (TakePart(from, to)) {
      const auto* work = work_;
      lock.unlock();
      (*work)(from, to);
      lock.lock();
      if (--running_ == 0 && next_ >= n_) done_.notify_all();
    }
  }
}

void WorkPool::Run(size_t n, size_t minPart,
                   const std::function<void(size_t from, size_t to)>& work) {
  if (n == 0) return;
  std::unique_lock lock(mu_);
  if (!started_ && n >= 2 * minPart) Start();
  const size_t workers = threads_.size() + 1;
  if (workers == 1 || n < 2 * minPart) {
    lock.unlock();
    work(0, n);
    return;
  }
  // Parts smaller than an even share let a thread that was slow to wake be made up for.
  work_ = &work;
  n_ = n;
  next_ = 0;
  part_ = std::max(minPart, n / (workers * 2));
  lock.unlock();
  wake_.notify_all();
  lock.lock();
  size_t from, to;
  while (TakePart(from, to)) {
    lock.unlock();
    work(from, to);
    lock.lock();
    --running_;
  }
  done_.wait(lock, [this] { return running_ == 0; });
  work_ = nullptr;
}

}  // namespace sys
