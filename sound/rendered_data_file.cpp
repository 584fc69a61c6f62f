// SPDX-License-Identifier: MIT
#include "sound/rendered_data_file.h"

#include "platform/texts.h"

const CWavFileTexts kRenderedDataFileTexts = {kRenderCreateText, kRenderRiffText, kRenderWriteText,
                                              kRenderCloseText};

CRenderedDataFile::CRenderedDataFile(const std::string& path) : file(path, kRenderedDataFileTexts) {}

void CRenderedDataFile::WriteFrames(int frameCount, const std::int16_t* frames)
{
    if (frameCount > 0) file.Append(frames, std::uint64_t(frameCount));
}

void CRenderedDataFile::Finish()
{
    file.Finish();
}
