// SPDX-License-Identifier: MIT
// The preferences dialog and the information dialog: their mapping to the
// settings, their controls and layout, and the one-shot suppression; the
// tempo dialog's layout.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editor/help_wnd.h"
#include "editor/preferences_dialog.h"
#include "editor/tempo_dialog.h"
#include "editor/texts.h"
#include "model/retime_mode.h"
#include "tests/editor/editor_fixture.h"

namespace {

using DialogsTest = EditorTest;

// Returns null when the open window is not the preferences dialog. The failed expectation does not
// stop the caller, so each caller checks the pointer before it uses it.
CPreferencesDialog* Preferences(QWidget* modal)
{
    auto* dialog = dynamic_cast<CPreferencesDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
    return dialog;
}

TEST_F(DialogsTest, PreferencesOpenWithTheStoredSettings)
{
    // The stored level and the radio index run in opposite directions: index = 4 - level, so level
    // 0 is the last radio and level 4 the first.
    struct Case {
        CAmplification stored;
        int mode;
        int level; // index of the checked level radio
    };
    // The stored pair {1, 3}, for example, must check mode radio 1 and level radio 4 - 3 = 1. Two
    // cases have mode 0, so that the greyed levels are looked at with different checks.
    const Case cases[] = {{{0, 2}, 0, 2}, {{1, 0}, 1, 4}, {{1, 4}, 1, 0}, {{0, 4}, 0, 0}, {{1, 3}, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.manual) + "/" + std::to_string(c.stored.level));
        // Stored before StartApp, because the application takes its settings over when it starts.
        WriteAmplification(settings, c.stored);
        StartApp();
        CModalScript script;
        // The step runs inside OnPreferences, while the dialog is open, so it has to be registered
        // first. It may capture by reference because the case and the test's locals outlive that
        // call.
        script.Then([&](QWidget* modal) {
            CPreferencesDialog* d = Preferences(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), "Tamborillo Preferences");
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(d->ModeRadio(i)->isChecked(), i == c.mode) << "mode radio " << i;
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(d->LevelRadio(i)->isChecked(), i == c.level) << "level radio " << i;
                // Greyed under Automatic, and greyed radios keep their check.
                EXPECT_EQ(d->LevelRadio(i)->isEnabled(), c.mode == 1) << "level radio " << i;
            }
            // The dialog's own focus child: the application's focus arrives
            // only with the activation, which a loaded machine delivers late.
            EXPECT_EQ(d->focusWidget(), d->findChild<QPushButton*>("IDOK"));
            PressKey(modal, Qt::Key_Escape);
        });
        app->OnPreferences();
        // The next case writes other settings and needs an application that has yet to read them.
        app.reset();
    }
}

