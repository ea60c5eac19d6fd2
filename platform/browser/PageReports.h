#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

// What the documents of a page say about themselves. Every document of the page and of each of
// its frames runs the report script in a script world of its own, which the page's scripts
// cannot reach. The script writes its reports to the console, each marked with a token that
// only it knows, so a page that writes look-alike lines there cannot forge a report.
struct PageReport
{
    enum class Kind
    {
        Navigated,       // the document has replaced the one before it in its frame
        DocumentComplete // the document and everything it loads have finished loading
    };

    Kind kind = Kind::Navigated;
    bool mainFrame = false;
    std::string address; // the document's location.href, UTF-8, exactly as the engine holds it
    // Who brought the document: the address of the document that navigated its frame, as the
    // engine sends it as referrer (often only its origin; empty when none was sent).
    std::string referrer;
    // The origins of the documents its frame stands in, innermost first; none for a main frame.
    std::vector<std::string> ancestorOrigins;
    std::string title; // the document's title; given only when a main frame's document completes
};

// A fresh random token, 32 hexadecimal digits.
std::string NewReportToken();

// The report script, marked with the token; to run at document creation in every frame. Run
// again in a document, it reports nothing more.
std::string ReportScript(std::string_view token);

// The report in a console message, or nothing when the message is not a report with this token.
std::optional<PageReport> ParsePageReport(std::string_view message, std::string_view token);

// A JavaScript string literal (double-quoted) that evaluates to the given UTF-8 text.
std::string ScriptStringLiteral(std::string_view text);

} // namespace browser
