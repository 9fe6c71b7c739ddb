// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "proc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testkit {

double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds in ms plus nanoseconds scaled down: tv_sec 2 and tv_nsec 500000000 give
    // 2500.0.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void report(const char *tag, double value)
{
    // One "tag clock value" line with three decimals. It is flushed at once because stdout on a
    // pipe is fully buffered, and a parent reading with a time limit would otherwise see nothing
    // until the child exits.
    std::printf("%s %.3f %.3f\n", tag, monotonicMs(), value);
    std::fflush(stdout);
}

Child::Child(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    int fds[2];
    // On failure no process is started and m_out stays -1, so ok() is false and readLine returns
    // false at once.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The write end becomes the child's stdout. Both pipe ends carry O_CLOEXEC, so the child keeps
    // only descriptor 1, whose dup2 copy does not inherit the flag.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> vars;
    // Given variables come before the inherited ones, so a lookup that takes the first match sees
    // the given value for a duplicated name. Empty strings are skipped.
    for (const std::string &e : env)
        if (!e.empty())
            vars.push_back(const_cast<char *>(e.c_str()));
    for (char **e = environ; *e; ++e)
        vars.push_back(*e);
    vars.push_back(nullptr);
    m_started = monotonicMs();
    pid_t pid = -1;
    // args[0] is searched in PATH when it holds no slash; on failure m_pid stays -1.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed so that read returns 0 once the child's copy
    // closes; otherwise readLine would wait out its whole limit.
    close(fds[1]);
    m_out = fds[0];
}

Child::~Child()
{
    // A child still running when its Child is destroyed is killed and reaped, so no zombie is
    // left.
    if (m_pid > 0 && !m_reaped)
        finish(true);
    if (m_out >= 0)
        close(m_out);
}

bool Child::readLine(std::string &line, int limitMs)
{
    const double end = monotonicMs() + limitMs;
    for (;;) {
        // Whole lines already buffered are returned first, without a poll; a trailing partial line
        // stays buffered until its newline arrives.
        const size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        // The time left is worked out anew on each pass, so the limit covers all the reads
        // together.
        const int left = int(end - monotonicMs());
        if (left <= 0 || m_out < 0)
            return false;
        pollfd p{m_out, POLLIN, 0};
        const int r = poll(&p, 1, left);
        // A signal that interrupts poll leads to a retry with the time then left.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char chunk[512];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        // 0 means the child closed its stdout; a last line without a newline is never returned.
        if (n <= 0)
            return false;
        m_buffer.append(chunk, size_t(n));
    }
}

bool Child::waitFor(const char *tag, int limitMs, double *at, double *value)
{
    const double end = monotonicMs() + limitMs;
    std::string line;
    // Lines with other tags are read and dropped within the one limit. "ready 1234.5 7" with tag
    // "ready" gives at 1234.5 and value 7; missing numbers leave 0.
    while (readLine(line, std::max(0, int(end - monotonicMs())))) {
        std::istringstream in(line);
        std::string t;
        double a = 0, v = 0;
        in >> t >> a >> v;
        if (t == tag) {
            if (at)
                *at = a;
            if (value)
                *value = v;
            return true;
        }
    }
    return false;
}

rusage Child::finish(bool kill)
{
    rusage u{};
    if (m_pid <= 0 || m_reaped)
        return u;
    if (kill)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    // Retried on EINTR. The rusage covers only this child, and the pid is reaped even after
    // SIGKILL.
    while (wait4(m_pid, &status, 0, &u) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    m_status = status;
    return u;
}

double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last ')' closes the command name, so a name holding ')' or spaces does not shift the
    // fields after it.
    const size_t paren = all.rfind(')');   // the name may hold spaces
    if (paren == std::string::npos)
        return -1;
    // +2 skips ") ", so the stream starts at the state field.
    std::istringstream fields(all.substr(paren + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    // Fields from the state on (the 3rd); utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::strtoull(f.c_str(), nullptr, 10);
        if (i == 15)
            stime = std::strtoull(f.c_str(), nullptr, 10);
    }
    // Clock ticks to seconds: 250 ticks at 100 per second give 2.5.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long statusKb(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

double rusageSeconds(const rusage &u)
{
    // The microseconds are summed before dividing, so 0.6 s plus 0.6 s carries correctly to 1.2.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

ThreadTimes threadTimes()
{
    // Read with plain read(2): this runs every millisecond on the interface thread.
    const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    // Zeroed and read one byte short, so the text always ends in a null for sscanf.
    char b[128] = {};
    const ssize_t n = fd >= 0 ? read(fd, b, sizeof b - 1) : -1;
    if (fd >= 0)
        close(fd);
    unsigned long long run = 0, wait = 0;
    if (n <= 0 || std::sscanf(b, "%llu %llu", &run, &wait) != 2)
        return {NAN, NAN};
    // schedstat counts nanoseconds: a run of 2500000 becomes 2.5 ms.
    return {run / 1e6, wait / 1e6};
}

}   // namespace testkit
