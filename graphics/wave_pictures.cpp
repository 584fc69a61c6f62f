// SPDX-License-Identifier: MIT
#include "graphics/wave_pictures.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "graphics/glyphs.h"
#include "graphics/wave_pixels.h"
#include "model/pattern.h"
#include "model/project.h"
#include "model/sample.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "platform/texts.h"

namespace {

// Draws samples and fragments as pictures of their sound. Each path gathers 16-bit frames, two
// values per frame, lets MakeWavePixels turn them into ink values, hands these to a CPicture with
// the ramp of the wanted colour, and then adds beat marks, a name or a number on top. A sample
// that cannot be read gives a picture without its sound instead of an error, while running out of
// memory while drawing ends in a fatal report. Sample pictures are made anew on each call; a
// fragment keeps its own.
constexpr int kFragmentRows = 24;

// The frames a sample holds in memory, never more than its block has.
std::span<const std::int16_t> CachedFrames(const CSample& sample)
{
    // The smaller of the two counts wins: a frameCount of 1000 with 1500 values in memory gives
    // 750 frames. A negative count gives an empty span.
    const std::size_t count =
        std::min(std::size_t(std::max(sample.frameCount, 0)), sample.cachedFrames.size() / 2);
    return {sample.cachedFrames.data(), count * 2};
}

std::unique_ptr<CPicture> PictureOfFrames(std::span<const std::int16_t> frames, int width, int height,
                                          std::uint32_t colour)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint8_t> pixels(std::size_t(RowStride(width)) * std::size_t(height));
    MakeWavePixels(frames, pixels, width, height, width);
    auto picture = std::make_unique<CPicture>();
    picture->FromPixels(width, height, std::move(pixels), colour);
    return picture;
}

