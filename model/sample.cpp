// SPDX-License-Identifier: MIT
#include "model/sample.h"

#include <algorithm>
#include <new>
#include <span>

#include "model/project.h"
#include "model/side_file.h"
#include "model/texts.h"
#include "platform/app_services.h"
#include "platform/file.h"
#include "platform/progress.h"
#include "platform/refusal.h"
#include "platform/texts.h"
#include "sound/sound_output.h"
#include "sound/wav_reader.h"
#include "sound/wav_writer.h"

namespace {

// Reads count bytes at offset of the data file; false when fewer arrive.
bool ReadAt(CFile& file, std::int64_t offset, void* destination, std::size_t count)
{
    try {
        file.ReadExactlyAt(std::uint64_t(offset), destination, count);
        return true;
    } catch (const CFileError&) {
        return false;
    }
}

[[noreturn]] void RefuseRead(const char* text, const std::string& path, const std::string& reason)
{
    throw CRefusal(text, RefusalKind::SampleData, path + ": " + reason);
}

} // namespace

int SlotHoldingFile(const CSampleSlots& slots, const std::string& path, int ignoredSlot)
{
    const std::string canonical = CanonicalPath(path);
    for (int i = 0; i < kSlotCount; ++i) {
        const CSample* s = slots.Sample(i);
        if (s && i != ignoredSlot && (s->dataPath == path || CanonicalPath(s->dataPath) == canonical))
            return i;
    }
    return -1;
}

CFile OpenSampleData(const CSample& sample, std::uint64_t endByte, const char* readText)
{
    CFile file;
    try {
        file = CFile::OpenRead(sample.dataPath);
    } catch (const CFileError& error) {
        throw CRefusal(kCannotOpenSampleDataText + sample.dataPath, RefusalKind::SampleData, error.Reason());
    }
    // Only a WAV file whose data chunk holds the frames where the sample says:
    // a crafted project must not make us play any other file of the user's,
    // nor wait on a pipe.
    CWavFileSource source(std::move(file));
    if (!source.IsOpen()) RefuseRead(readText, sample.dataPath, "not a file");
    CWavHeader header;
    try {
        header = ReadWavHeader(source);
    } catch (const CRefusal&) {
        RefuseRead(readText, sample.dataPath, "not a WAV file");
    }
    const std::uint64_t chunkEnd =
        std::min<std::uint64_t>(source.Size(), header.dataOffset + header.dataSize);
    if (sample.dataOffset < 0 || header.dataOffset != std::uint64_t(sample.dataOffset) || endByte > chunkEnd)
        RefuseRead(readText, sample.dataPath, "its sound ends before the frames the project needs");
    return std::move(source.File());
}

CSample::CSample(const CSampleDescriptor& descriptor)
{
    dataPath = descriptor.dataPath;
    dataOffset = descriptor.dataOffset;
    frameCount = descriptor.frameCount;
    colour = descriptor.colour;
}

void CSample::SetGrid(std::int32_t newFramesPerBeat, std::int32_t newFirstFrame)
{
    framesPerBeat = newFramesPerBeat;
    firstFrame = newFirstFrame;
    beatCount = framesPerBeat > 0 ? (frameCount - firstFrame) / framesPerBeat : 0;
    std::vector<std::int16_t>().swap(cachedFrames);
}

void CSample::ReadBeats(std::int32_t firstBeat, std::int32_t count, std::int16_t* destination) const
{
    try {
        ReadBeatsOrRefuse(firstBeat, count, destination);
    } catch (const CRefusal& failure) {
        ShowFatalError(failure.FullText().c_str());
    }
}

void CSample::ReadBeatsOrRefuse(std::int32_t firstBeat, std::int32_t count, std::int16_t* destination) const
{
    CBusyCursor busy;
    const std::int64_t offset =
        std::int64_t(dataOffset) + 4 * (std::int64_t(firstBeat) * framesPerBeat + firstFrame);
    const std::size_t bytes = 4 * std::size_t(count) * std::size_t(framesPerBeat);
    CFile file = OpenSampleData(*this, std::uint64_t(offset) + bytes, kReadBeatsFailedText);
    if (!ReadAt(file, offset, destination, bytes))
        RefuseRead(kReadBeatsFailedText, dataPath, "a read failed");
    FramesFromLittleEndian(destination, bytes / 2);
}

void CSample::LoadFrames()
{
    try {
        LoadFramesOrRefuse();
    } catch (const CRefusal& failure) {
        ShowFatalError(failure.FullText().c_str());
    }
}

