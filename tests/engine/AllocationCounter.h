#pragma once

namespace tavo::testing::allocationCounter {

// Counts the C allocator's allocations and frees made on threads that turned counting on (the allocator is
// interposed in RenderAllocationTest.cpp for this test binary).
void countOnThisThread(bool on);
void reset();
long allocations();
long frees();

} // namespace tavo::testing::allocationCounter
