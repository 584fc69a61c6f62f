// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/glyphs.h"
#include "graphics/picture.h"
#include "model/fragment.h"

class CProject;
class CSample;

// Each operation returns a new picture in the ink ramp of the sample's colour,
// owned by the caller. Running out of memory is a fatal report.

// The whole sample in width columns.
std::unique_ptr<CPicture> WholePicture(CSample& sample, int width, int height);
// count frames from frame start; a range reaching outside the sample shows only
// the part inside it.
std::unique_ptr<CPicture> RangePicture(CSample& sample, std::int32_t start, std::int32_t count, int width,
                                       int height);
// The whole sample with its file name (after the last slash or backslash) in
// the top-left corner.
std::unique_ptr<CPicture> SlotPicture(CSample& sample, const CGlyphSet& glyphs, int width, int height);
// As many whole beats from firstBeat as fit at 32 columns per beat, each with a
// dotted mark in its first column. Reads the beats from the data file.
std::unique_ptr<CPicture> BeatPicture(const CSample& sample, std::int32_t firstBeat, int width, int height);

// The picture a fragment keeps, made on first use.
class CFragmentPicture final : public CFragmentPictureBase {
public:
    CPicture picture;
};

// The fragment's picture, 32 columns per beat by 24 rows, with beat marks and
// the fragment's id; made on the first request and kept in fragment.picture.
const CPicture& FragmentPicture(CFragment& fragment, const CProject& project, const CGlyphSet& glyphs);

// Sets column x to full ink on odd rows and none on even rows.
void DrawBeatMark(CPicture& picture, int x);
