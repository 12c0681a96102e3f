// A few threads started once and shared by the system calls that run many at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sys {

class WorkPool {
 public:
  // Splits [0, n) into parts of at least minPart items and runs them on the calling thread and
  // the pool's threads; returns when every part is done. Parts only ever run one job at a time.
  void Run(size_t n, size_t minPart, const std::function<void(size_t from, size_t to)>& work);
  ~WorkPool();

  // How many threads beside the caller's the pool may start: the machine's cores, at most 7.
  static size_t HelpersWanted();
  size_t Helpers() const { return threads_.size(); }

 private:
  void Start();
  void Loop();
  bool TakePart(size_t& from, size_t& to);  // with mu_ held

  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  bool started_ = false;
  bool stopping_ = false;
  const std::function<void(size_t, size_t)>* work_ = nullptr;
  size_t n_ = 0, part_ = 0, next_ = 0, running_ = 0;
};

}  // namespace sys
