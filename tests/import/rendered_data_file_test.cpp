// SPDX-License-Identifier: MIT
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "model/project.h"
#include "platform/refusal.h"
#include "sound/rendered_data_file.h"
#include "sound/wav_writer.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/recording_services.h"

namespace {

// Renders known frames into WAV files and checks the result byte by byte, both through the file
// sink and through the writer that streams into a pipe. The tests make frames with Buffer, hand
// them to a sink and call Finish, then compare what was written with FrameBytes of the same
// samples or with the other writer's bytes. The failure tests shrink the allowed file size or the
// pipe's room and look at the refusal's text, kind and detail, and at what is left in the folder.
// One table of buffer sizes feeds the header test and the streaming test, which holds both writers
// to the same renders.
class RenderedDataFile : public testing::Test {
protected:
    CTempDir dir;
    CScopedRecorder rec;
};

// count frames, each telling its place in the whole render: left counts up from
// first, right down.
std::vector<std::int16_t> Buffer(int first, int count)
{
    std::vector<std::int16_t> samples;
    for (int i = first; i < first + count; ++i) {
        // Values beyond 16 bits wrap around: frame 40000 is stored as -25536 on the left and 25536
        // on the right, so long renders still have changing values.
        samples.push_back(std::int16_t(i));
        samples.push_back(std::int16_t(-i));
    }
    return samples;
}

struct RenderCase {
    const char* name;
    std::vector<int> buffers; // frames per WriteFrames
};

// Shared with the streaming test. An empty list still makes a file, of the 46 header bytes alone.
const RenderCase kRenderCases[] = {
    {"nothing written", {}},
    {"one beat", {441}},
    {"eight beats", {441, 441, 441, 441, 441, 441, 441, 441}},
    {"uneven buffers", {1, 7, 1000}},
};

TEST_F(RenderedDataFile, HoldsTheHeaderAndEveryFrameWritten)
{
    for (const auto& c : kRenderCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".wav");
        std::vector<std::int16_t> all;
        {
            // The sink lives in an inner block, so that it is finished and destroyed before the
            // file is read.
            auto sink = std::make_unique<CRenderedDataFile>(path);
            for (int frames : c.buffers) {
                // all holds two samples per frame, so half its size is the number of frames so
                // far: in the uneven case the third buffer starts at 1 + 7 = 8.
                const auto buffer = Buffer(int(all.size() / 2), frames);
                sink->WriteFrames(frames, buffer.data());
                all.insert(all.end(), buffer.begin(), buffer.end());
            }
            sink->Finish();
        }
        const std::vector<std::uint8_t> file = ReadBytes(path);
        const std::uint32_t dataBytes = std::uint32_t(all.size() * 2);
        // 46 bytes come before the frames: 12 of RIFF header, 8 + 18 of format chunk and 8 of data
        // chunk header. One beat of 441 frames gives 1764 data bytes and a file of 1810. This must
        // be an ASSERT: the iterator ranges below would run past the end of a shorter file.
        ASSERT_EQ(file.size(), 46 + dataBytes);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        // The RIFF size leaves out its own tag and size field, 8 bytes: 46 - 8 = 38.
        EXPECT_EQ(U32At(file, 4), 38 + dataBytes);
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(U32At(file, 16), 18u);
        EXPECT_EQ(U16At(file, 20), 1);
        EXPECT_EQ(U16At(file, 22), 2);
        EXPECT_EQ(U32At(file, 24), 44100u);
        // Bytes per second: 44100 frames of 4 bytes.
        EXPECT_EQ(U32At(file, 28), 176400u);
        EXPECT_EQ(U16At(file, 32), 4);
        EXPECT_EQ(U16At(file, 34), 16);
        // The last two of the 18 format bytes give the length of extra format data, none for PCM.
        EXPECT_EQ(U16At(file, 36), 0);
        EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), "data");
        EXPECT_EQ(U32At(file, 42), dataBytes);
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 46, file.end()), FrameBytes(all));
    }
}

