#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// A list that grows in fixed chunks and keeps them when cleared. A store that
// is filled and emptied every day (the contacts gathered by a city's infected
// people) needs as much memory as its busiest day; a vector would need up to
// twice that while it moves its elements to a larger block, and the peak of a
// run of millions of people is set by exactly such a move.
//
// Stores that fill and empty at different times can share their chunks
// through a pool: an emptied store hands its chunks back, and the pool then
// keeps what the stores need together at their busiest, not the sum of what
// each needed at its own busiest.
template <class T, int ChunkBits = 16> class ChunkedStore {
public:
    static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;

    class Pool {
    public:
        std::unique_ptr<T[]> take()
        {
            if (m_free.empty())
                return std::make_unique<T[]>(ChunkSize);
            std::unique_ptr<T[]> chunk = std::move(m_free.back());
            m_free.pop_back();
            return chunk;
        }
        void give(std::vector<std::unique_ptr<T[]>>& chunks)
        {
            for (std::unique_ptr<T[]>& chunk : chunks)
                m_free.push_back(std::move(chunk));
            chunks.clear();
        }

    private:
        std::vector<std::unique_ptr<T[]>> m_free;
    };

    // Chunks are taken from `pool` and handed back to it when the store is
    // cleared; the pool must outlive the store's use.
    void setPool(Pool* pool) { m_pool = pool; }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear()
    {
        m_size = 0;
        m_next = m_end = nullptr;
        if (m_pool)
            m_pool->give(m_chunks);
    }

    // Inlined: some stores take a push for every person of a city a day.
    __attribute__((always_inline)) void push_back(const T& value)
    {
        if (m_next == m_end)
            nextChunk();
        *m_next++ = value;
        ++m_size;
    }

    T& operator[](std::size_t i) { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    const T& operator[](std::size_t i) const
    {
        return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)];
    }

    // Calls f(element, elementsLeftInTheChunk) for `count` elements from
    // `first` on, in order; the second argument lets a caller look ahead
    // within the chunk it is in.
    template <class F> void forRange(std::size_t first, std::size_t count, F&& f) const
    {
        while (count > 0) {
            const std::size_t offset = first & (ChunkSize - 1);
            const std::size_t n = std::min(count, ChunkSize - offset);
            const T* p = m_chunks[first >> ChunkBits].get() + offset;
            for (std::size_t i = 0; i < n; ++i)
                f(p + i, n - i);
            first += n;
            count -= n;
        }
    }

private:
    __attribute__((noinline)) void nextChunk()
    {
        const std::size_t chunk = m_size >> ChunkBits;
        if (chunk == m_chunks.size())
            m_chunks.push_back(m_pool ? m_pool->take() : std::make_unique<T[]>(ChunkSize));
        m_next = m_chunks[chunk].get();
        m_end = m_next + ChunkSize;
    }

    std::vector<std::unique_ptr<T[]>> m_chunks;
    Pool* m_pool = nullptr;
    std::size_t m_size = 0;
    T* m_next = nullptr; // in the last chunk in use
    T* m_end = nullptr;
};
