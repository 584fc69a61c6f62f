// SPDX-License-Identifier: MIT
#include "sound/rendered_data_file.h"

#include "sound/texts.h"

const CWavFileTexts kRenderedDataFileTexts = {kRenderCreateText, kRenderRiffText, kRenderWriteText,
                                              kRenderCloseText};

// A render can be made again from its project: it does not wait for the disk.
CRenderedDataFile::CRenderedDataFile(const std::string& path)
    : file(path, kRenderedDataFileTexts, CReplacingFile::Durability::Cached)
{
}

void CRenderedDataFile::WriteFrames(int frameCount, const std::int16_t* frames)
{
    if (frameCount > 0) file.Append(frames, std::uint64_t(frameCount));
}

std::int16_t* CRenderedDataFile::Space(int frameCount)
{
    return frameCount > 0 ? file.Space(std::uint64_t(frameCount)) : nullptr;
}

void CRenderedDataFile::Finish()
{
    file.Finish();
}