// Each case plays a list of clicks and keys on the open dialog, then compares two results: the
// amplification the application works with, and the text in the settings.
TEST_F(DialogsTest, PreferencesStoreTheChoiceOnlyAfterOK)
{
    using Step = std::function<void(CPreferencesDialog*)>;
    // The table is built before a dialog exists, so a step holds only which radio to click and
    // looks the widget up when it runs. Captures are by value because mode and index are gone by
    // then.
    const auto radio = [](bool mode, int index) -> Step {
        return [=](CPreferencesDialog* d) { ClickWidget(mode ? d->ModeRadio(index) : d->LevelRadio(index)); };
    };
    const auto button = [](const char* id) -> Step {
        return [=](CPreferencesDialog* d) { ClickWidget(d->findChild<QPushButton*>(id)); };
    };
    const Step escape = [](CPreferencesDialog* d) { PressKey(d, Qt::Key_Escape); };
    const Step closeBox = [](CPreferencesDialog* d) { d->close(); };
    const Step manual = radio(true, 1), automatic = radio(true, 0), veryLoud = radio(false, 4),
               veryQuiet = radio(false, 0), ok = button("IDOK"), cancel = button("IDCANCEL");

    struct Case {
        const char* name;
        CAmplification stored;
        std::vector<Step> steps;
        CAmplification expected;
        // True for every case that ends with OK, even when nothing was changed: OK writes both
        // entries regardless.
        bool written;
    };
    // In the second case level 0 is picked under manual and survives the switch back to automatic,
    // hence {0, 0}. In the greyed case the click on radio 4 has no effect, as the mode is still 0,
    // so OK writes level 2 again.
    const Case cases[] = {
        {"manual, very loud", {0, 2}, {manual, veryLoud, ok}, {1, 0}, true},
        {"back to automatic keeps the level", {0, 2}, {manual, veryLoud, automatic, ok}, {0, 0}, true},
        {"very quiet", {1, 2}, {veryQuiet, ok}, {1, 4}, true},
        {"a greyed level cannot be clicked", {0, 2}, {veryLoud, ok}, {0, 2}, true},
        {"OK unchanged", {1, 1}, {ok}, {1, 1}, true},
        {"cancel after changes", {0, 2}, {manual, veryLoud, cancel}, {0, 2}, false},
        {"escape after changes", {0, 2}, {manual, veryQuiet, escape}, {0, 2}, false},
        {"close box after changes", {1, 3}, {automatic, closeBox}, {1, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemorySettings fresh;
        // Empties the fixture's settings, so that no entry of the previous case is left.
        settings = fresh;
        // Suppresses the welcome message, which would otherwise open in StartApp; the line above
        // has removed any earlier entry.
        settings.Write(kOneShotSection, "1", "1");
        WriteAmplification(settings, c.stored);
        StartApp();
        // Marked, to tell a write from none.
        settings.Write(kAmplificationSection, kManualEntry, "untouched");
        // The marks must come after StartApp: the application has read the real values by now, so
        // a cancelled case still expects the stored numbers from Amplification() while the text
        // stays as marked.
        settings.Write(kAmplificationSection, kLevelEntry, "untouched");

        CModalScript script;
        script.Then([&](QWidget* modal) {
            CPreferencesDialog* d = Preferences(modal);
            ASSERT_NE(d, nullptr);
            for (const Step& step : c.steps)
                step(d);
        });
        app->OnPreferences();
        EXPECT_EQ(app->Amplification().manual, c.expected.manual);
        EXPECT_EQ(app->Amplification().level, c.expected.level);
        const std::string manualText = *settings.Read(kAmplificationSection, kManualEntry);
        const std::string levelText = *settings.Read(kAmplificationSection, kLevelEntry);
        if (c.written) {
            EXPECT_EQ(manualText, std::to_string(c.expected.manual));
            EXPECT_EQ(levelText, std::to_string(c.expected.level));
        } else {
            EXPECT_EQ(manualText, "untouched");
            EXPECT_EQ(levelText, "untouched");
        }
        app.reset();
    }
}

// The output: a system, then one of its devices as that system lists them
// now; a device that is gone stays chosen; Automatic has no device.
TEST_F(DialogsTest, TheSoundOutputIsASystemThenOneOfItsDevices)
{
    StartApp();
    struct Case {
        CAudioChoice stored;
        int system;                       // index in the system list
        std::vector<std::string> devices; // as listed
        std::string shown;                // the device shown
        bool deviceEnabled;
    };
    // Each list begins with Default. The stored name and the text shown can differ: "phones" is
    // listed as Headphones. The name "usb" is not among the devices, so a fourth entry is made for
    // it and selected.
    const std::vector<Case> cases = {
        {{}, 0, {"Default"}, "Default", false},
        {{CAudioBackend::Pulse, ""}, 2, {"Default", "Speakers", "Headphones"}, "Default", true},
        {{CAudioBackend::Pulse, "phones"}, 2, {"Default", "Speakers", "Headphones"}, "Headphones", true},
        {{CAudioBackend::Pulse, "usb"},
         2,
         {"Default", "Speakers", "Headphones", "usb (not there now)"},
         "usb (not there now)",
         true},
        {{CAudioBackend::Jack, ""},
         1,
         {"Default", "system:playback_1 and system:playback_2"},
         "Default",
         true},
    };
    // Declared outside the loop, so that it gathers the requests of all the cases in order.
    std::vector<CAudioBackend> asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system << " " << c.stored.device);
        CPreferencesDialog dialog(app->Services(), &Main());
        // The fields carry the choices in and out: they are set before DoModal, which shows them
        // in the controls, and OK puts the new choices back into them.
        dialog.modeIndex = 0;
        dialog.levelIndex = 2;
        dialog.audio = c.stored;
        // Stands in for the machine's real devices, so the result does not depend on the sound
        // hardware. Each pair is the name that is stored, then the text that is shown.
        dialog.listDevices = [&](CAudioBackend backend) {
            asked.push_back(backend);
            if (backend == CAudioBackend::Pulse)
                return std::vector<CDeviceName>{{"speakers", "Speakers"}, {"phones", "Headphones"}};
            return std::vector<CDeviceName>{
                {"system:playback_1,system:playback_2", "system:playback_1 and system:playback_2"}};
        };
        CModalScript script;
        script.Then([&](QWidget*) {
            EXPECT_EQ(dialog.SystemBox()->currentIndex(), c.system);
            std::vector<std::string> listed;
            for (int i = 0; i < dialog.DeviceBox()->count(); ++i)
                listed.push_back(dialog.DeviceBox()->itemText(i).toStdString());
            EXPECT_EQ(listed, c.devices);
            EXPECT_EQ(dialog.DeviceBox()->currentText().toStdString(), c.shown);
            EXPECT_EQ(dialog.DeviceBox()->isEnabled(), c.deviceEnabled);
            dialog.reject();
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
        EXPECT_EQ(dialog.audio, c.stored) << "Cancel leaves the choice";
    }
    EXPECT_EQ(asked, (std::vector<CAudioBackend>{CAudioBackend::Pulse, CAudioBackend::Pulse,
                                                 CAudioBackend::Pulse, CAudioBackend::Jack}))
        << "only a chosen system is asked for its devices";

    // Another system chosen: its devices, from its default; OK keeps them.
    CPreferencesDialog dialog(app->Services(), &Main());
    dialog.modeIndex = 0;
    dialog.levelIndex = 2;
    dialog.audio = {CAudioBackend::Jack, ""};
    dialog.listDevices = [](CAudioBackend) { return std::vector<CDeviceName>{{"speakers", "Speakers"}}; };
    CModalScript script;
    script.Then([&](QWidget*) {
        dialog.SystemBox()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is emitted here. The device list must be that of the new system before the next
        // line picks from it.
        Q_EMIT dialog.SystemBox()->activated(2);
        // Entry 0 is Default, so entry 1 is the first real device, stored as "speakers".
        dialog.DeviceBox()->setCurrentIndex(1);
        ClickWidget(dialog.findChild<QPushButton*>("IDOK"));
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.audio, (CAudioChoice{CAudioBackend::Pulse, "speakers"}));
}

TEST_F(DialogsTest, TheSoundOutputChosenIsKeptInTheSettings)
{
    settings.Write("Audio", "Backend", "pulse");
    settings.Write("Audio", "Device", "headset");
    StartApp();
    // Cancel goes first because OK overwrites the stored choice, and the second pass again expects
    // to find PulseAudio selected. One application serves both.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CModalScript script;
        script.Then([&](QWidget* modal) {
            CPreferencesDialog* d = Preferences(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->SystemBox()->currentText().toStdString(), "PulseAudio (or PipeWire)");
            d->SystemBox()->setCurrentIndex(0); // Automatic
            Q_EMIT d->SystemBox()->activated(0);
            ClickWidget(d->findChild<QPushButton*>(ok ? "IDOK" : "IDCANCEL"));
        });
        app->OnPreferences();
        EXPECT_EQ(settings.Read("Audio", "Backend").value_or(""), ok ? "auto" : "pulse");
        // With value_or, an entry that is missing and one that is empty both count as no device.
        EXPECT_EQ(settings.Read("Audio", "Device").value_or(""), ok ? "" : "headset");
    }
}

TEST_F(DialogsTest, TheTwoRadioGroupsAreSeparate)
{
    StartApp();
    CPreferencesDialog dialog(app->Services(), &Main());
    // Shown without DoModal, so the test can click and check in sequence with no script.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Manual has to be chosen first, since the level radios take no clicks under Automatic.
    ClickWidget(dialog.ModeRadio(1));
    ClickWidget(dialog.LevelRadio(3));
    // This click must clear level radio 3 and leave mode radio 1 alone, which holds only if each
    // group excludes within itself.
    ClickWidget(dialog.LevelRadio(1));
    EXPECT_TRUE(dialog.ModeRadio(1)->isChecked());
    EXPECT_TRUE(dialog.LevelRadio(1)->isChecked());
    EXPECT_FALSE(dialog.LevelRadio(3)->isChecked());
    ClickWidget(dialog.ModeRadio(0));
    EXPECT_FALSE(dialog.ModeRadio(1)->isChecked());
    EXPECT_TRUE(dialog.LevelRadio(1)->isChecked());
}

TEST_F(DialogsTest, TheReTimingChoiceIsStoredAfterOKAndEveryReTimingFollowsIt)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        int shown;         // the radio checked when the dialog opens
        int click;         // the radio clicked, -1: none
        const char* leave; // IDOK or IDCANCEL
        RetimeMode expected;
    };
    const Case cases[] = {
        {"classic by default, keep pitch chosen", std::nullopt, 0, 1, "IDOK", RetimeMode::KeepPitch},
        {"keep pitch stored, classic chosen", "1", 1, 0, "IDOK", RetimeMode::Classic},
        {"cancel keeps the stored choice", "1", 1, 0, "IDCANCEL", RetimeMode::KeepPitch},
        {"anything else stored is classic", "yes", 0, -1, "IDOK", RetimeMode::Classic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GTEST_SKIP returns from the whole test, so in such a build no case runs.
        if (!KeepPitchAvailable()) GTEST_SKIP() << "this build cannot keep the pitch";
        CMemorySettings fresh;
        settings = fresh;
        settings.Write(kOneShotSection, "1", "1");
        if (c.stored) settings.Write(kRetimingSection, kKeepPitchEntry, *c.stored);
        StartApp();
        EXPECT_EQ(app->Project().slots.retimer, RetimerFor(ReadRetimeMode(settings))) << "read at start";
        CModalScript script;
        script.Then([&](QWidget* modal) {
            CPreferencesDialog* d = Preferences(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->RetimeRadio(c.shown)->isChecked());
            EXPECT_TRUE(d->RetimeRadio(1)->isEnabled());
            EXPECT_FALSE(d->findChild<QLabel*>("keepPitchReason")->isVisible());
            if (c.click >= 0) ClickWidget(d->RetimeRadio(c.click));
            ClickWidget(d->findChild<QPushButton*>(c.leave));
        });
        app->OnPreferences();
        // Compared as a mode and not as text, so the case does not depend on how the choice is
        // spelled in the settings.
        EXPECT_EQ(ReadRetimeMode(settings), c.expected);
        // The slots' re-timer is the one every grid, tempo change and reload uses.
        EXPECT_EQ(app->Project().slots.retimer, RetimerFor(c.expected));
        app.reset();
    }
}

TEST_F(DialogsTest, WithoutTheStretchKeepPitchIsGreyedAndSaysWhy)
{
    StartApp();
    CPreferencesDialog dialog(app->Services(), &Main());
    // A keep-pitch choice meets a build without the stretch: index 1 goes in, and radio 0 must
    // show.
    dialog.retimeIndex = 1;
    dialog.keepPitchAvailable = false;
    CModalScript script;
    script.Then([&](QWidget*) {
        EXPECT_TRUE(dialog.RetimeRadio(0)->isChecked())
            << "a choice this build cannot follow shows as classic";
        EXPECT_FALSE(dialog.RetimeRadio(1)->isEnabled());
        auto* reason = dialog.findChild<QLabel*>("keepPitchReason");
        EXPECT_TRUE(reason->isVisible());
        EXPECT_EQ(reason->text().toStdString(), kKeepPitchMissingText);
        // A click on a disabled radio does nothing, so OK hands back 0 in place of the 1 that was
        // set above.
        ClickWidget(dialog.RetimeRadio(1));
        ClickWidget(dialog.findChild<QPushButton*>("IDOK"));
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.retimeIndex, 0);
}

// The names of the controls that Tab reaches, from first on.
std::vector<std::string> TabOrder(QWidget* first, int count)
{
    std::vector<std::string> names;
    // The focus chain is a ring that also holds widgets Tab skips, hence the test of the policy.
    // It does not ask whether a widget is enabled, so greyed radios are listed too. The ring must
    // hold at least one widget with a Tab policy, or the walk would not end.
    for (QWidget* w = first; int(names.size()) < count; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) names.push_back(w->objectName().toStdString());
    return names;
}

// Every caption fits its control in the font the dialog really uses, and the
// tab order is the template's.
TEST_F(DialogsTest, DialogsKeepTheirTemplatesLayoutInTheRealFont)
{
    StartApp();
    CPreferencesDialog preferences(app->Services(), &Main());
    COneShotDialog information(kWelcomeMessageId, settings, app->Services(), &Main());
    CTempoDialog firstTempo(app->Services(), false, -1, &Main());
    CTempoDialog retime(app->Services(), true, 29400, &Main());
    for (QDialog* dialog :
         std::initializer_list<QDialog*>{&preferences, &information, &firstTempo, &retime}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            SCOPED_TRACE(b->text().toStdString());
            // A push button's caption with a little border; a radio or check
            // box also needs its indicator, which its size hint counts.
            if (qobject_cast<QPushButton*>(b))
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 6, b->width());
            else
                EXPECT_LE(b->sizeHint().width(), b->width());
            EXPECT_LE(b->fontMetrics().height(), b->height());
            EXPECT_TRUE(dialog->rect().contains(b->geometry()));
        }
        for (QLabel* l : dialog->findChildren<QLabel*>()) {
            SCOPED_TRACE(l->text().left(30).toStdString());
            // Word wrap makes the needed height depend on the width: a wider font gives more
            // lines, and the last ones would be cut off if this failed.
            EXPECT_LE(l->heightForWidth(l->width()), l->height());
        }
        for (QGroupBox* g : dialog->findChildren<QGroupBox*>()) {
            EXPECT_LE(g->minimumSizeHint().width(), g->width()) << g->title().toStdString();
            EXPECT_TRUE(dialog->rect().contains(g->geometry()));
        }
        dialog->hide();
    }
    // Object names are unique only within one dialog: "1003" is one of the controls here and the
    // check box in the information dialog below.
    EXPECT_EQ(TabOrder(preferences.findChild<QWidget*>("IDOK"), 12),
              (std::vector<std::string>{"IDOK", "IDCANCEL", "IDHELP", "1000", "1001", "1002", "1003", "1004",
                                        "1005", "1006", "1010", "1011"}));
    EXPECT_EQ(TabOrder(information.findChild<QWidget*>("IDOK"), 2),
              (std::vector<std::string>{"IDOK", "1003"}));
    EXPECT_EQ(TabOrder(retime.TempoField(), 4),
              (std::vector<std::string>{"1000", "IDOK", "IDCANCEL", "IDHELP"}));
}

