// SPDX-License-Identifier: MIT
// detect, and the grids and re-timings that come from it or keep the pitch:
// detect's marks, build's "grid": {"detect": N} and "keepPitch", retime's
// --keep-pitch.
#include <nlohmann/json.hpp>

#include "sound/beat_detection.h"
#include "sound/pitch_stretch.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/drum_loops.h"

namespace {

// 16 beats at 120 beats per minute after 0.1 s of silence: the first beat on
// frame 4410, beats of 22 050 frames.
class CliDetectTest : public CliTest {
protected:
    // The base class has set up the temporary folder and the loop member is already synthesised
    // when this body runs, since members are initialised before it; both are needed to write the
    // file.
    CliDetectTest() { WriteBytes(Loop(), WavBytes(loop.frames)); }

    std::string Loop() const { return dir.File("loop.wav"); }
    // Descriptions written under the same name replace one another, so a test that prepares
    // several before running any must give each its own name.
    std::string Description(const std::string& json, const std::string& name = "song.json") const
    {
        return dir.Write(name, std::vector<std::uint8_t>(json.begin(), json.end()));
    }
    // The project build writes from the description, read back.
    void Build(const std::string& json, CProject& built)
    {
        // ASSERT_EQ only works in a function returning void, which is why the project comes back
        // through built. Each call reuses the same output file, so it is read back at once, before
        // a later call writes over it.
        const CResult result = Run({"build", Description(json), dir.File("built.Tamborillo")});
        ASSERT_EQ(result.status, 0) << result.err;
        ReadProjectFile(built, dir.File("built.Tamborillo"));
    }

