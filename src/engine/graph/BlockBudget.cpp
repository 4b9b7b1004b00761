#include "engine/graph/BlockBudget.h"

#include <algorithm>
#include <ctime>

namespace tavo {

namespace {

thread_local BlockBudget* currentBudget = nullptr;

} // namespace

std::int64_t BlockBudget::nowNanos() noexcept
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

BlockBudget* BlockBudget::current() noexcept
{
    return currentBudget;
}

BlockBudget::Scope::Scope(BlockBudget& owner, std::int64_t start, std::int64_t periodNanos) noexcept
    : budget(owner), previous(currentBudget)
{
    budget.begin(start, periodNanos);
    currentBudget = &budget;
}

BlockBudget::Scope::~Scope()
{
    currentBudget = previous;
    budget.end(nowNanos());
}

void BlockBudget::begin(std::int64_t start, std::int64_t periodNanos) noexcept
{
    blockStart = start;
    waited = 0;
    const auto margin = static_cast<std::int64_t>(marginShare * static_cast<double>(periodNanos));
    const auto minimum = static_cast<std::int64_t>(minimumWaitShare * static_cast<double>(periodNanos));
    blockDeadline = start + std::max(minimum, periodNanos - margin - ownWork);
}

void BlockBudget::end(std::int64_t now) noexcept
{
    // Follows a slower block at once and forgets it by 1/8 a block, so one block the machine held up shortens the
    // hosts' deadlines for a few blocks only (forgetting by 1/32 lost more strip-blocks to late hosts).
    const auto own = std::max<std::int64_t>(0, now - blockStart - waited);
    ownWork = std::max(own, ownWork - ownWork / 8);
}

} // namespace tavo