// Cuts after the last separator of either kind, so "a\b/c.wav" gives "c.wav"; a path that ends in
// a separator gives an empty name.
std::string FileNameOf(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

// Overwrites the whole column with a dotted line, 0 on even rows and 255 on odd ones, so it has to
// come after the waveform. A column outside the picture is ignored.
void DrawBeatMark(CPicture& picture, int x)
{
    if (x < 0 || x >= picture.Width()) return;
    for (int r = 0; r < picture.Height(); ++r)
        picture.At(x, r) = r % 2 == 1 ? 255 : 0;
}

namespace {

// A recording that cannot be read is drawn as silence: what is in memory is
// not lost for it, and whoever changed the slot says which file is gone.
void LoadFramesOrSilence(CSample& sample)
{
    try {
        sample.LoadFramesOrRefuse();
    } catch (const CRefusal&) {
    }
}

} // namespace

std::unique_ptr<CPicture> WholePicture(CSample& sample, int width, int height)
{
    // Loading comes first because CachedFrames only views what the sample already holds.
    LoadFramesOrSilence(sample);
    try {
        return PictureOfFrames(CachedFrames(sample), width, height, std::uint32_t(sample.colour));
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
}

std::unique_ptr<CPicture> RangePicture(CSample& sample, std::int32_t start, std::int32_t count, int width,
                                       int height)
{
    LoadFramesOrSilence(sample);
    try {
        const auto all = CachedFrames(sample);
        const std::int64_t total = std::int64_t(all.size() / 2);
        // Both ends are held inside the frames in memory, in 64 bits so that start + count cannot
        // overflow. With 1000 frames, start 900 and count 300 give 900 to 1000, and start -50 and
        // count 100 give 0 to 50. The lower bound of from keeps the length from going negative.
        const std::int64_t from = std::clamp<std::int64_t>(start, 0, total);
        const std::int64_t to =
            std::clamp<std::int64_t>(std::int64_t(start) + std::max(count, 0), from, total);
        return PictureOfFrames(all.subspan(std::size_t(from) * 2, std::size_t(to - from) * 2), width, height,
                               std::uint32_t(sample.colour));
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
}

std::unique_ptr<CPicture> SlotPicture(CSample& sample, const CGlyphSet& glyphs, int width, int height)
{
    auto picture = WholePicture(sample, width, height);
    try {
        const std::string codes = GlyphCodes(FileNameOf(sample.dataPath));
        // Six columns a character, but never the last column: 8 characters fade 48 columns, or 38
        // in a picture 40 wide. The fade must precede the text, which it would otherwise lighten
        // too.
        const std::int64_t fadeWidth = std::min<std::int64_t>(width - 2, 6 * std::int64_t(codes.size()));
        Fade(*picture, 1, 1, int(std::max<std::int64_t>(fadeWidth, 0)), 8);
        DrawString(glyphs.smallFont, *picture, 1, 1, codes);
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    return picture;
}

std::unique_ptr<CPicture> BeatPicture(const CSample& sample, std::int32_t firstBeat, int width, int height)
{
    // Sizes are made non-negative first, because std::clamp below needs its upper bound to be no
    // less than 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Only beats that exist are read, wherever the caller starts.
    const int n = std::clamp(std::min(width / kBeatColumns, sample.beatCount - firstBeat), 0, width);
    try {
        std::vector<std::int16_t> frames(std::size_t(n) * std::size_t(std::max(sample.framesPerBeat, 0)) * 2);
        try {
            if (n > 0) sample.ReadBeatsOrRefuse(firstBeat, n, frames.data());
        } catch (const CRefusal&) {
            std::fill(frames.begin(), frames.end(), std::int16_t(0)); // silence, as above
        }
        std::vector<std::uint8_t> pixels(std::size_t(RowStride(width)) * std::size_t(height));
        // The waveform covers only the beats read, kBeatColumns each, while the rows keep the full
        // picture width.
        MakeWavePixels(frames, pixels, kBeatColumns * n, height, width);
        // Swapping with an empty vector gives the frames' memory back before the picture is built;
        // clear() would keep it.
        std::vector<std::int16_t>().swap(frames);
        auto picture = std::make_unique<CPicture>();
        picture->FromPixels(width, height, std::move(pixels), std::uint32_t(sample.colour));
        for (int k = 0; k < n; ++k)
            DrawBeatMark(*picture, kBeatColumns * k);
        return picture;
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
}

const CPicture& FragmentPicture(CFragment& fragment, const CProject& project, const CGlyphSet& glyphs)
{
    // A kept picture is returned without comparing length, id or colour, so a change to these
    // shows only after fragment.picture has been reset.
    if (auto* kept = dynamic_cast<CFragmentPicture*>(fragment.picture.get())) return kept->picture;
    try {
        const int beats = std::max(fragment.lengthBeats, 0);
        const std::int64_t width = std::int64_t(kBeatColumns) * beats;
        if (width > std::int64_t(1) << 24) throw std::bad_alloc(); // no picture of that size fits a screen
        const std::int64_t wanted = std::int64_t(beats) * std::max(project.BeatLength(), 0);
        // Frames beyond the fragment's beats are ignored, and when fewer are held only those are
        // passed on, so the span never leaves the vector.
        const std::int64_t held = std::int64_t(fragment.frames.size() / 2);
        const auto frames =
            std::span<const std::int16_t>(fragment.frames).first(std::size_t(std::min(wanted, held)) * 2);

        std::vector<std::uint8_t> pixels(std::size_t(width) * kFragmentRows);
        MakeWavePixels(frames, pixels, int(width), kFragmentRows, int(width));
        auto kept = std::make_unique<CFragmentPicture>();
        CPicture& picture = kept->picture;
        picture.FromPixels(int(width), kFragmentRows, std::move(pixels),
                           std::uint32_t(fragment.PictureColour(project)));
        for (int k = 0; k < beats; ++k)
            DrawBeatMark(picture, kBeatColumns * k);

        // Ids of 100 and more show all their digits; the fade grows 6 columns
        // with each.
        const int digits = DigitCount(fragment.id);
        // For id 42 the fade covers columns 1 to 13 and the digits start at columns 2 and 8, which
        // leaves a faded column on either side. It also lightens the first beat marks beneath, so
        // it comes after them and before the digits.
        Fade(picture, 1, 0, 6 * digits + 1, 10);
        DrawNumber(glyphs.digits, picture, 2, 1, fragment.id);

        // Stored last, so a failed allocation never leaves a half-drawn picture behind. Moving the
        // pointer does not move the object, so the reference stays valid for as long as the
        // fragment keeps it.
        fragment.picture = std::move(kept);
        return picture;
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
}
