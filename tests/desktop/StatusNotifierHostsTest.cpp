#include "platform/desktop/StatusNotifierHosts.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct HostCase
{
    const char* name;
    std::string watcherProgram;
    bool activates;
};

void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostActivatesItemsTest : public testing::TestWithParam<HostCase>
{
};

TEST_P(HostActivatesItemsTest, TellsTheHostsThatPassOnNoClick)
{
    const auto& c = GetParam();
    EXPECT_EQ(desktop::HostActivatesItems(c.watcherProgram), c.activates);
}

const HostCase kHostCases[] = {
    {"PlasmasKded", "kded5\n", true},
    {"XfcesPanel", "xfce4-panel\n", true},
    {"MatesPanel", "mate-panel\n", true},
    {"GnomeShell", "gnome-shell\n", true},
    {"Enlightenment", "enlightenment\n", false},
    {"EnlightenmentReadWithoutTheLineBreak", "enlightenment", false},
    // Only the name itself: another program whose name begins or ends the same passes clicks on.
    {"ANameThatBeginsTheSame", "enlightenment_s\n", true},
    {"ANameThatEndsTheSame", "xenlightenment\n", true},
    // Nothing known of the watcher: the item is trusted, as Qt trusts it.
    {"NoWatcherProgramKnown", "", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostActivatesItemsTest, testing::ValuesIn(kHostCases), CaseName());

} // namespace
