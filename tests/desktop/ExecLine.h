#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A reader of Desktop Entry Exec values for tests, written apart from the writer after
// freedesktop.org's rules: the key file's string escapes first, then the arguments, split at
// unquoted blanks, with the backslash escapes of double-quoted text and "%%" as the only field
// code. Nothing when the value breaks a rule.
inline std::optional<std::vector<std::string>> ExecArguments(std::string_view value)
{
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            unescaped += ' ';
            break;
        case 'n':
            unescaped += '\n';
            break;
        case 't':
            unescaped += '\t';
            break;
        case 'r':
            unescaped += '\r';
            break;
        case '\\':
            unescaped += '\\';
            break;
        default:
            return std::nullopt;
        }
    }

    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (c == '%') {
            if (i + 1 == unescaped.size() || unescaped[i + 1] != '%')
                return std::nullopt;
            current += '%';
            inArgument = true;
            ++i;
        } else if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (i + 1 == unescaped.size())
                    return std::nullopt;
                char next = unescaped[++i];
                if (next != '"' && next != '`' && next != '$' && next != '\\')
                    return std::nullopt;
                current += next;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            quoted = inArgument = true;
        } else if (std::string_view("'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
            return std::nullopt; // a reserved character outside quotes
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}
