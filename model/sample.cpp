// SPDX-License-Identifier: MIT
#include "model/sample.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "sound/sound_output.h"
#include "sound/wav_import.h"

namespace {

constexpr const char* kOutOfMemoryText = "Out of memory in a critical state.";

// Reads count bytes at offset in one logical read; false when fewer arrive.
bool ReadAt(int fd, std::int64_t offset, void* destination, std::size_t count)
{
    auto* out = static_cast<char*>(destination);
    while (count > 0) {
        const ssize_t got = pread(fd, out, count, off_t(offset));
        if (got <= 0) return false;
        out += got;
        offset += got;
        count -= std::size_t(got);
    }
    return true;
}

// A frame on disk is little-endian; on such hosts it is the frame in memory.
void FromLittleEndian(std::int16_t* samples, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<std::int16_t>(std::uint16_t(v >> 8 | v << 8));
        }
    } else {
        (void)samples, (void)count;
    }
}

// Opens the data file for reading (others may read it too) or ends the program.
int OpenDataFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ShowFatalError("Couldn't open a required sample data file: ");
    return fd;
}

} // namespace

CSample::CSample(const CSampleDescriptor& descriptor)
    : dataPath(descriptor.dataPath), dataOffset(descriptor.dataOffset), frameCount(descriptor.frameCount),
      colour(descriptor.colour)
{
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
    CBusyCursor busy;
    const int fd = OpenDataFile(dataPath);
    const std::int64_t offset =
        std::int64_t(dataOffset) + 4 * (std::int64_t(firstBeat) * framesPerBeat + firstFrame);
    const std::size_t bytes = 4 * std::size_t(count) * std::size_t(framesPerBeat);
    const bool ok = ReadAt(fd, offset, destination, bytes);
    close(fd);
    if (!ok) ShowFatalError("Problem reading a sample data file  - perhaps the file has become corrupted?");
    FromLittleEndian(destination, bytes / 2);
}

void CSample::LoadFrames()
{
    CBusyCursor busy;
    if (!cachedFrames.empty() || frameCount <= 0) return;
    try {
        cachedFrames.resize(std::size_t(frameCount) * 2);
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    const int fd = OpenDataFile(dataPath);
    const bool ok = ReadAt(fd, dataOffset, cachedFrames.data(), std::size_t(frameCount) * 4);
    close(fd);
    if (!ok) ShowFatalError("Problem reading sample data file  - perhaps the file has become corrupted?");
    FromLittleEndian(cachedFrames.data(), cachedFrames.size());
}

void CSample::PlayAll(CSoundOutput& engine)
{
    LoadFrames();
    engine.PlayBuffer(frameCount, cachedFrames.data(), 1);
}

void CSample::PlayFrames(CSoundOutput& engine, std::int32_t startFrame, std::int32_t count)
{
    LoadFrames();
    // The windows keep the run inside the block; a run that reaches past it is
    // cut at its end rather than read beyond the buffer.
    startFrame = std::clamp(startFrame, 0, frameCount);
    count = std::clamp(count, 0, frameCount - startFrame);
    engine.PlayBuffer(count, cachedFrames.data() + std::size_t(startFrame) * 2, 1);
}

void CSample::PlayBeats(CSoundOutput& engine, std::int32_t firstBeat, std::int32_t count)
{
    std::vector<std::int16_t>& buffer = SharedBeatBuffer();
    try {
        std::vector<std::int16_t>().swap(buffer);
        buffer.resize(std::size_t(count) * std::size_t(framesPerBeat) * 2);
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    ReadBeats(firstBeat, count, buffer.data());
    engine.PlayBuffer(count * framesPerBeat, buffer.data(), 1);
}

void CSample::DeleteOwnedDataFile()
{
    // Only a side file that no saved project names, and only if it really is
    // one of ours: a damaged or crafted project cannot make us delete anything
    // else of the user's.
    if (ownsDataFile != 1 || namedByProjectFile) return;
    if (!IsOwnSideFile(dataPath)) return;
    std::remove(dataPath.c_str());
}

std::vector<std::int16_t>& SharedBeatBuffer()
{
    static std::vector<std::int16_t> buffer;
    return buffer;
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
    // Marks closer together than the beats would make beats of no frames.
    if (beats < 1 || startMark < 0 || endMark <= startMark || endMark > sample->frameCount ||
        (endMark - startMark) / beats < 1)
        throw CRefusal("The marks are too close together for that many beats. Move the marks further apart, "
                       "or set fewer beats.");
    const std::int32_t framesPerBeat = (endMark - startMark) / beats;
    sample->SetGrid(framesPerBeat, startMark % framesPerBeat);
    if (beatLength == -1)
        beatLength = sample->framesPerBeat;
    else if (sample->framesPerBeat != beatLength)
        sample->ResampleTo(beatLength);
    project.view->ShowSlot(slot);
}

void CSampleSlots::RemoveSample(int slot)
{
    CSample* sample = Sample(slot);
    if (!sample) return;
    project.fragments.DetachFromSource(sample->dataPath);
    sample->DeleteOwnedDataFile();
    slots[std::size_t(slot)].reset();
    project.view->SlotChanged(slot);
}

void CSampleSlots::Clear()
{
    for (int i = 0; i < kSlotCount; ++i) {
        if (!slots[std::size_t(i)]) continue;
        slots[std::size_t(i)].reset(); // data files stay: a saved project may name them
        project.view->SlotChanged(i);
    }
    selectedSlot = -1;
    beatLength = -1;
    project.view->ShowSlot(-1);
}
