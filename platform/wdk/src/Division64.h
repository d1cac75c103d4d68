// 64-bit division by shifts and subtractions, for 32-bit x86, where the compiler
// calls helpers for it. Plain C++ so that the host tests check it against the
// processor's own division.
#pragma once

namespace krv5rt {

struct UNSIGNED_DIVISION {
    unsigned long long quotient;
    unsigned long long remainder;
};

struct SIGNED_DIVISION {
    long long quotient;
    long long remainder;
};

// divisor 0: the division trap, as the processor's own division gives.
inline UNSIGNED_DIVISION DivideUnsigned(unsigned long long dividend, unsigned long long divisor)
{
    if (divisor == 0) {
        __builtin_trap();
    }
    if (divisor > dividend) {
        return {0, dividend};
    }
    // Align the divisor's top bit with the dividend's, then one quotient bit per step.
    const int shift = __builtin_clzll(divisor) - __builtin_clzll(dividend);
    unsigned long long shifted = divisor << shift;
    unsigned long long quotient = 0;
    unsigned long long remainder = dividend;
    for (int bit = shift; bit >= 0; --bit, shifted >>= 1) {
        quotient <<= 1;
        if (remainder >= shifted) {
            remainder -= shifted;
            quotient |= 1;
        }
    }
    return {quotient, remainder};
}

// Truncating toward zero; the remainder takes the dividend's sign, as in C++.
inline SIGNED_DIVISION DivideSigned(long long dividend, long long divisor)
{
    const bool negativeDividend = dividend < 0;
    const bool negativeQuotient = negativeDividend != (divisor < 0);
    // Magnitudes in unsigned arithmetic, so that the most negative value has one.
    const unsigned long long a = negativeDividend ? 0ULL - static_cast<unsigned long long>(dividend)
                                                  : static_cast<unsigned long long>(dividend);
    const unsigned long long b = divisor < 0 ? 0ULL - static_cast<unsigned long long>(divisor)
                                             : static_cast<unsigned long long>(divisor);
    const UNSIGNED_DIVISION magnitude = DivideUnsigned(a, b);
    const unsigned long long q = negativeQuotient ? 0ULL - magnitude.quotient : magnitude.quotient;
    const unsigned long long r = negativeDividend ? 0ULL - magnitude.remainder : magnitude.remainder;
    return {static_cast<long long>(q), static_cast<long long>(r)};
}

} // namespace krv5rt
