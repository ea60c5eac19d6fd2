/*
 * Checks the gate that decides when an address may go to the engine. Navigate returns the address
 * to load now, or nothing if it is empty or must wait. A blank page makes the gate pending until
 * MainFrameSettled, which hands back the address that waited, if there is one.
 */
#include "platform/browser/NavigationGate.h"

#include <gtest/gtest.h>

namespace {

using browser::NavigationGate;

constexpr const char* kBlank = "about:blank";
constexpr const char* kPortal = "http://h/portal";
constexpr const char* kGame = "http://h/game";

TEST(NavigationGate, AnEmptyAddressStartsNothing)
{
    NavigationGate gate;
    EXPECT_EQ(gate.Navigate(""), std::nullopt);
    EXPECT_FALSE(gate.Pending());
}

TEST(NavigationGate, AnOrdinaryAddressStartsAtOnceAndCanBeStopped)
{
    NavigationGate gate;
    EXPECT_EQ(gate.Navigate(kPortal), kPortal);
    EXPECT_FALSE(gate.Pending());
    EXPECT_EQ(gate.Navigate(kGame), kGame);
    // True tells the caller that the engine may be stopped; an ordinary load never makes the gate
    // pending.
    EXPECT_TRUE(gate.Stop());
    EXPECT_TRUE(gate.RefreshAllowed());
    EXPECT_EQ(gate.MainFrameSettled(), std::nullopt);
}

TEST(NavigationGate, ANavigationAfterABlankPageWaitsForItAndTheLatestWins)
{
    NavigationGate gate;
    EXPECT_EQ(gate.Navigate(kBlank), kBlank);
    EXPECT_TRUE(gate.Pending());
    EXPECT_EQ(gate.Navigate(kPortal), std::nullopt);
    EXPECT_EQ(gate.Navigate(kGame), std::nullopt);
    EXPECT_EQ(gate.Navigate(""), std::nullopt) << "an empty address replaces nothing";
    EXPECT_EQ(gate.MainFrameSettled(), kGame);
    EXPECT_FALSE(gate.Pending());
    // The waiting address is handed out once, so a second settling must not start it again.
    EXPECT_EQ(gate.MainFrameSettled(), std::nullopt);
}

TEST(NavigationGate, StopDropsTheWaitingNavigationButLetsTheBlankPageArrive)
{
    NavigationGate gate;
    gate.Navigate(kBlank);
    gate.Navigate(kGame);
    EXPECT_FALSE(gate.Stop()) << "the engine would cancel the blank page";
    EXPECT_TRUE(gate.Pending());
    // The gate is still pending after Stop, but kGame has been forgotten, so the blank page's
    // arrival starts nothing.
    EXPECT_EQ(gate.MainFrameSettled(), std::nullopt);
    EXPECT_TRUE(gate.Stop());
}

TEST(NavigationGate, NoRefreshWhileABlankPageIsOnItsWay)
{
    NavigationGate gate;
    gate.Navigate(kBlank);
    EXPECT_FALSE(gate.RefreshAllowed());
    gate.MainFrameSettled();
    EXPECT_TRUE(gate.RefreshAllowed());
}

TEST(NavigationGate, ABlankPageThatWaitedIsOnItsWayWhenStarted)
{
    NavigationGate gate;
    gate.Navigate(kBlank);
    gate.Navigate(kBlank);
    const auto held = gate.MainFrameSettled();
    ASSERT_EQ(held, kBlank);
    // The caller passes the held address through Navigate again, and that is what makes the gate
    // pending for the second blank page. The ASSERT above guards the dereference.
    EXPECT_EQ(gate.Navigate(*held), kBlank);
    EXPECT_TRUE(gate.Pending());
}

} // namespace
