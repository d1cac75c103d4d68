// What the compiler expects from a C and C++ runtime, for an image that has none:
// the memory primitives it calls for copies, fills and comparisons, the
// pure-virtual trap and, on 32-bit x86, the 64-bit division helpers. (new and
// delete are stdunk.h's pool forms; sized deallocation is off, so that its plain
// delete is the only one.)
#include "KernelPrelude.h"

#include "Division64.h"

// Built without the loop-to-call pattern recognition (see CMakeLists.txt): these
// loops would otherwise compile into calls to themselves.
extern "C" {

void* memcpy(void* destination, const void* source, size_t length)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    while (length--) {
        *to++ = *from++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, size_t length)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to <= from || to >= from + length) {
        return memcpy(destination, source, length);
    }
    while (length--) {
        to[length] = from[length];
    }
    return destination;
}

void* memset(void* destination, int value, size_t length)
{
    auto* to = static_cast<unsigned char*>(destination);
    while (length--) {
        *to++ = static_cast<unsigned char>(value);
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t length)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    for (; length; --length, ++pa, ++pb) {
        if (*pa != *pb) {
            return *pa < *pb ? -1 : 1;
        }
    }
    return 0;
}

// A call through an unfilled slot of an abstract class: a driver bug, stopped at
// once (the trap becomes a bug check).
void __cxa_pure_virtual()
{
    __builtin_trap();
}

#if defined(__i386__)
unsigned long long __udivdi3(unsigned long long dividend, unsigned long long divisor)
{
    return krv5rt::DivideUnsigned(dividend, divisor).quotient;
}

unsigned long long __umoddi3(unsigned long long dividend, unsigned long long divisor)
{
    return krv5rt::DivideUnsigned(dividend, divisor).remainder;
}

long long __divdi3(long long dividend, long long divisor)
{
    return krv5rt::DivideSigned(dividend, divisor).quotient;
}

long long __moddi3(long long dividend, long long divisor)
{
    return krv5rt::DivideSigned(dividend, divisor).remainder;
}
#endif

} // extern "C"
