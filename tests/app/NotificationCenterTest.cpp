/*
 * Checks that posting a name runs the observers added under it in the order they were added and
 * hands them the posted object, and that an observer lasts only as long as the subscription
 * addObserver returned for it.
 */
#include "app/NotificationCenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavo {
namespace {

TEST(NotificationCenter, PostsRunTheObserversOfTheirNameInOrderWithTheObject)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    auto first = center.addObserver("tavo.a", [&](const Notification& n) {
        // The pointer form of any_cast gives null when the object is not a path, where the
        // reference form would throw.
        const auto* file = std::any_cast<std::filesystem::path>(&n.object);
        calls.push_back("first " + n.name + (file ? " " + file->string() : ""));
    });
    auto second = center.addObserver("tavo.a", [&](const Notification& n) { calls.push_back("second " + n.name); });
    auto other = center.addObserver("tavo.b", [&](const Notification&) { calls.push_back("other"); });

    center.post("tavo.a", std::filesystem::path("/sets/one.tavo"));
    center.post("tavo.none"); // nobody listens: nothing happens
    EXPECT_EQ(calls, (std::vector<std::string> { "first tavo.a /sets/one.tavo", "second tavo.a" }));
    EXPECT_EQ(center.observerCount("tavo.a"), 2u);
    EXPECT_EQ(center.observerCount("tavo.none"), 0u);
}

TEST(NotificationCenter, AnObserverGoesWithItsSubscriptionEvenFromInsideAPost)
{
    NotificationCenter center;
    int firstCalls = 0, secondCalls = 0;
    Subscription second;
    auto first = center.addObserver("tavo.x", [&](const Notification&) {
        ++firstCalls;
        // The first observer runs before the second, so this drops one whose turn in the same post
        // is still to come; secondCalls staying 0 shows it is skipped at once, not merely from the
        // next post on.
        second.reset(); // the view being closed by the command it handles
    });
    second = center.addObserver("tavo.x", [&](const Notification&) { ++secondCalls; });

    center.post("tavo.x");
    center.post("tavo.x");
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
    first.reset();
    EXPECT_EQ(center.observerCount("tavo.x"), 0u);
    center.post("tavo.x");
    EXPECT_EQ(firstCalls, 2);
}

} // namespace
} // namespace tavo