// As the mixer writes: each buffer filled in the room the sink hands out. The
// room's block serves one render after another and two at once; every file
// holds exactly its own frames, whatever the one before left in the block.
TEST_F(RenderedDataFile, RendersThatShareTheirBlockKeepTheirOwnFrames)
{
    const auto write = [](CRenderedDataFile& sink, std::vector<std::int16_t>& all, int first, int frames) {
        // The room must take 2 * frames samples, which the copy fills before the same pointer goes
        // back to WriteFrames.
        std::int16_t* room = sink.Space(frames);
        ASSERT_NE(room, nullptr);
        const auto buffer = Buffer(first, frames);
        std::copy(buffer.begin(), buffer.end(), room);
        sink.WriteFrames(frames, room);
        all.insert(all.end(), buffer.begin(), buffer.end());
    };
    const auto holds = [](const std::string& path, const std::vector<std::int16_t>& all) {
        const std::vector<std::uint8_t> file = ReadBytes(path);
        // The size is compared first: && stops there, so a short file is not read past its end.
        return file.size() == 46 + all.size() * 2 && U32At(file, 42) == all.size() * 2 &&
               std::vector<std::uint8_t>(file.begin() + 46, file.end()) == FrameBytes(all);
    };
    struct Render {
        int beats, beatFrames, firstValue;
    };
    // Long beats across several blocks, then fewer and shorter ones.
    for (const Render r : {Render{40, 22050, 0}, Render{3, 441, 20000}, Render{1, 7, 9}}) {
        SCOPED_TRACE(r.beats);
        const std::string path = dir / ("render" + std::to_string(r.beats) + ".wav");
        std::vector<std::int16_t> all;
        // This sink is still alive when holds reads the file, so Finish alone must have put every
        // frame in place. The 40 long beats come to 882000 frames, 3528000 bytes of data.
        CRenderedDataFile sink(path);
        for (int b = 0; b < r.beats; ++b)
            write(sink, all, r.firstValue + b * r.beatFrames, r.beatFrames);
        sink.Finish();
        EXPECT_TRUE(holds(path, all));
    }
    std::vector<std::int16_t> a, b;
    {
        CRenderedDataFile first(dir / "a.wav"), second(dir / "b.wav");
        for (int beat = 0; beat < 30; ++beat) {
            // The two sinks take turns beat by beat. Beat 0 has the same values in both, but from
            // beat 1 on they differ (22050 upward against -22050 upward), so a beat that strays
            // into the other file shows.
            write(first, a, beat * 22050, 22050);
            write(second, b, -beat * 22050, 22050);
        }
        first.Finish();
        second.Finish();
    }
    EXPECT_TRUE(holds(dir / "a.wav", a));
    EXPECT_TRUE(holds(dir / "b.wav", b));
}

TEST_F(RenderedDataFile, ReplacesAnExistingFileAndReadsBackAsASample)
{
    // The old file is far longer than the 58 bytes of the new one, so anything left of it would
    // show in the size.
    const std::string path = dir.Write("take.wav", std::vector<std::uint8_t>(5000, 0x7F));
    {
        CRenderedDataFile sink(path);
        const auto buffer = Buffer(0, 3);
        sink.WriteFrames(3, buffer.data());
        sink.Finish();
    }
    EXPECT_EQ(ReadBytes(path).size(), 46u + 12u);
    CProject project;
    project.slots.ImportWav(0, path);
    // The importer must find the frames right behind the writer's 46-byte header.
    EXPECT_EQ(project.slots.Sample(0)->dataOffset, 46);
    EXPECT_EQ(project.slots.Sample(0)->frameCount, 3);
}

struct RenderFailure {
    const char* name;
    const char* file; // in the test folder
    rlim_t sizeLimit; // RLIM_INFINITY: no limit
    const char* expected;
};

