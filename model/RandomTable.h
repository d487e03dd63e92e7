#pragma once

#include <array>

// The run's only source of randomness: 10000 uniform numbers drawn once from
// the seed by the Park-Miller minimal standard generator, then handed out in a
// cycle. Every random decision of a run takes the next entry, so the order in
// which the model draws is part of its definition.
class RandomTable {
public:
    static constexpr int Size = 10000;

    explicit RandomTable(int startState);

    // a + (b - a) * e for the next entry e, with b - a formed as a 32-bit int.
    long double uniform(int a, int b)
    {
        advance();
        const int span = static_cast<int>(static_cast<unsigned>(b) - static_cast<unsigned>(a));
        return a + static_cast<long double>(span) * entries[cursor];
    }

    // uniform(0, 1): the next entry itself.
    float next()
    {
        advance();
        return entries[cursor];
    }

    // trunc(uniform(0, n)). For 0 <= n < 2^29 the product of n and a float entry
    // needs at most 53 bits, so double arithmetic is exact and gives the same
    // whole number as extended precision, at a fraction of the cost.
    int truncated(int n)
    {
        advance();
        return truncatedAt(cursor, n);
    }
    // The same for entry `at`, without drawing: a caller can see where the
    // coming draws will fall.
    int truncatedAt(int at, int n) const
    {
        if (n >= 0 && n < (1 << 29))
            return static_cast<int>(n * static_cast<double>(entries[at]));
        return static_cast<int>(static_cast<long double>(n) * entries[at]);
    }

    // Entries 2 .. 9999, then 1: a cycle of 9999. Entry 10000 is never drawn.
    static int after(int at) { return at <= Size - 2 ? at + 1 : 1; }
    // Where the table stands `k` draws after `at` (k below the cycle's length).
    static int ahead(int at, int k)
    {
        const int to = at + k;
        return to <= Size - 1 ? to : to - (Size - 1);
    }
    void advance() { cursor = after(cursor); }

    int cursor = 1;
    int generatorState = 0;
    std::array<float, Size + 1> entries{};
};
