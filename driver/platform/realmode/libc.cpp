// The memory functions the compiler may call even in freestanding code. The
// driver's memory is one segment with DS = ES, so the string instructions work
// on the 16-bit offsets the pointers hold.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  if (reinterpret_cast<uintptr_t>(dst) <= reinterpret_cast<uintptr_t>(src) || n == 0) {
    return memcpy(dst, src, n);
  }
  // Overlapping with the destination above the source: copy from the top down.
  void* d = static_cast<char*>(dst) + n - 1;
  const void* s = static_cast<const char*>(src) + n - 1;
  asm volatile(
      "std\n\t"
      "rep movsb\n\t"
      "cld"
      : "+D"(d), "+S"(s), "+c"(n)
      :
      : "memory");
  return dst;
}

void* memset(void* dst, int value, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (; n != 0; --n, ++p, ++q) {
    if (*p != *q) return *p < *q ? -1 : 1;
  }
  return 0;
}

}  // extern "C"
