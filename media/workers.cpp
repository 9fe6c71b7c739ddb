// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "workers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace media::workers {

namespace {

// Never destroyed: a thread left behind at the end may still finish.
struct Registry {
    std::mutex lock;
    std::vector<pthread_t> threads;
};
Registry &registry()
{
    static auto *r = new Registry;
    return *r;
}

void *trampoline(void *arg)
{
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()> *>(arg));
    (*work)();
    return nullptr;
}

// Joins those already done; under the registry's lock.
void reap(std::vector<pthread_t> &threads)
{
    threads.erase(
        std::remove_if(threads.begin(), threads.end(), [](pthread_t t) { return pthread_tryjoin_np(t, nullptr) == 0; }),
        threads.end());
}

// A fraction of the usual slice (0.7 to 3 ms): the interface thread runs
// in short bursts, and a short slice lets it in ahead of long runners.
constexpr std::uint64_t SliceNs = 300000;

}   // namespace

bool start(std::function<void()> work)
{
    auto *arg = new std::function<void()>(std::move(work));
    std::lock_guard lock(registry().lock);
    reap(registry().threads);
    pthread_t t;
    if (pthread_create(&t, nullptr, trampoline, arg) != 0) {
        delete arg;
        return false;
    }
    registry().threads.push_back(t);
    return true;
}

namespace {
// CPU time a thread has used so far, ns; -1 when it cannot be read.
long long cpuTime(pthread_t t)
{
    clockid_t clock;
    timespec used{};
    if (pthread_getcpuclockid(t, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return (long long)used.tv_sec * 1000000000 + used.tv_nsec;
}

// Joins what ends within 'limit'; the rest are returned.
std::vector<pthread_t> joinWithin(const std::vector<pthread_t> &threads, std::chrono::milliseconds limit)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count() + deadline.tv_nsec;
    deadline.tv_sec += time_t(ns / 1000000000);
    deadline.tv_nsec = long(ns % 1000000000);
    std::vector<pthread_t> left;
    for (pthread_t t : threads)
        if (pthread_timedjoin_np(t, nullptr, &deadline) != 0)
            left.push_back(t);
    return left;
}
}   // namespace

bool joinAll(std::chrono::milliseconds limit)
{
    std::vector<pthread_t> left;
    {
        std::lock_guard lock(registry().lock);
        left.swap(registry().threads);
    }
    // A thread still at work on a busy machine (its clip's teardown) is
    // waited for as long as it keeps using the CPU, up to ten limits; one
    // that used next to none for a whole limit (a wake-up now and then) is
    // blocked, and left.
    const long long minimum = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count() / 100;
    const auto until = std::chrono::steady_clock::now() + 10 * limit;
    struct Reading {
        pthread_t thread;
        long long cpu;   // its CPU time before the wait; -1 when unknown
    };
    while (!left.empty()) {
        std::vector<Reading> before;
        for (pthread_t t : left)
            before.push_back({t, cpuTime(t)});
        const std::vector<pthread_t> still = joinWithin(left, limit);
        const auto busy = [&](pthread_t t) {
            for (const Reading &r : before)
                if (pthread_equal(r.thread, t))
                    return r.cpu >= 0 && cpuTime(t) - r.cpu > minimum;
            return false;
        };
        const bool working = std::any_of(still.begin(), still.end(), busy);
        left = still;
        if (!working || limit.count() <= 0 || std::chrono::steady_clock::now() >= until)
            break;
    }
    std::lock_guard lock(registry().lock);
    registry().threads.insert(registry().threads.end(), left.begin(), left.end());
    return registry().threads.empty();
}

void answerSoon()
{
    // sched_setattr(2), which glibc does not wrap before 2.41: the normal
    // policy and the thread's own nice value, with a run time, which the
    // scheduler takes as the thread's slice (Linux 6.12 on).
    struct Attr {
        std::uint32_t size, policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime, deadline, period;
    } attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    attr.nice = errno ? 0 : nice;
    attr.runtime = SliceNs;
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

int running()
{
    std::lock_guard lock(registry().lock);
    reap(registry().threads);
    return int(registry().threads.size());
}

}   // namespace media::workers
