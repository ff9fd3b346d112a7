/*
 * Recycles the raw memory of one freed Machine through an atomic slot; constructors and
 * destructors still run, and a block freed while the slot is full is released.
 */
#include "machine/machine.hpp"

#include <atomic>
#include <new>

namespace machine {

namespace {
std::atomic<void*> g_spare{nullptr};
}  // namespace

void* Machine::operator new(std::size_t size) {
  if (size == sizeof(Machine)) {
    if (void* p = g_spare.exchange(nullptr)) return p;
  }
  return ::operator new(size);
}

void Machine::operator delete(void* p, std::size_t size) {
  void* none = nullptr;
  if (size == sizeof(Machine) && g_spare.compare_exchange_strong(none, p)) return;
  ::operator delete(p);
}

}  // namespace machine
