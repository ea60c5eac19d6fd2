/*
 * Builds the portal's redirect addresses and judges the addresses the browser reports.
 * ClassifyNavigatedAddress only reads text, so its LaunchGame verdict must still pass
 * GameAddressAllowed and StartAllowed before the game opens, as TForm1 does. JumpAllowed judges an
 * address before navigation instead. The only changing state is the process-wide generator, which
 * SeedVer restarts and DrawVer advances.
 */
#include "LaunchRules.h"

#include <ctime>

namespace launch {

const Hosts& BuiltInHosts()
{
    static const Hosts hosts{KORVALIN_RESOURCE_HOST, KORVALIN_GAME_SITE_HOST};
    return hosts;
}

std::u16string BuildRedirectAddress(std::int32_t jumpId, int type, int ver, const Hosts& hosts)
{
    std::string address = "http://" + hosts.resource + "/publish/hot_update/url_redirect/jump" +
                          std::to_string(jumpId) + ".html?type=" + std::to_string(type) +
                          "&ver=" + std::to_string(ver);
    // Every character is ASCII: the host is a build setting and the rest is built here.
    return std::u16string(address.begin(), address.end());
}

int VerGenerator::Draw()
{
    // The classic linear congruential generator of the C runtime the program first shipped
    // with; its upper bits give the 15-bit range.
    m_state = m_state * 0x015A4E35u + 1u;
    // Bits 16 to 30 are taken: from the default state 1 the new state is 0x015A4E36, which gives
    // 0x015A, or 346.
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
}

namespace {
VerGenerator& ProcessGenerator()
{
    static VerGenerator generator;
    return generator;
}
} // namespace

void SeedVer()
{
    ProcessGenerator().Seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

int DrawVer()
{
    return ProcessGenerator().Draw();
}

Verdict ClassifyNavigatedAddress(std::string_view address, bool firstBlankLoad, const Hosts& hosts)
{
    if (firstBlankLoad && address == kBlankPage)
        return {VerdictKind::DecorateBlankPage, {}};

    if (address.find(kLaunchMatchText) != std::string_view::npos) {
        // The cut is counted from the start of the address, wherever the match stands; an address
        // of 18 units or fewer yields an empty game address.
        auto rest = address.size() > kLaunchPrefix.size() ? address.substr(kLaunchPrefix.size())
                                                          : std::string_view{};
        return {VerdictKind::LaunchGame, std::string(rest)};
    }

    const std::string markerA = "ttp://" + hosts.gameSite + "/playgame_";
    const std::string markerB = "ttp://" + hosts.resource + "/publish/index";
    if (address.find(markerA) != std::string_view::npos ||
        address.find(markerB) != std::string_view::npos)
        return {VerdictKind::LaunchGame, std::string(address)};

    return {};
}

bool GameAddressAllowed(std::string_view gameAddress, const browser::TrustedHosts& trusted)
{
    return trusted.Trusts(gameAddress);
}

bool StartAllowed(std::string_view address, const browser::DocumentSource& source,
                  const browser::TrustedHosts& trusted)
{
    // An empty list passes this loop, and a single untrusted ancestor refuses the start whatever
    // the address or referrer.
    for (const auto& origin : source.ancestorOrigins) {
        if (!trusted.Trusts(origin))
            return false;
    }
    if (browser::IsLaunchDocument(address))
        return source.startedByProgram || trusted.Trusts(source.referrer);
    return trusted.Trusts(address);
}

bool JumpAllowed(std::string_view address, const browser::TrustedHosts& trusted)
{
    // Here the prefix must stand at the very start, and only what follows it is judged as the game
    // address.
    if (address.starts_with(kLaunchPrefix))
        return GameAddressAllowed(address.substr(kLaunchPrefix.size()), trusted);
    return trusted.Trusts(address);
}

} // namespace launch