// 100 frames need 46 + 400 = 446 bytes. A limit of 20 has room for the 12-byte RIFF header but not
// for the format chunk; 100 has room for the whole header and 54 bytes more, 13 frames and a half.
const RenderFailure kRenderFailures[] = {
    {"folder missing", "missing/out.wav", RLIM_INFINITY, "Couldn't create the rendered data file."},
    {"name is a folder", "", RLIM_INFINITY, "Couldn't create the rendered data file."},
    {"nothing can be written", "out.wav", 0, "Problem in creating rendered data file. Check disk space."},
    {"no room for the format", "out.wav", 20, "Problem in writing rendered data file. Check disk space."},
    {"no room for the frames", "out.wav", 100, "Problem in writing rendered data file. Check disk space."},
};

TEST_F(RenderedDataFile, EveryFailureIsRefusedWithItsTextAndNamesTheFile)
{
    for (const auto& c : kRenderFailures) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.file;
        const bool namesAFolder = *c.file == '\0';
        try {
            // Declared before the sink and so destroyed after it: the sink cleans up while the
            // limit still holds, and the limit is gone by the time the catch block runs.
            CFileSizeLimit fullDisk(c.sizeLimit);
            CRenderedDataFile sink(path);
            const auto buffer = Buffer(0, 100);
            sink.WriteFrames(100, buffer.data());
            sink.Finish();
            ADD_FAILURE() << "no refusal";
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), c.expected);
            EXPECT_EQ(refusal.Kind(), RefusalKind::WriteFailed);
            EXPECT_NE(refusal.Detail().find(path), std::string::npos) << "the detail names the file";
        }
        // The folder itself is rightly still there, so this check is for the other cases.
        if (!namesAFolder) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "the unfinished file is removed";
        }
    }
}

TEST_F(RenderedDataFile, OneDestroyedUnfinishedLeavesNothingBehind)
{
    const std::string path = dir / "out.wav";
    {
        // Finish is not called here: the destructor has to drop what was written.
        CRenderedDataFile sink(path);
        const auto buffer = Buffer(0, 3);
        sink.WriteFrames(3, buffer.data());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "neither the file nor its temporary one";
}

TEST_F(RenderedDataFile, AFailedRenderKeepsTheFileThatWasThere)
{
    const std::vector<std::uint8_t> old(5000, 0x7F);
    const std::string path = dir.Write("take.wav", old);
    try {
        // The old file was written before the limit was set; the 446 bytes of the new one don't
        // fit in 100.
        CFileSizeLimit fullDisk(100);
        CRenderedDataFile sink(path);
        const auto buffer = Buffer(0, 100);
        sink.WriteFrames(100, buffer.data());
        sink.Finish();
        ADD_FAILURE() << "no refusal";
    } catch (const CRefusal& refusal) {
        EXPECT_STREQ(refusal.what(), "Problem in writing rendered data file. Check disk space.");
        // "File too large" is the system's text for EFBIG, which a write past the size limit gives
        // once SIGXFSZ is ignored.
        EXPECT_EQ(refusal.Detail(), path + ": File too large; the file there is unchanged.");
    }
    EXPECT_EQ(ReadBytes(path), old);
    // One entry: take.wav, with no temporary file beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()),
        1);
}

TEST_F(RenderedDataFile, ALinkIsReplacedAndItsTargetNeverWritten)
{
    struct Case {
        const char* name;
        bool targetExists;
    };
    const Case cases[] = {{"a link to an empty file", true}, {"a dangling link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir / (std::string(c.name) + ".target");
        // The target starts empty, so a single byte written through the link would show.
        if (c.targetExists) WriteBytes(target, {});
        const std::string link = dir / (std::string(c.name) + ".wav");
        std::filesystem::create_symlink(target, link);
        CRenderedDataFile sink(link);
        const auto buffer = Buffer(0, 3);
        sink.WriteFrames(3, buffer.data());
        sink.Finish();
        // A regular file must have taken the link's place, with 46 + 12 bytes of its own.
        EXPECT_FALSE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ReadBytes(link).size(), 46u + 12u);
        EXPECT_EQ(std::filesystem::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_TRUE(ReadBytes(target).empty());
        }
    }
}

} // namespace

