// SPDX-License-Identifier: MIT
#include "cli/cli_services.h"

#include "platform/refusal.h"

const CReportTexts kCliReportTexts = {"tamborillo-cli", "", "", "tamborillo-cli"};

std::string Printable(const std::string& text, bool keepLineBreaks)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !(keepLineBreaks && c == '\n')) || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string FillText(const char* text, std::initializer_list<std::string> values)
{
    std::string filled;
    for (const char* c = text; *c; ++c) {
        const auto index = std::size_t(c[1] - '0');
        if (c[0] == '{' && c[1] >= '0' && c[1] <= '9' && c[2] == '}' && index < values.size()) {
            filled += values.begin()[index];
            c += 2;
        } else {
            filled += *c;
        }
    }
    return filled;
}

void CCliServices::Warning(const char* caption, const char* text)
{
    err << caption << ": " << Printable(text, true) << '\n' << std::flush;
}

void CCliServices::Fatal(const char* caption, const char* text)
{
    if (fatalUnwinds) throw CRefusal(text);
    Warning(caption, text);
}

void CCliServices::Report(const std::string& text)
{
    Warning(kCliReportTexts.caption, text.c_str());
}
