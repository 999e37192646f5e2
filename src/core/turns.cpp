#include "core/turns.h"

#include <chrono>

#include <sched.h>

namespace orv {

namespace {

// How many holders, counted from the one served next, spin instead of
// sleeping: enough that the next holder is awake by its turn, few enough that
// the spinners leave the processors to the holder and the rest of the machine.
constexpr std::uint64_t kSpinners = 2;
// How long a holder spins before it sleeps until its turn.
constexpr std::chrono::microseconds kSpinFor{50};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void Turns::wait(std::uint64_t n) {
  if (serving_.load(std::memory_order_acquire) == n) return;
  if (n - serving_.load(std::memory_order_acquire) > kSpinners) sleep(n, Until::near);
  if (spin(n)) return;
  sleep(n, Until::turn);
}

void Turns::pass() {
  const std::uint64_t s = serving_.fetch_add(1, std::memory_order_seq_cst) + 1;
  if (sleeping_.load(std::memory_order_seq_cst) == 0) return;
  const std::uint64_t near = kSpinners;
  std::lock_guard<std::mutex> l(m_);
  // Woken while the lock is held: the sleeper's condition lives on its stack
  // and may be gone as soon as it can see that it may go on.
  for (Sleeper* p = sleepers_; p; p = p->next)
    if ((p->until == Until::turn && p->n == s) || (p->until == Until::near && p->n - s <= near)) p->wake.notify_one();
}

bool Turns::may_go(std::uint64_t n, Until until) const {
  std::uint64_t d = n - serving_.load(std::memory_order_seq_cst);
  return until == Until::turn ? d == 0 : d <= kSpinners;
}

bool Turns::spin(std::uint64_t n) const {
  auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (serving_.load(std::memory_order_acquire) == n) return true;
      relax();
    }
    // A spinner gives its processor up between looks: where threads
    // outnumber processors (a busy machine, or many clients) the holder may
    // be the one waiting to run, and spinning on would only keep it waiting.
    sched_yield();
    if (std::chrono::steady_clock::now() > until) return serving_.load(std::memory_order_acquire) == n;
  }
}

// Counted in `sleeping_` before the turn is looked at again: a pass either
// sees the count and looks for sleepers under the lock, or has already moved
// the turn where this look sees it.
void Turns::sleep(std::uint64_t n, Until until) {
  std::unique_lock<std::mutex> l(m_);
  sleeping_.fetch_add(1, std::memory_order_seq_cst);
  if (!may_go(n, until)) {
    Sleeper me{n, until, {}, sleepers_};
    sleepers_ = &me;
    me.wake.wait(l, [&] { return may_go(n, until); });
    Sleeper** p = &sleepers_;
    while (*p != &me) p = &(*p)->next;
    *p = me.next;
  }
  sleeping_.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace orv
