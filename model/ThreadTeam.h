#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The threads one run shares its parallel steps over: the thread that steps
// the run and size() - 1 helpers. Work is handed out as parts 0 .. size() - 1,
// part 0 on the calling thread, each part on a thread of its own, so that a
// part's share of the people is the same on every call and nothing depends on
// which thread is quicker. Between two calls the helpers sleep: a run's steps
// come milliseconds apart, and a helper spinning meanwhile would take a core
// from the other runs of a batch.
class ThreadTeam {
public:
    // A team of `threads` threads (at least 1); the helpers start on the
    // first call that needs them.
    explicit ThreadTeam(int threads);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int size() const { return m_size; }

    // Calls work(part) for every part from 0 to size() - 1, at once on as many
    // threads, and returns when all have returned. Parts must not throw.
    template <class F> void run(F&& work)
    {
        if (m_size == 1) {
            work(0);
            return;
        }
        dispatch([](void* f, int part) { (*static_cast<F*>(f))(part); }, &work);
    }

    // The contiguous share [first, last) of `count` items that part `part`
    // takes: the same split on every call with the same count.
    static void share(int count, int part, int parts, int& first, int& last)
    {
        const long long c = count;
        first = static_cast<int>(c * part / parts);
        last = static_cast<int>(c * (part + 1) / parts);
    }

    // The cores this process may run on (its affinity mask), at least 1.
    static int usableCores();
    // Threads per run when the settings leave them automatic: the cores this
    // process may use, shared among its runs at a time and among the
    // processes of an MPI job on this machine, at least 1.
    static int automaticThreads(int runsAtATime);
    // The threads of a run: `threadCount` when it is set, else automatic.
    static int threadsFor(int threadCount, int runsAtATime)
    {
        return threadCount > 0 ? threadCount : automaticThreads(runsAtATime);
    }

private:
    using Call = void (*)(void*, int);
    void dispatch(Call call, void* context);
    void helper(int part);
    void stopHelpers();

    int m_size;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    Call m_call = nullptr;
    void* m_context = nullptr;
    std::uint64_t m_generation = 0;
    int m_pending = 0;
    bool m_stopping = false;
    bool m_started = false;
    // No helper could be started: every part runs on the calling thread.
    bool m_serial = false;
};
