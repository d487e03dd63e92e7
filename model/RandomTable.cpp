#include "RandomTable.h"

RandomTable::RandomTable(int startState)
{
    constexpr int modulus = 2147483647;
    constexpr int multiplier = 16807;
    constexpr int quotient = 127773; // modulus / multiplier
    constexpr int remainder = 2836;  // modulus % multiplier

    cursor = 1;
    int x = startState;
    for (int i = 1; i <= Size; ++i) {
        // Schrage's step: 16807 * x mod (2^31 - 1) without overflowing 32 bits.
        // lo keeps the sign of x, so negative start states stay valid.
        const int hi = x / quotient;
        const int lo = x - hi * quotient;
        const int t = multiplier * lo - remainder * hi;
        x = t > 0 ? t : t + modulus;
        entries[i] = static_cast<float>(static_cast<double>(x) / modulus);
    }
    generatorState = x;
}
