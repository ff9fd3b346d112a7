#pragma once

namespace host {

// Unicorn 2.0 makes every guest store to RAM collect the pages it touches into
// a tree on the heap (four allocations a store) before it looks for translated
// code on them, although its page locks, which the collection is for, do
// nothing: about 40% of an emulated call, and half of one under
// AddressSanitizer, whose allocator is slower. This process then replaces the
// collection with none, for Unicorn 2.0 only; any other version keeps its own.
// The emulated backend calls it once it has opened Unicorn.
void skip_unicorn_page_collections();

}  // namespace host
