#include "posix/work_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace sys {

struct WorkPool::Core {
  std::mutex mu;
  std::condition_variable wake, done;
  std::deque<std::shared_ptr<Job>> queue;  // jobs with parts not begun, oldest first
  std::vector<std::thread> threads;
  size_t tried = 0;   // threads asked for so far
  bool failed = false;  // the process could start no more
  bool stopping = false;
};

class WorkPool::Job {
 public:
  Job(std::shared_ptr<Core> c, size_t items, size_t partSize, Work w)
      : core(std::move(c)), n(items), part(partSize), parts((items + partSize - 1) / partSize),
        work(std::move(w)), done(new std::atomic<bool>[parts]) {
    for (size_t p = 0; p < parts; ++p) done[p].store(false, std::memory_order_relaxed);
  }
  std::shared_ptr<Core> core;
  const size_t n, part, parts;
  const Work work;
  std::unique_ptr<std::atomic<bool>[]> done;  // set under core->mu, read without it
  size_t next = 0;     // parts begun or dropped
  size_t running = 0;  // parts under way
  size_t waiters = 0;
  bool urgent = false;
};

namespace {

constexpr int kSpinMicros = 100;

// With core.mu held: begins the job's next part, dropping the job from the queue once every
// part has begun.
size_t TakePart(WorkPool::Core& core, WorkPool::Job& job) {
  const size_t p = job.next++;
  ++job.running;
  if (job.next == job.parts) {
    auto it = std::find_if(core.queue.begin(), core.queue.end(),
                           [&job](const auto& queued) { return queued.get() == &job; });
    if (it != core.queue.end()) core.queue.erase(it);
  }
  return p;
}

// Runs part p of the job with core.mu released; returns with it held again.
void RunPart(WorkPool::Core& core, WorkPool::Job& job, size_t p,
             std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  job.work(p * job.part, std::min(job.n, (p + 1) * job.part));
  lock.lock();
  job.done[p].store(true, std::memory_order_release);
  --job.running;
  if (job.waiters > 0) core.done.notify_all();
}

// urgentOnly: the thread is kept for urgent jobs, which then never wait for a part to end.
void Loop(WorkPool::Core& core, bool urgentOnly) {
  std::unique_lock lock(core.mu);
  for (;;) {
    core.wake.wait(lock, [&core, urgentOnly] {
      return core.stopping ||
             (!core.queue.empty() && (!urgentOnly || core.queue.front()->urgent));
    });
    if (core.stopping) return;
    std::shared_ptr<WorkPool::Job> job = core.queue.front();
    const size_t p = TakePart(core, *job);
    RunPart(core, *job, p, lock);
  }
}

}  // namespace

size_t WorkPool::HelpersWanted() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min<size_t>(cores, 8) - 1;
}

WorkPool::WorkPool() : core_(std::make_shared<Core>()) {}

size_t WorkPool::Helpers() const {
  std::lock_guard lock(core_->mu);
  return core_->threads.size();
}

// Threads are started on the first job that is worth sharing, by the caller: one started by
// another thread while the caller touches new memory waits on the caller's page faults, and
// it on the start. Where the process may start no more threads, the pool keeps the ones it
// has, down to none: the callers then do the work. With threads enough, the first one is kept
// for urgent jobs, and an urgent job starts only it, so that it begins while the caller starts
// the others.
void WorkPool::StartThreads(bool all) {
  const size_t want = HelpersWanted();
  const size_t upTo = all || want < 3 ? want : 1;
  Core* core = core_.get();
  while (!core_->failed && core_->tried < upTo) {
    const bool keep = core_->tried == 0 && want >= 3;
    ++core_->tried;
    try {
      core_->threads.emplace_back([core, keep] { Loop(*core, keep); });
    } catch (const std::system_error&) {
      core_->failed = true;
    }
  }
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(core_->mu);
    core_->stopping = true;
  }
  core_->wake.notify_all();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(core_->mu);
    threads.swap(core_->threads);
  }
  for (auto& t : threads) t.join();
  // Jobs still held elsewhere are finished by their waiters.
  std::lock_guard lock(core_->mu);
  core_->queue.clear();
}

std::shared_ptr<WorkPool::Job> WorkPool::Start(size_t n, size_t part, Work work, bool urgent) {
  auto job = std::make_shared<Job>(core_, n, std::max<size_t>(part, 1), std::move(work));
  job->urgent = urgent;
  if (job->parts == 0) return job;
  {
    std::lock_guard lock(core_->mu);
    if (urgent || job->parts >= 2) StartThreads(!urgent);
    if (core_->threads.empty() || core_->stopping) return job;
    if (urgent) {
      core_->queue.push_front(job);
    } else {
      core_->queue.push_back(job);
    }
  }
  core_->wake.notify_all();
  return job;
}

void WorkPool::Wait(Job& job, size_t i) {
  const size_t p = i / job.part;
  if (p >= job.parts || job.done[p].load(std::memory_order_acquire)) return;
  Core& core = *job.core;
  std::unique_lock lock(core.mu);
  while (!job.done[p].load(std::memory_order_relaxed)) {
    if (job.next < job.parts) {
      RunPart(core, job, TakePart(core, job), lock);
      continue;
    }
    // The part is under way and its end near: waking from a sleep takes longer here than
    // the part often has left, so the caller looks for a while before it sleeps.
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicros);
    while (!job.done[p].load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < until) {
      for (int k = 0; k < 64 && !job.done[p].load(std::memory_order_relaxed); ++k) {
        std::this_thread::yield();
      }
    }
    lock.lock();
    if (job.done[p].load(std::memory_order_relaxed)) break;
    ++job.waiters;
    core.done.wait(lock);
    --job.waiters;
  }
}

void WorkPool::Cancel(Job& job) {
  Core& core = *job.core;
  std::unique_lock lock(core.mu);
  if (job.next < job.parts) {
    auto it = std::find_if(core.queue.begin(), core.queue.end(),
                           [&job](const auto& queued) { return queued.get() == &job; });
    if (it != core.queue.end()) core.queue.erase(it);
    job.next = job.parts;
  }
  ++job.waiters;
  core.done.wait(lock, [&job] { return job.running == 0; });
  --job.waiters;
}

bool WorkPool::Withdraw(Job& job) {
  Core& core = *job.core;
  std::lock_guard lock(core.mu);
  if (job.next != 0) return false;
  auto it = std::find_if(core.queue.begin(), core.queue.end(),
                         [&job](const auto& queued) { return queued.get() == &job; });
  if (it != core.queue.end()) core.queue.erase(it);
  job.next = job.parts;
  return true;
}

bool WorkPool::Warm() {
  std::lock_guard lock(core_->mu);
  StartThreads(false);
  return !core_->threads.empty() && !core_->stopping;
}

void WorkPool::Run(size_t n, size_t minPart, const Work& work) {
  if (n == 0) return;
  size_t workers;
  {
    std::lock_guard lock(core_->mu);
    if (n >= 2 * minPart) StartThreads(true);
    workers = core_->threads.size() + 1;
  }
  if (workers == 1 || n < 2 * minPart) {
    work(0, n);
    return;
  }
  // Parts smaller than an even share let a thread that was slow to wake be made up for.
  auto job = Start(n, std::max(minPart, n / (workers * 2)), [&work](size_t from, size_t to) {
    work(from, to);
  });
  for (size_t p = 0; p < job->parts; ++p) Wait(*job, p * job->part);
}

}  // namespace sys