void CSample::LoadFramesOrRefuse()
{
    CBusyCursor busy;
    if (!cachedFrames.empty() || frameCount <= 0) return;
    const std::size_t bytes = std::size_t(frameCount) * 4;
    try {
        // The count may come from a project file: the data file must hold the
        // frames before a buffer is made for them.
        CFile file = OpenSampleData(*this, std::uint64_t(dataOffset) + bytes, kReadFramesFailedText);
        try {
            cachedFrames.resize(std::size_t(frameCount) * 2);
        } catch (const std::bad_alloc&) {
            ShowFatalError(kOutOfMemoryText);
        }
        if (!ReadAt(file, dataOffset, cachedFrames.data(), bytes))
            RefuseRead(kReadFramesFailedText, dataPath, "a read failed");
    } catch (const CRefusal&) {
        std::vector<std::int16_t>().swap(cachedFrames);
        throw;
    }
    FramesFromLittleEndian(cachedFrames.data(), cachedFrames.size());
}

void CSample::PlayAll(CSoundOutput& engine)
{
    LoadFramesOrRefuse();
    engine.PlayBuffer(frameCount, cachedFrames.data());
}

void CSample::PlayFrames(CSoundOutput& engine, std::int32_t startFrame, std::int32_t count)
{
    LoadFramesOrRefuse();
    // The windows keep the run inside the block; a run that reaches past it is
    // cut at its end rather than read beyond the buffer.
    startFrame = std::clamp(startFrame, 0, frameCount);
    count = std::clamp(count, 0, frameCount - startFrame);
    engine.PlayBuffer(count, cachedFrames.data() + std::size_t(startFrame) * 2);
}

void CSample::PlayBeats(CSoundOutput& engine, std::int32_t firstBeat, std::int32_t count)
{
    // The engine copies what it plays, so the beats need live only for the call.
    std::vector<std::int16_t> beats;
    try {
        beats.resize(std::size_t(count) * std::size_t(framesPerBeat) * 2);
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    ReadBeatsOrRefuse(firstBeat, count, beats.data());
    engine.PlayBuffer(count * framesPerBeat, beats.data());
}

void CSample::DeleteOwnedDataFile()
{
    // Only a side file that no saved project names, and only if it really is
    // one of ours: a damaged or crafted project cannot make us delete anything
    // else of the user's.
    if (ownsDataFile != 1 || namedByProjectFile) return;
    if (!IsOwnSideFile(dataPath)) return;
    RemoveFile(dataPath);
}

int CSampleSlots::FindSlotByPath(const std::string& path) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[std::size_t(i)] && slots[std::size_t(i)]->dataPath == path) return i;
    return -1;
}

void CSampleSlots::ApplyGridMarks(int slot, std::int32_t startMark, std::int32_t endMark, std::int32_t beats)
{
    CSample* sample = Sample(slot);
    if (!sample) return;
    // The editor's marks always lie inside and in order; these refusals are for
    // marks given by other means (tamborillo-cli), where a typo must say what
    // it got wrong. Nothing changes before every check has passed.
    if (beats < 1) throw CRefusal(kNoBeatsText);
    if (startMark < 0 || endMark > sample->frameCount)
        throw CRefusal(std::string(kMarksOutsideText) + std::to_string(sample->frameCount) + " frames long.");
    if (endMark <= startMark) throw CRefusal(kMarksOutOfOrderText);
    // Marks closer together than the beats would make beats of no frames.
    if ((endMark - startMark) / beats < 1) throw CRefusal(kMarksTooCloseText);
    const std::int32_t framesPerBeat = (endMark - startMark) / beats;
    if (framesPerBeat > kMaxBeatLength) throw CRefusal(kBeatTooLongText);
    if (beatLength != -1 && framesPerBeat != beatLength) {
        const std::int64_t beatsAfter = (sample->frameCount - startMark % framesPerBeat) / framesPerBeat;
        if (std::uint64_t(beatsAfter) * std::uint64_t(beatLength) > kOwnWavMaxFrames)
            throw CRefusal(kRetimedTooLongText);
    }
    // The grid is applied whole or not at all. The cache goes first: the copy
    // need not hold a recording's frames.
    std::vector<std::int16_t>().swap(sample->cachedFrames);
    CSample before = *sample;
    sample->SetGrid(framesPerBeat, startMark % framesPerBeat);
    if (beatLength == -1) {
        beatLength = sample->framesPerBeat;
    } else if (sample->framesPerBeat != beatLength) {
        try {
            sample->ResampleTo(beatLength, retimer);
        } catch (const CRefusal&) {
            // Its side file could not be written, the user stopped it, or the
            // re-timer is not in this build.
            *sample = before;
            throw;
        }
        // A converted recording's side file, once re-timed, is the sample's no
        // more: it goes as though its sample had left the slot.
        if (before.ownsDataFile == 1 && HasConvertedName(before.dataPath) &&
            FindSlotByPath(before.dataPath) == -1 && project.MayDeleteDataFile(before.dataPath))
            before.DeleteOwnedDataFile();
    }
}

