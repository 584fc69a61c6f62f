// SPDX-License-Identifier: MIT
#include "platform/x11_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

// Asks the X server how much room the primary monitor offers, in units of the desktop's scale.
// X11AvailableArea connects, finds the screen, cuts the monitor's rectangle to the work area and
// divides by the desktop ratio. A query that gives nothing usable falls back to the whole screen,
// to no work area or to a ratio of 1; a failed connection or an absent screen gives no result.
// Replies and the connection are released by the deleters here.
struct CFreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using CReply = std::unique_ptr<T, CFreeReply>;

struct CDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

struct CRect {
    int x = 0, y = 0, width = 0, height = 0;
};

CRect Intersection(const CRect& a, const CRect& b)
{
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width),
              bottom = std::min(a.y + a.height, b.y + b.height);
    // Clamped at zero, so rectangles that do not meet have no negative size: x ranges 0 to 1280
    // and 1920 to 3840 would otherwise give a width of -640.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name)
{
    // The 1 asks for an existing atom only, so a name nobody has interned gives none and is not
    // created on the server.
    const CReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The primary monitor; the whole screen where RandR names none.
CRect Monitor(xcb_connection_t* c, const xcb_screen_t& screen)
{
    const CRect whole{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return whole;
    const CReply<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, screen.root), nullptr));
    if (!primary || primary->output == XCB_NONE) return whole;
    const CReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME), nullptr));
    // An output without a CRTC is not being driven and has no position or size to use.
    if (!output || output->crtc == XCB_NONE) return whole;
    const CReply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
        c, xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME), nullptr));
    if (!crtc || crtc->width == 0 || crtc->height == 0) return whole;
    return {crtc->x, crtc->y, crtc->width, crtc->height};
}

// What the window manager leaves free of panels, when it says.
std::optional<CRect> WorkArea(xcb_connection_t* c, const xcb_screen_t& screen)
{
    const xcb_atom_t atom = Atom(c, "_NET_WORKAREA");
    if (atom == XCB_ATOM_NONE) return std::nullopt;
    // The property holds x, y, width and height for each desktop in turn; four units read the
    // first desktop's only.
    const CReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen.root, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Four 32-bit values take 16 bytes; the check keeps the reads below inside the reply.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const CRect area{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    return area;
}

// The desktop's own ratio: Xft.dpi in the resource database, over 96,
// rounded to a whole factor as the editor asks Qt to round it.
int DesktopRatio(xcb_connection_t* c, const xcb_screen_t& screen)
{
    // The length counts 32-bit units, so up to 64 KiB of the database are read.
    const CReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen.root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 16384),
        nullptr));
    if (!reply || reply->format != 8) return 1;
    const std::string_view resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     std::size_t(xcb_get_property_value_length(reply.get())));
    constexpr std::string_view kKey = "Xft.dpi:";
    for (std::size_t at = 0; at < resources.size();) {
        // A last line without a newline makes find return npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(resources.find('\n', at), resources.size());
        const std::string_view line = resources.substr(at, end - at);
        if (line.substr(0, kKey.size()) == kKey) {
            // The copy gives atof the terminating null that a view lacks; atof skips the blanks
            // after the colon and yields 0 for text that is no number.
            const double dpi = std::atof(std::string(line.substr(kKey.size())).c_str());
            // 120 dpi is 1.25 and gives 1, 144 is 1.5 and gives 2; below 48 the max keeps the
            // later division from meeting a zero.
            return dpi > 0 ? std::max(1, int(std::lround(dpi / 96.0))) : 1;
        }
        at = end + 1;
    }
    return 1;
}

} // namespace

std::optional<CScreenArea> X11AvailableArea(const char* displayName)
{
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, CDisconnect> c(xcb_connect(displayName, &screenNumber));
    // xcb_connect reports failure through a connection in an error state, not a null pointer, and
    // that one too must be disconnected.
    if (!c || xcb_connection_has_error(c.get())) return std::nullopt;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0 || !it.data) return std::nullopt;
    const xcb_screen_t& screen = *it.data;

    CRect area = Monitor(c.get(), screen);
    if (const auto work = WorkArea(c.get(), screen)) {
        const CRect within = Intersection(area, *work);
        // The work area may span several monitors or miss this one; an empty overlap leaves the
        // monitor's full size.
        if (within.width > 0 && within.height > 0) area = within;
    }
    const int ratio = DesktopRatio(c.get(), screen);
    // Rounded half up, as Qt scales the sizes down.
    const auto scaled = [ratio](int v) { return (2 * v + ratio) / (2 * ratio); };
    // At ratio 2, a height of 1079 becomes (2158 + 2) / 4 = 540.
    return CScreenArea{scaled(area.width), scaled(area.height)};
}
