#include "platform/browser/SessionCookies.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using browser::CookieKey;
using browser::NetworkRestartWatch;
using Report = NetworkRestartWatch::Report;
using browser::CookieMemo;
using Cookies = std::vector<std::string>;

const CookieKey kSession{"session", "portal.test", "/"};
const CookieKey kLogin{"login", ".portal.test", "/"};

TEST(CookieMemo, KeepsTheSessionAndLastingCookiesAsTheStoreReportsThem)
{
    CookieMemo memo;
    memo.Added(kSession, "session=s1; domain=portal.test; path=/");
    memo.Added(kLogin, "login=p1; expires=Fri, 01 Jan 2100 00:00:00 GMT");
    EXPECT_EQ(memo.Cookies(), (Cookies{"login=p1; expires=Fri, 01 Jan 2100 00:00:00 GMT",
                                       "session=s1; domain=portal.test; path=/"}));

    // A replacement is a removal and then an addition.
    memo.Removed(kSession);
    memo.Added(kSession, "session=s2; domain=portal.test; path=/");
    EXPECT_EQ(memo.Cookies().back(), "session=s2; domain=portal.test; path=/");

    // The same name on another path or domain is another cookie.
    memo.Added({"session", "portal.test", "/game"}, "session=g; path=/game");
    memo.Added({"session", "other.test", "/"}, "session=o; domain=other.test");
    EXPECT_EQ(memo.Cookies().size(), 4u);

    // A session cookie that becomes lasting is the lasting one now; one that is deleted or
    // expires is gone.
    memo.Added(kSession, "session=s3; expires=Fri, 01 Jan 2100 00:00:00 GMT");
    memo.Removed({"session", "other.test", "/"});
    memo.Removed(kLogin);
    EXPECT_EQ(memo.Cookies(), (Cookies{"session=s3; expires=Fri, 01 Jan 2100 00:00:00 GMT",
                                       "session=g; path=/game"}));
}

// The probe's additions and removals as a running layer and a new one report them.
TEST(NetworkRestartWatch, TheFirstProbeAddedWithoutARemovalShowsTheNewLayer)
{
    NetworkRestartWatch watch;
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(watch.NextProbe(), std::nullopt);

    const std::string first = watch.Start();
    EXPECT_TRUE(watch.Watching());
    EXPECT_EQ(watch.ProbeAdded(first), Report::Held) << "the clear may be asked for now";
    for (int i = 0; i < 3; ++i) {
        const auto next = watch.NextProbe();
        ASSERT_TRUE(next);
        watch.ProbeRemoved();
        EXPECT_EQ(watch.ProbeAdded(*next), Report::Nothing)
            << "it replaced the one before: the same layer";
    }
    const auto afterRestart = watch.NextProbe();
    ASSERT_TRUE(afterRestart);
    EXPECT_EQ(watch.ProbeAdded(*afterRestart), Report::NewLayer);
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(watch.NextProbe(), std::nullopt);

    // Once over, the deletion of the probe and anything after it tell nothing.
    watch.ProbeRemoved();
    EXPECT_EQ(watch.ProbeAdded(*afterRestart), Report::Nothing);
}

// The clear was asked for without the first probe's report: the layer that reports the first
// probe late is the old one, and a later probe it adds without a removal is the new one.
TEST(NetworkRestartWatch, AFirstProbeReportedLateOrNeverStillLetsTheNewLayerShow)
{
    NetworkRestartWatch never;
    never.Start();
    never.StopHolding();
    const auto next = never.NextProbe();
    ASSERT_TRUE(next);
    EXPECT_EQ(never.ProbeAdded(*next), Report::NewLayer);

    NetworkRestartWatch late;
    const std::string first = late.Start();
    late.StopHolding();
    EXPECT_EQ(late.ProbeAdded(first), Report::Nothing) << "the clear has been asked for already";
    const auto replacing = late.NextProbe();
    ASSERT_TRUE(replacing);
    late.ProbeRemoved();
    EXPECT_EQ(late.ProbeAdded(*replacing), Report::Nothing);
    const auto afterRestart = late.NextProbe();
    ASSERT_TRUE(afterRestart);
    EXPECT_EQ(late.ProbeAdded(*afterRestart), Report::NewLayer);
}

TEST(NetworkRestartWatch, AClearDuringAWatchStartsItAgainAndOldProbesTellNothing)
{
    NetworkRestartWatch watch;
    watch.Start();
    const auto old = watch.NextProbe();
    ASSERT_TRUE(old);
    const std::string first = watch.Start();
    EXPECT_NE(first, *old);
    EXPECT_EQ(watch.ProbeAdded(*old), Report::Nothing);
    watch.ProbeRemoved();
    EXPECT_EQ(watch.ProbeAdded(first), Report::Held);
    const auto next = watch.NextProbe();
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *old);
    EXPECT_EQ(watch.ProbeAdded(*next), Report::NewLayer);
}

TEST(NetworkRestartWatch, GivesUpAfterItsLastProbe)
{
    NetworkRestartWatch watch;
    watch.Start();
    for (unsigned i = 0; i < NetworkRestartWatch::kMaxProbes; ++i)
        ASSERT_TRUE(watch.NextProbe()) << i;
    EXPECT_EQ(watch.NextProbe(), std::nullopt);
    EXPECT_FALSE(watch.Watching());
}

} // namespace
