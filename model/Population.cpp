/*
 * Links places and people to their city: a location stores its city's slot, and households and
 * persons reach residents and random draws through it; process-wide memory tuning and the id
 * counter sit alongside.
 */
#include "Population.h"

#include "City.h"
#include "RandomTable.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

Location::Location(int id, int contactCount, City* city)
    : id(id), citySlot(city ? city->slot() : City::NoSlot),
      contactCount(static_cast<std::int16_t>(contactCount))
{
}

Location awayMarkerLocation(-1, 0, nullptr);

void adviseHugePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = 2u << 20;
    // Start rounds up and end rounds down, so only whole 2 MB pages inside the array are advised:
    // 1 MB to 7 MB becomes 2 MB to 6 MB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void keepLargeBlocksApart()
{
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
}

int nextPersonId()
{
    static std::atomic<int> counter{0};
    // Relaxed order suffices: the atomic increment alone keeps ids distinct across threads.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

RandomTable& Person::randomTable() const
{
    return homeCity()->randomTable();
}

Person* Household::adultsBegin() const
{
    // Computed from a position on each call, so it survives the residents' storage moving.
    return city()->residents.data() + first;
}

Person& Household::member(int k) const
{
    return adultsBegin()[k];
}

RandomTable& Household::randomTable() const
{
    return city()->randomTable();
}