namespace {

// A pipe as the writer sees it: what it took, and no more than room bytes.
class CPipeBytes : public CByteOutput {
public:
    explicit CPipeBytes(std::size_t roomBytes = SIZE_MAX) : room(roomBytes) {}
    void Write(const void* bytes, std::size_t count) override
    {
        // taken never outgrows room, so the subtraction cannot wrap below zero. A write that
        // doesn't fit is refused whole, with nothing of it taken, and EPIPE gives the "Broken
        // pipe" that the details below expect.
        if (count > room - taken.size()) throw CFileError("write", name, EPIPE);
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        taken.insert(taken.end(), p, p + count);
    }
    const std::string& Name() const override { return name; }

    std::vector<std::uint8_t> taken;

private:
    std::size_t room;
    const std::string name = "the pipe";
};

// A different word for each stage, so that a refusal's text tells which stage raised it.
const CWavFileTexts kPipeTexts = {"open", "header", "frames", "end"};

} // namespace

// Written front to back with the length known first, a render into a pipe
// is the file the render writes, byte for byte.
TEST_F(RenderedDataFile, AStreamedRenderIsTheFileFrontToBack)
{
    for (const auto& c : kRenderCases) {
        SCOPED_TRACE(c.name);
        // The stream writer is told the length when it is made, so the total is summed up first.
        std::uint64_t frames = 0;
        for (int n : c.buffers)
            frames += std::uint64_t(n);
        const std::string path = dir / "render.wav";
        CPipeBytes pipe;
        {
            CRenderedDataFile file(path);
            CWavStreamWriter stream(pipe, frames, kPipeTexts);
            int at = 0;
            for (int n : c.buffers) {
                const auto buffer = Buffer(at, n);
                file.WriteFrames(n, buffer.data());
                stream.Append(buffer.data(), std::uint64_t(n));
                at += n;
            }
            file.Finish();
            stream.Finish();
        }
        EXPECT_EQ(pipe.taken, ReadBytes(path));
    }
}

// Its header has said how long the sound is: a file whose sizes lie is never
// finished, and a reader that goes away is named with the reason.
TEST_F(RenderedDataFile, AStreamedRenderHoldsToItsHeader)
{
    struct Case {
        const char* name;
        std::size_t room;
        std::uint64_t announced;
        int written;
        const char* text;
        const char* detail;
    };
    // Too few frames can only be noticed in Finish, yet the text is the one for frames. 1 << 16
    // frames take 262144 bytes, twice the pipe's room. With room for the header and 99 frames, the
    // hundredth is refused with the text for the end: the last frames may still be waiting when
    // Finish is called.
    const Case cases[] = {
        {"more frames than announced", SIZE_MAX, 10, 11, "frames",
         "the pipe: more frames than its header announced"},
        {"fewer frames than announced", SIZE_MAX, 10, 9, "frames",
         "the pipe: fewer frames than its header announced"},
        {"no room for the header", 20, 10, 10, "header", "the pipe: Broken pipe"},
        {"the reader gone during the frames", 1 << 17, 1 << 16, 1 << 16, "frames", "the pipe: Broken pipe"},
        {"the reader gone at the end", 46 + 4 * 99, 100, 100, "end", "the pipe: Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPipeBytes pipe(c.room);
        try {
            // Made inside the try, because the header alone may already be refused.
            CWavStreamWriter stream(pipe, c.announced, kPipeTexts);
            const auto buffer = Buffer(0, c.written);
            stream.Append(buffer.data(), std::uint64_t(c.written));
            stream.Finish();
            ADD_FAILURE() << "no refusal";
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), c.text);
            EXPECT_EQ(refusal.Kind(), RefusalKind::WriteFailed);
            EXPECT_EQ(refusal.Detail(), c.detail);
        }
    }
}
