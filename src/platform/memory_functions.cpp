// memcpy, memmove, memset and memcmp for setup.exe, which links no C runtime:
// the compiler emits calls to these four for copies and fills of its own
// (structure copies, zeroed buffers) even where the code names none of them.
// Compiled into setup.exe only, without builtins, so that these loops are not
// turned back into calls to themselves; the host build keeps the C library's.
#include <stddef.h>
#include <stdint.h>

// The compiler calls them with the C calling convention, whatever the
// default convention of the project's own functions is.
#if defined(__i386__)
#define COMPILER_CALL __attribute__((cdecl))
#else
#define COMPILER_CALL
#endif

extern "C" {

void* COMPILER_CALL memcpy(void* dest, const void* source, size_t count)
{
    unsigned char* to = static_cast<unsigned char*>(dest);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    while (count-- > 0)
        *to++ = *from++;
    return dest;
}

// Overlapping ranges: copied from the end when dest starts inside source.
void* COMPILER_CALL memmove(void* dest, const void* source, size_t count)
{
    unsigned char* to = static_cast<unsigned char*>(dest);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    // Unsigned distance: below count only when dest starts inside source.
    if ((uintptr_t)to - (uintptr_t)from >= count) {
        while (count-- > 0)
            *to++ = *from++;
    } else {
        while (count-- > 0)
            to[count] = from[count];
    }
    return dest;
}

void* COMPILER_CALL memset(void* dest, int value, size_t count)
{
    unsigned char* to = static_cast<unsigned char*>(dest);
    while (count-- > 0)
        *to++ = static_cast<unsigned char>(value);
    return dest;
}

int COMPILER_CALL memcmp(const void* left, const void* right, size_t count)
{
    const unsigned char* a = static_cast<const unsigned char*>(left);
    const unsigned char* b = static_cast<const unsigned char*>(right);
    for (size_t at = 0; at < count; ++at)
        if (a[at] != b[at])
            return a[at] < b[at] ? -1 : 1;
    return 0;
}

}  // extern "C"
