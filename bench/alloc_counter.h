// Heap allocation counting for the benchmarks. alloc_counter.cpp replaces every form of the
// global operator new and delete in the program it is linked into; allocations are counted
// only between Start and Stop, so that set-up and the benchmark library's own work stay out.
#pragma once

#include <cstdint>

namespace Bench {

// Begins a count from zero. Allocations on any thread are counted until the Stop.
void StartCountingAllocations();
// Ends the count and returns the number of allocations since the Start.
std::int64_t StopCountingAllocations();

}  // namespace Bench