TEST_F(DialogsTest, PreferencesHelpOpensThePageAboutSoundWhichStaysUsable)
{
    StartApp();
    CModalScript script;
    script.Then([&](QWidget* modal) {
        CPreferencesDialog* d = Preferences(modal);
        ASSERT_NE(d, nullptr);
        ClickWidget(d->findChild<QPushButton*>("IDHELP"));
        CHelpWnd* help = Main().HelpWindow();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
        EXPECT_EQ(help->Page().toStdString(), kHelpSoundPage);
        EXPECT_TRUE(d->isVisible()) << "Help does not close the dialog";
        // The help takes clicks while the dialog is open.
        QPushButton* contents = nullptr;
        for (QPushButton* b : help->findChildren<QPushButton*>())
            if (b->text() == "Contents") contents = b;
        ASSERT_NE(contents, nullptr);
        // A modal dialog normally blocks the other windows of its application, so this click
        // arrives only if the help window is exempt.
        ClickWidget(contents);
        EXPECT_EQ(help->Page().toStdString(), kHelpContentsPage);
        PressKey(modal, Qt::Key_Escape);
    });
    app->OnPreferences();
}

TEST_F(DialogsTest, TheWelcomeComesUntilItIsSuppressedWithOK)
{
    using Answer = std::function<void(QWidget*)>;
    const Answer tickAndOk = [](QWidget* m) {
        ClickWidget(m->findChild<QCheckBox*>("1003"));
        ClickWidget(m->findChild<QPushButton*>("IDOK"));
    };
    const Answer ok = [](QWidget* m) { ClickWidget(m->findChild<QPushButton*>("IDOK")); };
    const Answer tickAndEscape = [](QWidget* m) {
        ClickWidget(m->findChild<QCheckBox*>("1003"));
        PressKey(m, Qt::Key_Escape);
    };
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::optional<Answer> answer; // none: the welcome must not come
        std::optional<std::string> storedAfter;
    };
    // Only a number other than zero suppresses: "2" does, "0" and "yes" do not. The entry is
    // written only by OK with the box ticked, so "yes" stays as it was after a plain OK.
    const Case cases[] = {
        {"first start, ticked", std::nullopt, tickAndOk, "1"},
        {"first start, not ticked", std::nullopt, ok, std::nullopt},
        {"ticked, then Escape", std::nullopt, tickAndEscape, std::nullopt},
        {"suppressed", "1", std::nullopt, "1"},
        {"suppressed by another number", "2", std::nullopt, "2"},
        {"zero", "0", tickAndOk, "1"},
        {"words", "yes", ok, "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemorySettings fresh;
        settings = fresh;
        if (c.stored) settings.Write(kOneShotSection, "1", *c.stored);
        MakeApp();
        // The welcome opens inside StartApp, so the script must be ready before that call.
        CModalScript script;
        if (c.answer)
            script.Then([&](QWidget* modal) {
                EXPECT_EQ(modal->windowTitle().toStdString(), "For your information...");
                EXPECT_EQ(modal->findChild<QLabel*>("1004")->text().toStdString(), kWelcomeText);
                EXPECT_FALSE(modal->findChild<QCheckBox*>("1003")->isChecked());
                (*c.answer)(modal);
            });
        StartApp();
        EXPECT_EQ(settings.Read(kOneShotSection, "1"), c.storedAfter);
        {
            COneShotDialog again(kWelcomeMessageId, settings, app->Services(), nullptr);
            // The test of storedAfter itself comes first, as an empty optional must not be
            // dereferenced. A value of "1" or "2" gives true here.
            EXPECT_EQ(again.dontShowAgain, c.storedAfter && *c.storedAfter != "0" && *c.storedAfter != "yes");
        }
        app.reset();
    }
}

TEST_F(DialogsTest, ASuppressedMessageReturnsOKWithoutShowingAnything)
{
    settings.Write(kOneShotSection, "1", "1");
    StartApp();
    CModalScript script; // no modal window may open
    COneShotDialog dialog(kWelcomeMessageId, settings, app->Services(), &Main());
    // The caller gets the same answer as after a click on OK.
    EXPECT_EQ(dialog.ShowUnlessSuppressed(), QDialog::Accepted);
    EXPECT_EQ(script.Handled(), 0);
}

} // namespace
