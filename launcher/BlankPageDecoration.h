#pragma once

// The decoration of the launcher's first blank page: a centred grey "loading……" on a very dark
// brown page without scroll bars, while the portal loads. Scripts for the page's own world, run
// in this order; UTF-8.
namespace launch {

inline constexpr const char* kBlankPageDecoration[] = {
    "document.write('<p align=\"center\"><font color=\"#cccccc\">loading……</font></p>')",
    "document.body.style.backgroundColor='#0e0905';",
    "document.body.scroll='no';",
};

} // namespace launch
