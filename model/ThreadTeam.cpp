/*
 * Hands one call at a time to helper threads that sleep on m_wake, while the calling thread does
 * part 0 and then waits on m_done. The call, its context, the pending count and the generation
 * number are shared under m_mutex.
 */
#include "ThreadTeam.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <sched.h>

ThreadTeam::ThreadTeam(int threads) : m_size(std::max(1, threads)) {}

ThreadTeam::~ThreadTeam()
{
    stopHelpers();
}

void ThreadTeam::stopHelpers()
{
    {
        // Set under the lock, so no helper can miss it between testing its condition and going to
        // sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_helpers)
        t.join();
    m_helpers.clear();
}

void ThreadTeam::dispatch(Call call, void* context)
{
    if (!m_started) {
        m_started = true;
        try {
            m_helpers.reserve(static_cast<std::size_t>(m_size - 1));
            for (int part = 1; part < m_size; ++part)
                m_helpers.emplace_back([this, part] { helper(part); });
        } catch (const std::system_error&) {
            // Threads the system cannot give are done without: the parts
            // are the same whichever thread takes them.
            stopHelpers();
            // Permanent: m_stopping stays set and m_started keeps helpers from being tried again.
            m_serial = true;
        }
    }
    if (m_serial) {
        for (int part = 0; part < m_size; ++part)
            call(context, part);
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_call = call;
    m_context = context;
    m_pending = m_size - 1;
    // The new number tells each helper there is work it has not done, so it takes its part once
    // per call.
    ++m_generation;
    lock.unlock();
    m_wake.notify_all();
    call(context, 0);
    lock.lock();
    // The context points into the caller's frame, so returning earlier would leave helpers with a
    // dangling pointer.
    m_done.wait(lock, [this] { return m_pending == 0; });
}

void ThreadTeam::helper(int part)
{
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        const Call call = m_call;
        void* const context = m_context;
        lock.unlock();
        call(context, part);
        lock.lock();
        if (--m_pending == 0)
            m_done.notify_one();
    }
}

int ThreadTeam::usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int ThreadTeam::automaticThreads(int runsAtATime)
{
    // The processes of an MPI job on one machine each see the cores they were
    // bound to; unbound, each sees them all, and they share them out.
    int processes = 1;
    if (const char* local = std::getenv("OMPI_COMM_WORLD_LOCAL_SIZE"))
        processes = std::max(1, std::atoi(local));
    const int cores = usableCores();
    // With 16 cores, unbound, 4 processes and 2 runs at a time: 16 / 4 = 4, then 4 / 2 = 2
    // threads. A process bound to 4 of the 16 skips the first division and also gets 2.
    const bool unbound = cores >= static_cast<int>(std::thread::hardware_concurrency());
    const int perProcess = unbound ? std::max(1, cores / processes) : cores;
    return std::max(1, perProcess / std::max(1, runsAtATime));
}
