#include "PageReports.h"

#include <array>
#include <cstdio>
#include <random>

namespace browser {
namespace {

constexpr char kSeparator = '\n';
constexpr std::string_view kNavigated = "navigated";
constexpr std::string_view kComplete = "complete";
constexpr std::string_view kMainFrame = "main";
constexpr std::string_view kSubframe = "frame";

// Splits off the text before the next separator; false when there is no separator left.
bool TakeField(std::string_view& rest, std::string_view& field)
{
    const auto end = rest.find(kSeparator);
    if (end == std::string_view::npos)
        return false;
    field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}

} // namespace

std::string NewReportToken()
{
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        std::array<char, 9> digits{};
        std::snprintf(digits.data(), digits.size(), "%08x", static_cast<unsigned>(source()));
        token += digits.data();
    }
    return token;
}

std::string ReportScript(std::string_view token)
{
    // Fields: token, kind, frame, address, referrer, ancestor origins (separated by spaces),
    // title; the title runs to the end of the message. Addresses and origins never hold a line
    // break or a space, and document.title collapses white space, so the separators cannot occur
    // inside a field.
    std::string script = "(function () {\n    const token = " + ScriptStringLiteral(token) + ";\n";
    script += "    const separator = " + ScriptStringLiteral({&kSeparator, 1}) + ";\n";
    script += "    const [navigated, complete, main, subframe] = [" +
              ScriptStringLiteral(kNavigated) + ", " + ScriptStringLiteral(kComplete) + ", " +
              ScriptStringLiteral(kMainFrame) + ", " + ScriptStringLiteral(kSubframe) + "];\n";
    // Once in a document: the program runs the script again in a document that has loaded.
    script += R"(    if (Object.prototype.hasOwnProperty.call(window, token))
        return;
    Object.defineProperty(window, token, { value: true });
    const frame = window === window.top ? main : subframe;
    const report = (kind, title) =>
        console.log([token, kind, frame, location.href, document.referrer,
                     Array.from(location.ancestorOrigins || []).join(" "), title].join(separator));
    report(navigated, "");
    const reportComplete = () => report(complete, frame === main ? document.title : "");
    if (document.readyState === "complete")
        reportComplete();
    else
        window.addEventListener("load", reportComplete, { once: true });
})();
)";
    return script;
}

std::optional<PageReport> ParsePageReport(std::string_view message, std::string_view token)
{
    std::string_view rest = message;
    std::string_view seenToken, kind, frame, address, referrer, ancestors;
    if (token.empty() || !TakeField(rest, seenToken) || seenToken != token ||
        !TakeField(rest, kind) || !TakeField(rest, frame) || !TakeField(rest, address) ||
        address.empty() || !TakeField(rest, referrer) || !TakeField(rest, ancestors))
        return std::nullopt;

    PageReport report;
    if (kind == kNavigated)
        report.kind = PageReport::Kind::Navigated;
    else if (kind == kComplete)
        report.kind = PageReport::Kind::DocumentComplete;
    else
        return std::nullopt;
    if (frame != kMainFrame && frame != kSubframe)
        return std::nullopt;
    report.mainFrame = frame == kMainFrame;
    report.address = address;
    report.referrer = referrer;
    while (!ancestors.empty()) {
        const auto end = ancestors.find(' ');
        report.ancestorOrigins.emplace_back(ancestors.substr(0, end));
        ancestors.remove_prefix(end == std::string_view::npos ? ancestors.size() : end + 1);
    }
    report.title = rest;
    return report;
}

std::string ScriptStringLiteral(std::string_view text)
{
    std::string literal = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 end a line in older JavaScript grammars.
        if (c == 0xE2 && text.substr(i + 1, 2) == "\x80\xA8") {
            literal += "\\u2028";
            i += 2;
        } else if (c == 0xE2 && text.substr(i + 1, 2) == "\x80\xA9") {
            literal += "\\u2029";
            i += 2;
        } else if (c == '"' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::array<char, 7> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x", c);
            literal += escape.data();
        } else {
            literal += static_cast<char>(c);
        }
    }
    literal += '"';
    return literal;
}

} // namespace browser
