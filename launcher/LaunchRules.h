#pragma once

#include "platform/browser/NavigationPolicy.h"
#include "platform/browser/TrustedHosts.h"

#include <cstdint>
#include <string>
#include <string_view>

// The portal's addresses and the rules that turn an address the launcher's browser arrived at
// into what the launcher does next. Plain text logic: no window, no browser, no network.
namespace launch {

// What the portal navigates to when it wants the game: this prefix, then the game address.
inline constexpr std::string_view kLaunchPrefix = "client://loadgame|";
// The prefix without its first character: an address carrying it anywhere starts the game.
inline constexpr std::string_view kLaunchMatchText = "lient://loadgame|";
inline constexpr std::string_view kBlankPage = "about:blank";

// The two hosts fixed when the program is built.
struct Hosts
{
    std::string resource; // redirect pages and game pages under /publish/index
    std::string gameSite; // game pages under /playgame_
};
const Hosts& BuiltInHosts();

// "http://<resource host>/publish/hot_update/url_redirect/jump<jumpId>.html?type=<type>&ver=<ver>"
std::u16string BuildRedirectAddress(std::int32_t jumpId, int type, int ver,
                                    const Hosts& hosts = BuiltInHosts());

// The cache-busting numbers: one process-wide generator, 0 to 32767, seeded with the time in
// whole seconds. Before the first seed it runs from its fixed default state.
class VerGenerator
{
public:
    void Seed(std::uint32_t seconds) { m_state = seconds; }
    int Draw();

private:
    std::uint32_t m_state = 1;
};
void SeedVer();
int DrawVer();

enum class VerdictKind
{
    DecorateBlankPage,
    LaunchGame,
    NoAction,
};

struct Verdict
{
    VerdictKind kind = VerdictKind::NoAction;
    std::string gameAddress; // 8-bit legacy text; set for LaunchGame only

    bool operator==(const Verdict&) const = default;
};

// Judges an arrived-at address (8-bit legacy text). The first rule that applies wins: the first
// blank page is decorated; the launch match text anywhere starts the game with the address minus
// its first 18 code units; a game-page marker anywhere starts the game with the whole address.
Verdict ClassifyNavigatedAddress(std::string_view address, bool firstBlankLoad,
                                 const Hosts& hosts = BuiltInHosts());

// Whether a game address may start the game: only a web page (http or https) on a trusted host
// is loaded in the game window; any other address is no game start.
bool GameAddressAllowed(std::string_view gameAddress,
                        const browser::TrustedHosts& trusted = browser::ProcessTrustedHosts());

// Whether the document that arrived at the address may start the game: it stands in no frame of
// an untrusted page (every ancestor origin is trusted), and a launch document was brought by a
// document on a trusted host (its referrer) or by the program itself. An ad frame of another
// origin inside the portal thus starts no game, whatever it navigates to.
bool StartAllowed(std::string_view address, const browser::DocumentSource& source,
                  const browser::TrustedHosts& trusted = browser::ProcessTrustedHosts());

// Whether "jumpto" may send the launcher's browser to the address: a web page on a trusted host,
// or the launch prefix followed by a game address that may start the game. The arrival is then
// judged as any other.
bool JumpAllowed(std::string_view address,
                 const browser::TrustedHosts& trusted = browser::ProcessTrustedHosts());

} // namespace launch
