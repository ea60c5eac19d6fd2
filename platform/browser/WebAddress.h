#pragma once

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

// One debug-output line that names a refused address: the prefix, then the address with its
// control characters escaped as %XX, so that the line stays one line.
std::u16string RefusalLine(std::u16string_view prefix, std::u16string_view address);

} // namespace browser
