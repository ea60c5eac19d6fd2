#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// Which addresses the shell's browsers may be sent to. Plain text logic: no browser, no window.
// The windows load web pages only (and the blank page of their own); every other scheme (script
// addresses, local files, data and blob documents, the engine's own pages) would run or show
// something in the page's place that no web site chose.
namespace browser {

// The debug-output prefixes of the two refusals.
inline constexpr std::u16string_view kNavigationRefused = u"Navigation refused：";
inline constexpr std::u16string_view kGameStartRefused = u"Game start refused：";

// The scheme the engine reads in an address, in lower case; empty when the address names none.
// As the URL standard has it: leading and trailing C0 controls and spaces are dropped, tabs and
// line breaks are dropped wherever they stand, and the scheme is an ASCII letter followed by
// ASCII letters, digits, '+', '-' or '.', up to the first ':'. The address may be UTF-8 or the
// legacy 8-bit code page: no byte above 0x7F belongs to a scheme.
std::string SchemeOf(std::string_view address);

// Whether the address is a web page: its scheme is http or https.
bool IsWebAddress(std::string_view address);

// The longest address a refusal line names, in UTF-16 code units.
inline constexpr std::size_t kLongestLoggedAddress = 200;

// One debug-output line that names a refused address: the prefix, then the address without its
// user-info ("user:password@" after "//"), its query and its fragment, cut to
// kLongestLoggedAddress code units (the last one "…" where it was cut), with its control
// characters escaped as %XX, so that the line stays one short line and copies no secret.
std::u16string RefusalLine(std::u16string_view prefix, std::u16string_view address);

// Writes refusal lines, the same line at most once a second: repeats within the second after a
// line are counted, and the count follows in a line of its own once that second has passed (at
// the next refusal, or at Flush).
class RefusalLog
{
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(std::u16string_view)>;

    explicit RefusalLog(Sink sink) : m_sink(std::move(sink)) {}

    void Refused(std::u16string_view prefix, std::u16string_view address, Clock::time_point now);
    // Writes the count of the repeats once their second has passed; returns whether repeats
    // are still counted, to flush again later.
    bool Flush(Clock::time_point now);

    static constexpr Clock::duration kWindow = std::chrono::seconds(1);

private:
    void WriteRepeats();

    Sink m_sink;
    std::u16string m_last;
    Clock::time_point m_lastAt{};
    unsigned m_repeats = 0;
};

} // namespace browser
