// SPDX-License-Identifier: MIT
#include "tests/editor/editor_fixture.h"
#include "tests/support/scripted_midi_input.h"

namespace {

// The editor takes notes while it runs: a note-on from the port plays the
// fragment of its key through the device's live voices, handed over to the
// GUI thread first; the port closes with the editor.
TEST_F(EditorTest, TheEditorPlaysTheFragmentOfANotesKeyWhileItRuns)
{
    auto line = std::make_shared<CScriptedMidiInput::CLine>();
    MakeApp();
    app->openMidi = [line](CLiveMidi& midi) {
        std::vector<std::unique_ptr<CMidiInput>> inputs;
        inputs.push_back(std::make_unique<CScriptedMidiInput>(line));
        midi.Open(std::move(inputs));
    };
    StartApp();
    ASSERT_TRUE(line->open);
    AddPlayablePattern(app->Project());

    line->Send(0x90, 37, 127); // the second fragment: one beat of 100 frames
    line->Send(0x90, 60, 127); // no fragment
    EXPECT_TRUE(device.voiceStarts.empty()) << "played on the GUI thread, not the port's";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !device.voiceStarts.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(device.voiceStarts.size(), 1u);
    EXPECT_EQ(device.voiceStarts[0].frameCount, 100u);
    EXPECT_EQ(device.MixVoices(1)[0], 200) << "the second fragment's sound";

    app.reset();
    EXPECT_FALSE(line->open) << "the port closes with the editor";
}

} // namespace