void CSampleSlots::RemoveSample(int slot)
{
    CSample* sample = Sample(slot);
    if (!sample) return;
    project.fragments.DetachFromSource(sample->dataPath);
    // Kept while the undo history could bring the sample back; the history
    // deletes it when it no longer can.
    if (project.MayDeleteDataFile(sample->dataPath)) sample->DeleteOwnedDataFile();
    slots[std::size_t(slot)].reset();
}

void CSampleSlots::Clear()
{
    for (auto& slot : slots)
        slot.reset(); // data files stay: a saved project may name them
    selectedSlot = -1;
    beatLength = -1;
}

void CSample::ResampleTo(std::int32_t n, CRetimer retimer)
{
    if (!HasGrid() || n < 1) return; // only ever asked for a gridded sample and a set beat length
    CBusyCursor busy;
    const std::int64_t newFrameCount = std::int64_t(beatCount) * n;
    // A block that no side file could count is one we cannot hold either.
    if (newFrameCount < 0 || std::uint64_t(newFrameCount) > kOwnWavMaxFrames)
        ShowFatalError(kOutOfMemoryText);
    std::vector<std::int16_t>().swap(cachedFrames);

    // The sample becomes the side file's only once the file is whole: a side
    // file that cannot be written (a full disk), a cancel or a re-timer this
    // build lacks leaves no file and the sample as it was, and the refusal
    // goes to the caller.
    const std::int64_t sourceFrames = std::max(frameCount, 0);
    const std::string sidePath = SideFilePath(dataPath, SideFileKind::Retimed);
    try {
        if (retimer == RetimeFrames) {
            // The classic interpolation streams: memory holds a window of the
            // recording and a block of the side file, never either whole.
            CFile file = OpenSampleData(*this, std::uint64_t(dataOffset) + 4 * std::uint64_t(sourceFrames),
                                        kReadFramesFailedText);
            const std::unique_ptr<CProgress> progress =
                StartProgress(kRetimingText + ShownName(DisplayPath()));
            CWavFileWriter out(sidePath, kSideFileTexts);
            CFileFrames source(file, std::uint64_t(dataOffset), sourceFrames);
            RetimeInto(source, sourceFrames, firstFrame, framesPerBeat, n, newFrameCount, out,
                       progress.get());
            out.Finish();
        } else {
            // A stretch that keeps the pitch hears the whole recording at once.
            LoadFramesOrRefuse();
            std::vector<std::int16_t> block(std::size_t(newFrameCount) * 2);
            const std::size_t sourceSamples = std::min(cachedFrames.size(), std::size_t(sourceFrames) * 2);
            const std::span<const std::int16_t> source =
                std::span<const std::int16_t>(cachedFrames).first(sourceSamples);
            if (retimer == StretchKeepingPitch) {
                // Seconds for a long loop: shown, and the user may stop it.
                const std::unique_ptr<CProgress> progress =
                    StartProgress(kRetimingText + ShownName(DisplayPath()));
                StretchKeepingPitchShowingProgress(source, firstFrame, framesPerBeat, n, block,
                                                   progress.get());
            } else {
                retimer(source, firstFrame, framesPerBeat, n, block);
            }
            std::vector<std::int16_t>().swap(cachedFrames);
            CWavFileWriter out(sidePath, kSideFileTexts);
            out.Append(block.data(), std::uint64_t(newFrameCount));
            out.Finish();
        }
    } catch (const CFileError& error) {
        // The recording failed while it was read: nothing has changed yet (the
        // unfinished side file goes with its writer), so the caller keeps the
        // sample as it was and the user hears of the file.
        std::vector<std::int16_t>().swap(cachedFrames);
        throw CRefusal(kReadFramesFailedText, RefusalKind::SampleData, dataPath + ": " + error.Reason());
    } catch (const CRefusal&) {
        // A recording that has gone costs nothing in memory: the refusal names
        // it and goes to the caller, which keeps the sample as it was.
        std::vector<std::int16_t>().swap(cachedFrames);
        throw;
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    // Going back from a converted sample means converting its recording again.
    if (!(ownsDataFile == 1 && HasConvertedName(dataPath))) previousPath = dataPath;
    ownsDataFile = 1;
    dataPath = sidePath;
    namedByProjectFile = false; // no project file has named the new side file yet
    dataOffset = std::int32_t(kOwnWavHeaderSize);
    framesPerBeat = n;
    firstFrame = 0;
    frameCount = std::int32_t(newFrameCount);
}