    const drum_loops::CLoop loop = drum_loops::SynthLoop({"16 beats at 120", 120, 4, 0.5, 0.1});
};

TEST_F(CliDetectTest, PrintsTheTempoTheFirstBeatTheMarksAndTheHits)
{
    if (!BeatDetectionAvailable()) GTEST_SKIP() << "this build has no beat detection";
    const CResult json = Run({"detect", Loop(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto found = nlohmann::json::parse(json.out);
    EXPECT_EQ(found["file"], Loop());
    // The samples are interleaved stereo, two per frame.
    EXPECT_EQ(found["frameCount"], loop.frames.size() / 2);
    EXPECT_NEAR(found["bpm"].get<double>(), 120, 0.1);
    EXPECT_NEAR(found["beatLength"].get<double>(), 22050, 20);
    EXPECT_GT(found["confidence"].get<double>(), 0.8);
    // 220 frames are about 5 ms at 44 100 frames per second.
    EXPECT_NEAR(found["firstBeat"].get<double>(), 4410, 220);
    // Marks around the digit's nine beats, giving beats of 22 050 frames.
    const auto marks = found["grid"]["marks"];
    EXPECT_EQ(found["grid"]["beats"], 9);
    EXPECT_EQ(marks[0], found["firstBeat"]);
    // The division drops the remainder, so spans from 198450 to 198458 frames pass: a mark may lie
    // up to 8 frames past nine exact beats.
    EXPECT_EQ((marks[1].get<int>() - marks[0].get<int>()) / 9, 22050);
    // 16 beats hold 32 eighths, so up to two hits may be missed.
    EXPECT_GE(found["onsets"].size(), 30u) << "a hit on every eighth";

    const CResult text = Run({"detect", Loop()});
    ASSERT_EQ(text.status, 0) << text.err;
    // The expected lines are put together from the JSON values, so both forms of the output have
    // to agree on the marks, the first beat and the hits. The first onset is expected on the very
    // frame of the first beat.
    const std::string first = std::to_string(found["firstBeat"].get<int>());
    for (const std::string& line :
         {"File: " + Loop() + "\n", std::string("\nTempo: 120.00 beats per minute (a beat of "),
          "\nFirst beat: frame " + first + "\n",
          "\nMarks: " + first + " " + std::to_string(marks[1].get<int>()) + " (9 beats of 22050 frames)\n",
          "\nOnsets (" + std::to_string(found["onsets"].size()) + "): " + first + " "})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << " in\n" << text.out;
}

TEST_F(CliDetectTest, ABuildGridsTheBeatsThatDetectFinds)
{
    if (!BeatDetectionAvailable()) GTEST_SKIP() << "this build has no beat detection";
    const auto found = nlohmann::json::parse(Run({"detect", Loop(), "--json"}).out);
    CProject fromMarks, detected, all;
    // The grid object that detect prints is pasted into the description unchanged, so its keys
    // must stay ones that build accepts.
    Build(R"({"slots": [{"dataPath": "loop.wav", "grid": )" + found["grid"].dump() + "}]}", fromMarks);
    Build(R"({"slots": [{"dataPath": "loop.wav", "grid": {"detect": 9}}]})", detected);
    EXPECT_EQ(detected.Save(), fromMarks.Save()) << "detect's marks are the grid build detects";
    const CSample& sample = *detected.slots.Sample(0);
    EXPECT_EQ(sample.framesPerBeat, 22050);
    // Marks around nine beats set the length and place of a beat, not how many there are: the grid
    // is expected to run on over all 16 beats of the recording.
    EXPECT_EQ(sample.beatCount, 16);

    Build(R"({"slots": [{"dataPath": "loop.wav", "grid": {"detect": 16}}]})", all);
    EXPECT_EQ(all.slots.Sample(0)->framesPerBeat, 22050);

    // Run is called directly because Build insists on status 0. 40 beats of 22050 frames would
    // need 882000 frames after the first beat.
    const CResult tooMany =
        Run({"build", Description(R"({"slots": [{"dataPath": "loop.wav", "grid": {"detect": 40}}]})"),
             dir.File("no.Tamborillo")});
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_NE(tooMany.err.find("slots[0].grid.detect: only 16 whole beats follow the first beat found"),
              std::string::npos)
        << tooMany.err;
}

TEST_F(CliDetectTest, RefusesWhatItCannotDetectOrIsNotAsked)
{
    WriteBytes(dir.File("silence.wav"), WavBytes(std::vector<std::int16_t>(2 * 44100, 0)));
    // This test is not skipped without a detector: only the silence case then expects another
    // message, and the others must be refused the same way in either build.
    const std::string noDetector = "made without aubio";
    const struct {
        const char* name;
        // All descriptions are written while this table is built, before the first command runs,
        // hence the separate names b.json and c.json.
        std::vector<std::string> args;
        int status;
        std::string text;
    } cases[] = {
        {"no such file", {"detect", dir.File("none.wav")}, 1, "Couldn't open the requested file."},
        {"not a WAV file", {"detect", Project()}, 1, "File is corrupted or not a valid .WAV."},
        {"silence",
         {"detect", dir.File("silence.wav")},
         1,
         BeatDetectionAvailable() ? "No steady beat can be heard in this recording." : noDetector},
        {"no file named", {"detect"}, 2, "WAV is required"},
        {"detect and marks",
         {"build",
          Description(R"({"slots": [{"dataPath": "loop.wav", "grid": {"detect": 4, "marks": [0, 9]}}]})"),
          dir.File("no.Tamborillo")},
         1,
         "slots[0].grid: gives either detect, or marks and beats, not both."},
        {"no beats to detect",
         {"build", Description(R"({"slots": [{"dataPath": "loop.wav", "grid": {"detect": 0}}]})", "b.json"),
          dir.File("no.Tamborillo")},
         1,
         "slots[0].grid.detect: must be at least 1, not 0."},
        {"keepPitch as a word",
         {"build", Description(R"({"keepPitch": "yes"})", "c.json"), dir.File("no.Tamborillo")},
         1,
         "keepPitch: must be true or false, not \"yes\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
    }
    // The build cases share one output name, so a single check shows that none of them left a
    // project behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("no.Tamborillo")));
}

// 120 to 90 beats per minute, keeping the pitch: the side file holds what the
// stretch makes of the beats.
TEST_F(CliDetectTest, KeepingThePitchStretchesIntoTheSideFile)
{
    const std::int32_t first = 4410, beats = 16;
    // 90 beats per minute make 44100 * 60 / 90 = 29400 frames per beat; with 16 beats and two
    // channels that is 940800 samples. The size is set here, before the stretch gets the buffer to
    // fill.
    std::vector<std::int16_t> expected(std::size_t(beats) * 29400 * 2);
    const std::string description =
        R"({"beatLength": 29400, "keepPitch": true, "slots": [{"dataPath": "loop.wav", "grid": {"marks": [4410, )" +
        std::to_string(first + beats * 22050) + R"(], "beats": 16}}]})";
    // The same marks as in the description, 4410 and 4410 + 16 * 22050 = 357210, so both commands
    // must produce the same sound.
    const std::vector<std::string> retime = {
        "retime",  Loop(), "--marks",       "4410",  std::to_string(first + beats * 22050),
        "--beats", "16",   "--beat-length", "29400", "--keep-pitch"};
    // Without the stretcher both commands must refuse and leave no side file.
    if (!KeepPitchAvailable()) {
        const CResult refused = Run({"build", Description(description), dir.File("no.Tamborillo")});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("slots[0].grid: This build cannot keep the pitch"), std::string::npos)
            << refused.err;
        const CResult retimeRefused = Run(retime);
        EXPECT_EQ(retimeRefused.status, 1);
        EXPECT_NE(retimeRefused.err.find("made without Rubber Band"), std::string::npos) << retimeRefused.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("loop.resampled0.wav")));
        return;
    }
    // The expected sound comes from the same stretch function, so the test checks which frames and
    // lengths the commands hand to it, not how the result sounds.
    StretchKeepingPitch(loop.frames, first, 22050, 29400, expected);

    CProject built;
    Build(description, built);
    EXPECT_EQ(built.slots.Sample(0)->dataPath, dir.File("loop.resampled0.wav"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
    EXPECT_TRUE(ReadBytes(dir.File("loop.resampled0.wav")) == WavBytes(expected));

    const CResult result = Run(retime);
    ASSERT_EQ(result.status, 0) << result.err;
    // The build above has taken number 0, so retime must pick the next name instead of writing
    // over that file.
    EXPECT_EQ(result.out, dir.File("loop.resampled1.wav") + "\n");
    EXPECT_TRUE(ReadBytes(dir.File("loop.resampled1.wav")) == WavBytes(expected)) << "the same bytes again";
}

} // namespace
