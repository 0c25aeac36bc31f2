/*
 * Exercises a notification center of its own in each test. Observers register a handler under an
 * identity and a name, and a post calls the handlers of that name in the order they were added.
 * The second test changes the registrations from inside a handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apple/NotificationCenter.h"

TEST(NotificationCenter, ObserversHearTheirNamesInOrderUntilRemoved)
{
    NotificationCenter center;
    std::vector<std::string> heard;
    // Only the addresses count: they tell the observers apart, and &a also serves as the object of
    // a post.
    int a = 0, b = 0;
    center.AddObserver(&a, "tick", [&](const Notification& n) { heard.push_back("a " + n.name + " " + n.userInfo.AsString()); });
    center.AddObserver(&b, "tick", [&](const Notification&) { heard.push_back("b tick"); });
    center.AddObserver(&b, "tock", [&](const Notification& n) { heard.push_back(n.object == &a ? "b tock from a" : "b tock"); });
    center.Post("tick", nullptr, PropertyList::String("1"));
    center.Post("tock", &a);
    center.Post("nobody");
    EXPECT_EQ(heard, (std::vector<std::string>{"a tick 1", "b tick", "b tock from a"}));
    // Removal with a name leaves b's other registration, so "tock" is still heard below.
    center.RemoveObserver(&b, "tick");
    EXPECT_FALSE(center.IsObserving(&b, "tick"));
    EXPECT_TRUE(center.IsObserving(&b, "tock"));
    center.RemoveObserver(&a);
    heard.clear();
    center.Post("tick");
    center.Post("tock");
    EXPECT_EQ(heard, std::vector<std::string>{"b tock"});
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    std::vector<std::string> heard;
    int first = 0, second = 0;
    center.AddObserver(&first, "go", [&](const Notification&) {
        heard.push_back("first");
        center.RemoveObserver(&second);
        // An observer added during a post is not called by that same post, so "added" must not
        // appear.
        center.AddObserver(&first, "go", [&](const Notification&) { heard.push_back("added"); });
    });
    center.AddObserver(&second, "go", [&](const Notification&) { heard.push_back("second"); });
    center.Post("go");
    EXPECT_EQ(heard, std::vector<std::string>{"first"});
}
