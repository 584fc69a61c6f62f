// SPDX-License-Identifier: MIT
#include "cli/json_output.h"

#include <algorithm>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// Prints a JSON tree by recursion: each call writes one value from where its caller left the line,
// and adds no line break after it. Only a container holding something other than plain values is
// spread over several lines.
void WriteJson(std::ostream& out, const Json& value, int indent)
{
    // Paths are bytes, not always UTF-8: replace what JSON cannot carry rather
    // than fail.
    const auto plain = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    if (!value.is_structured()) {
        out << plain(value);
        return;
    }
    const bool flat = value.is_array() && std::none_of(value.begin(), value.end(),
                                                       [](const Json& v) { return v.is_structured(); });
    const char* open = value.is_array() ? "[" : "{";
    const char* close = value.is_array() ? "]" : "}";
    // An object gets here only when empty, as {}; the loop below writes no keys, so one with
    // members must not.
    if (value.empty() || flat) {
        out << open;
        for (auto it = value.begin(); it != value.end(); ++it)
            out << (it == value.begin() ? "" : ", ") << plain(*it);
        out << close;
        return;
    }
    const std::string inner(std::size_t(indent + 2), ' ');
    out << open << '\n';
    for (auto it = value.begin(); it != value.end(); ++it) {
        out << (it == value.begin() ? "" : ",\n") << inner;
        // At indent 0, {"a":[1,2]} gives a line {, then "a": [1, 2] two blanks in, then }.
        if (value.is_object()) out << plain(it.key()) << ": ";
        WriteJson(out, *it, indent + 2);
    }
    out << '\n' << std::string(std::size_t(indent), ' ') << close;
}

} // namespace

void PrintJson(std::ostream& out, const Json& json)
{
    WriteJson(out, json, 0);
    out << '\n';
}
