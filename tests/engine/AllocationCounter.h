#pragma once

namespace tavo::testing::allocationCounter {

// Counts the allocations and frees made on threads that turned counting on. Every other thread runs exactly as
// without it. In a sanitizer build the sanitizer's own allocator reports them through its hooks; otherwise the C
// allocator is interposed for the test binary (JUCE's buffers take memory with malloc, and operator new ends
// there too). See AllocationCounter.cpp.
void countOnThisThread(bool on);
void reset();
long allocations();
long frees();

} // namespace tavo::testing::allocationCounter
