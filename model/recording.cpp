// SPDX-License-Identifier: MIT
// Recordings on their way into the slots: the import's checks, and the
// conversion of every format but the program's own.
#include "model/recording.h"

#include "model/project.h"
#include "model/sample.h"
#include "model/side_file.h"
#include "model/texts.h"
#include "platform/app_services.h"
#include "platform/file.h"
#include "platform/frame_rate.h"
#include "platform/refusal.h"
#include "sound/conversion.h"
#include "sound/sound_file.h"
#include "sound/texts.h"
#include "sound/wav_writer.h"

namespace {

// A refusal's text with the file and what is wrong on its second line.
[[noreturn]] void Refuse(const char* text, const std::string& path, const std::string& detail,
                         RefusalKind kind = RefusalKind::Plain)
{
    throw CRefusal(text, kind, path + ": " + detail);
}

bool IsOwnFormat(const CWavHeader& header)
{
    return header.formatTag == 1 && header.channels == 2 && header.bitsPerSample == 16 &&
           header.samplesPerSec == std::uint32_t(kFramesPerSecond);
}

// Refuses what the file's frames would make too long for a side file, or too
// short for a sample, before anything is written.
void CheckLength(const CSoundFileFormat& format, const std::string& path)
{
    // No recording of sound has fewer frames a second than this; a crafted
    // rate of 1 would have a few hundred bytes converted into minutes.
    if (format.rate < kLowestRecordingRate) Refuse(kCorruptWavText, path, kRateTooLowDetail);
    if (format.frames < 0) return; // the conversion finds out
    if (format.frames < 2) Refuse(kCorruptWavText, path, kTooFewFramesDetail);
    const double frames = double(format.frames) * kFramesPerSecond / format.rate;
    if (frames > double(kOwnWavMaxFrames)) throw CRefusal(kRecordingTooLongText, RefusalKind::TooBig, path);
}

} // namespace

CRecording::CRecording() = default;
CRecording::CRecording(CRecording&&) noexcept = default;
CRecording& CRecording::operator=(CRecording&&) noexcept = default;
CRecording::~CRecording() = default;

CRecording OpenRecording(const std::string& path)
{
    CRecording recording;
    CWavHeader header;
    std::uint64_t fileSize = 0;
    bool headerRead = false;
    {
        // Others may go on reading the file; POSIX has no share modes to deny
        // them writing, and import reads only the header anyway. The file is
        // closed before any check of the format is reported.
        CWavFileSource file(path);
        if (!file.IsOpen()) {
            const CFileStatus status = FileStatus(path);
            Refuse(kCannotOpenWavText, path, status.exists ? "not a file" : SystemReason(status.error));
        }
        try {
            header = ReadWavHeader(file);
            fileSize = file.Size();
            headerRead = true;
        } catch (const CRefusal&) {
            // Not a WAV file of ours: the library may know what it is.
        }
    }
    // The program's own format takes today's road: its frames where they lie,
    // its refusals as they were. Any other file the library reads is
    // converted; one it cannot read gets the text its WAV header would have
    // earned, and the library's reason.
    std::string verdict = kCorruptWavText;
    if (headerRead) {
        try {
            recording.frames = CheckWavFormat(header, fileSize);
            if (IsOwnFormat(header)) return recording;
        } catch (const CRefusal& refusal) {
            if (IsOwnFormat(header)) throw CRefusal(refusal.what(), refusal.Kind(), path);
            verdict = refusal.what();
        }
    }
    try {
        recording.reader = std::make_unique<CSoundFileReader>(path);
    } catch (const CSoundFileError& error) {
        Refuse(verdict.c_str(), path, error.what());
    }
    // What the library takes but our reader refuses in a file of our own
    // format (a RIFF size too small, chunks out of order) is refused as it
    // always was.
    if (recording.reader->Format().plainSixteenBitStereo) throw CRefusal(verdict, RefusalKind::Plain, path);
    CheckLength(recording.reader->Format(), path);
    return recording;
}

std::unique_ptr<CSample> ConvertIntoSideFile(CSoundFileReader& reader, const std::string& path,
                                             std::int32_t colour)
{
    CBusyCursor busy;
    const std::string sidePath = SideFilePath(path, SideFileKind::Converted);
    const std::unique_ptr<CProgress> progress = StartProgress(kConvertingText + ShownName(path));
    std::uint64_t frames = 0;
    {
        // Unfinished, the writer removes its file: a refusal or a cancel
        // leaves nothing behind.
        CWavFileWriter out(sidePath, kSideFileTexts);
        try {
            frames = ConvertRecording(reader, out, progress.get());
        } catch (const CSoundFileError& error) {
            Refuse(kCorruptWavText, path, error.what());
        }
        if (frames < 2) Refuse(kCorruptWavText, path, kTooFewFramesDetail);
        out.Finish();
    }
    const int channels = reader.Format().channels;
    if (channels > 2) ShowNote((path + " has " + std::to_string(channels) + kChannelsNoteText).c_str());
    auto sample = std::make_unique<CSample>(
        CSampleDescriptor{sidePath, std::int32_t(kOwnWavHeaderSize), std::int32_t(frames), colour});
    sample->ownsDataFile = 1;
    sample->previousPath = path;
    return sample;
}

std::optional<std::string> ConvertedFormat(const std::string& path)
{
    try {
        const CRecording recording = OpenRecording(path);
        if (recording.reader) return recording.reader->Format().Describe();
    } catch (const CRefusal&) {
    }
    return std::nullopt;
}

// The slots' import lives here rather than with the samples, so that a
// program that only plays projects (the player library) links no converter.

CRecording CSampleSlots::ReadImport(int slot, const std::string& path, int ignoredSlot) const
{
    (void)kSlotColours.at(std::size_t(slot)); // a slot that is none throws before any file is opened
    if (SlotHoldingFile(*this, path, ignoredSlot) != -1)
        throw CRefusal(kSameFileText, RefusalKind::Plain, path);
    return OpenRecording(path);
}

std::unique_ptr<CSample> CSampleSlots::MakeSample(int slot, const std::string& path, CRecording& recording)
{
    const std::int32_t colour = kSlotColours.at(std::size_t(slot));
    if (recording.reader) return ConvertIntoSideFile(*recording.reader, path, colour);
    return std::make_unique<CSample>(
        CSampleDescriptor{path, recording.frames.dataOffset, recording.frames.frameCount, colour});
}

void CSampleSlots::ImportWav(int slot, const std::string& path)
{
    CRecording recording = ReadImport(slot, path, -1);
    slots.at(std::size_t(slot)) = MakeSample(slot, path, recording);
}

void CSampleSlots::CheckImport(int slot, const std::string& path) const
{
    (void)ReadImport(slot, path, slot);
}

void CSampleSlots::ReloadSample(int slot, const std::string& path)
{
    if (!Sample(slot)) return;
    CRecording recording = ReadImport(slot, path, slot);
    std::unique_ptr<CSample> fresh = MakeSample(slot, path, recording);
    RemoveSample(slot);
    slots.at(std::size_t(slot)) = std::move(fresh);
}
