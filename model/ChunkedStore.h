#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A list that grows in fixed chunks and keeps them when cleared. A store that
// is filled and emptied every day (the contacts gathered by a city's infected
// people) needs as much memory as its busiest day; a vector would need up to
// twice that while it moves its elements to a larger block, and the peak of a
// run of millions of people is set by exactly such a move.
template <class T, int ChunkBits = 16>
class ChunkedStore {
public:
    static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }

    void push_back(const T& value)
    {
        const std::size_t chunk = m_size >> ChunkBits;
        if (chunk == m_chunks.size())
            m_chunks.push_back(std::make_unique<T[]>(ChunkSize));
        m_chunks[chunk][m_size & (ChunkSize - 1)] = value;
        ++m_size;
    }

    T& operator[](std::size_t i) { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};
