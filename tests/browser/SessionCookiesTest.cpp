#include "platform/browser/SessionCookies.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using browser::CookieKey;
using browser::NetworkRestartWatch;
using browser::SessionCookieMemo;
using Cookies = std::vector<std::string>;

const CookieKey kSession{"session", "portal.test", "/"};
const CookieKey kLogin{"login", ".portal.test", "/"};

TEST(SessionCookieMemo, KeepsTheSessionCookiesAsTheStoreReportsThem)
{
    SessionCookieMemo memo;
    memo.Added(kSession, true, "session=s1; domain=portal.test; path=/");
    memo.Added(kLogin, false, "login=p1; expires=Fri, 01 Jan 2100 00:00:00 GMT");
    EXPECT_EQ(memo.Cookies(), Cookies{"session=s1; domain=portal.test; path=/"});

    // A replacement is a removal and then an addition.
    memo.Removed(kSession);
    memo.Added(kSession, true, "session=s2; domain=portal.test; path=/");
    EXPECT_EQ(memo.Cookies(), Cookies{"session=s2; domain=portal.test; path=/"});

    // The same name on another path or domain is another cookie.
    memo.Added({"session", "portal.test", "/game"}, true, "session=g; path=/game");
    memo.Added({"session", "other.test", "/"}, true, "session=o; domain=other.test");
    EXPECT_EQ(memo.Cookies().size(), 3u);

    // A session cookie that becomes persistent, and one that is deleted or expires, is gone.
    memo.Added(kSession, false, "session=s3; expires=Fri, 01 Jan 2100 00:00:00 GMT");
    memo.Removed({"session", "other.test", "/"});
    EXPECT_EQ(memo.Cookies(), Cookies{"session=g; path=/game"});
}

// The probe's additions and removals as a running layer and a new one report them.
TEST(NetworkRestartWatch, TheFirstProbeAddedWithoutARemovalShowsTheNewLayer)
{
    NetworkRestartWatch watch;
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(watch.NextProbe(), std::nullopt);

    const std::string first = watch.Start();
    EXPECT_TRUE(watch.Watching());
    EXPECT_FALSE(watch.ProbeAdded(first)) << "the first probe may be the first of its name";
    for (int i = 0; i < 3; ++i) {
        const auto next = watch.NextProbe();
        ASSERT_TRUE(next);
        watch.ProbeRemoved();
        EXPECT_FALSE(watch.ProbeAdded(*next)) << "it replaced the one before: the same layer";
    }
    const auto afterRestart = watch.NextProbe();
    ASSERT_TRUE(afterRestart);
    EXPECT_TRUE(watch.ProbeAdded(*afterRestart));
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(watch.NextProbe(), std::nullopt);

    // Once over, the deletion of the probe and anything after it tell nothing.
    watch.ProbeRemoved();
    EXPECT_FALSE(watch.ProbeAdded(*afterRestart));
}

TEST(NetworkRestartWatch, AFirstProbeLostWithTheOldLayerStillShowsTheNewOne)
{
    NetworkRestartWatch watch;
    watch.Start();
    const auto next = watch.NextProbe();
    ASSERT_TRUE(next);
    EXPECT_TRUE(watch.ProbeAdded(*next));
}

TEST(NetworkRestartWatch, AClearDuringAWatchStartsItAgainAndOldProbesTellNothing)
{
    NetworkRestartWatch watch;
    watch.Start();
    const auto old = watch.NextProbe();
    ASSERT_TRUE(old);
    const std::string first = watch.Start();
    EXPECT_NE(first, *old);
    EXPECT_FALSE(watch.ProbeAdded(*old));
    watch.ProbeRemoved();
    EXPECT_FALSE(watch.ProbeAdded(first));
    const auto next = watch.NextProbe();
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *old);
    EXPECT_TRUE(watch.ProbeAdded(*next));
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
