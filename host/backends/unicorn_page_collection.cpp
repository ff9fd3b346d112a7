#include "host/backends/unicorn_page_collection.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>

#include <unicorn/unicorn.h>

// The two functions below take the place of Unicorn's own of the same names:
// Unicorn calls them through its procedure linkage table, so the executable's
// definitions come first. Unicorn passes the collection only back to the
// unlock, so none (a null pointer) serves as well. With any other Unicorn
// version, or before skip_unicorn_page_collections, they call Unicorn's own.

namespace {

using LockFunction = void* (*)(void* uc, uint64_t start, uint64_t end);
using UnlockFunction = void (*)(void* set);

std::atomic<bool> skipping{false};

bool unicorn_is_2_0() {
  unsigned major = 0, minor = 0;
  uc_version(&major, &minor);
  return major == 2 && minor == 0;
}

}  // namespace

extern "C" {

void* page_collection_lock_x86_64(void* uc, uint64_t start, uint64_t end) {
  if (skipping.load(std::memory_order_relaxed)) return nullptr;
  static const auto own = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "page_collection_lock_x86_64"));
  return own(uc, start, end);
}

void page_collection_unlock_x86_64(void* set) {
  if (set == nullptr) return;
  static const auto own = reinterpret_cast<UnlockFunction>(dlsym(RTLD_NEXT, "page_collection_unlock_x86_64"));
  own(set);
}

}  // extern "C"

namespace host {

void skip_unicorn_page_collections() {
  static const bool applies = unicorn_is_2_0();
  if (applies) skipping.store(true, std::memory_order_relaxed);
}

}  // namespace host
