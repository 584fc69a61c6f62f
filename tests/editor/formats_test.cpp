// SPDX-License-Identifier: MIT
// Recordings in other formats through the editor's doors: the slot dialog and
// a drop convert them, short work shows no progress, long work shows it with
// Cancel, which leaves the slot as it was and says nothing; a conversion's
// note is one information box, and Reset converts again from the recording.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QProgressDialog>

#include "model/texts.h"
#include "tests/editor/cutting_fixture.h"
#include "tests/import/sound_files.h"

// libsndfile 1.2.0 keeps the Vorbis state of an Ogg file it has written: the
// library's leak, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

namespace {

class FormatsTest : public SlotsTest {
protected:
    void SetUp() override
    {
        SlotsTest::SetUp();
        // Every report of the work is counted, whether its dialog shows, and
        // one of them may cancel.
        app->Services().progressStep = [this](QProgressDialog& dialog) {
            ++progressSteps;
            progressShown = progressShown || dialog.isVisible();
            progressTitle = dialog.labelText().toStdString();
            if (progressSteps == cancelAtStep) dialog.cancel();
        };
    }

    // A tone of frames frames in a file of the format, at rate.
    std::string ToneFile(const std::string& file, int format, int channels, int rate, int frames)
    {
        std::vector<double> samples;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(0.5 * std::sin(2 * std::numbers::pi * 441.0 * (c + 1) * i / rate));
        const std::string path = (dir.path / file).string();
        WriteSoundFile(path, format, channels, rate, samples);
        return path;
    }
    // The converted side files in the test's folder.
    int SideFiles() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            count += entry.path().filename().string().find(".converted") != std::string::npos;
        return count;
    }
    // Long work shows its progress at once.
    void ShowProgressAtOnce() { app->Services().progressDelay = 0; }

    int progressSteps = 0;
    bool progressShown = false;
    int cancelAtStep = -1;
    std::string progressTitle;
};

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int channels;
    int rate;
};

const FormatCase kFormats[] = {
    {"24-bit FLAC at 48 000 Hz", "master.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000},
    {"16-bit mono AIFF", "take.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100},
    {"32-bit float WAV at 96 000 Hz", "studio.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000},
    {"24-bit extensible WAV", "daw.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 44100},
    {"Ogg Vorbis", "loop.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
};

TEST_F(FormatsTest, EveryFormatComesInThroughTheSlotDialogAndADrop)
{
    constexpr int kSeconds = 2;
    for (const bool dropped : {false, true})
        for (const FormatCase& c : kFormats) {
            SCOPED_TRACE(std::string(c.name) + (dropped ? ", dropped" : ", through the dialog"));
            if (Slots().Sample(0)) {
                Slots().RemoveSample(0);
                app->Show(CChanges::Replaced(0));
            }
            const std::string path = ToneFile(c.file, c.format, c.channels, c.rate, kSeconds * c.rate);
            if (dropped)
                Drop(QPoint(150, 35), {Q(path)});
            else
                Load(0, path);
            const CSample* sample = Slots().Sample(0);
            ASSERT_NE(sample, nullptr);
            EXPECT_TRUE(boxTexts.empty());
            EXPECT_EQ(sample->DisplayPath(), path) << "Reset and Reload go back to the recording";
            EXPECT_NE(sample->dataPath.find(".converted"), std::string::npos) << sample->dataPath;
            EXPECT_NEAR(sample->frameCount, kSeconds * 44100, 2) << "its true speed";
            EXPECT_FALSE(progressShown) << "short work shows no progress";
            std::filesystem::remove(path);
        }
}

TEST_F(FormatsTest, ANoteOfTheConversionIsOneInformationBox)
{
    const std::string path = ToneFile("surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, 20000);
    std::vector<QMessageBox::Icon> icons;
    CModalScript script;
    script.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        icons.push_back(box->icon());
        boxTexts.push_back(box->text().toStdString());
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    Load(0, path);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], path + " has 6" + kChannelsNoteText) << "no warning's advice to save";
    EXPECT_EQ(icons[0], QMessageBox::Information);
}

TEST_F(FormatsTest, LongWorkShowsItsProgressAndCancelLeavesTheSlotAsItWas)
{
    const std::string flac = ToneFile("long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 400000);
    ShowProgressAtOnce();

    // Through the dialog and by a drop: cancelled, the slot stays empty,
    // nothing is left behind and nothing is said.
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "through the dialog");
        progressSteps = 0;
        cancelAtStep = 2;
        if (dropped) {
            Drop(QPoint(150, 35), {Q(flac)});
        } else {
            AnswerDialog(flac);
            Click(SlotPoint(0));
        }
        EXPECT_EQ(progressSteps, 2) << "the work stopped at the next step";
        EXPECT_EQ(progressTitle, "Converting long.flac");
        EXPECT_EQ(Slots().Sample(0), nullptr);
        EXPECT_EQ(SideFiles(), 0);
        EXPECT_TRUE(boxTexts.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress dialog is gone";
    }

    // Not cancelled, the dialog runs to its end and goes.
    progressSteps = 0;
    cancelAtStep = -1;
    progressShown = false;
    Load(0, flac);
    EXPECT_GT(progressSteps, 2);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(SideFiles(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FormatsTest, ResetConvertsAgainFromTheRecordingAndItsCancelKeepsTheGrid)
{
    const std::string flac = ToneFile("loop.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 400000);
    LoadWithGrid(0, flac, 0, 352000, 8);
    const std::string converted = Slots().Sample(0)->dataPath;

    // A reset that is cancelled: the sample keeps its grid and its side file.
    ShowProgressAtOnce();
    progressSteps = 0;
    cancelAtStep = 2;
    Click(Cut(588, 34));
    EXPECT_EQ(progressSteps, 2);
    ASSERT_NE(Slots().Sample(0), nullptr);
    EXPECT_TRUE(Slots().Sample(0)->HasGrid());
    EXPECT_EQ(Slots().Sample(0)->dataPath, converted);
    EXPECT_TRUE(std::filesystem::exists(converted));
    EXPECT_TRUE(boxTexts.empty());

    // Run to its end, the recording is converted anew, without a grid.
    cancelAtStep = -1;
    Click(Cut(588, 34));
    ASSERT_NE(Slots().Sample(0), nullptr);
    EXPECT_FALSE(Slots().Sample(0)->HasGrid());
    EXPECT_EQ(Slots().Sample(0)->DisplayPath(), flac);
    EXPECT_NE(Slots().Sample(0)->dataPath.find(".converted"), std::string::npos);
    EXPECT_NEAR(Slots().Sample(0)->frameCount, 400000.0 * 44100 / 48000, 2);
    EXPECT_TRUE(boxTexts.empty());
}

} // namespace
