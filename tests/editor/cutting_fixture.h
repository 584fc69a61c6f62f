// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/sample_commands.h"
#include "editor/cutting_wnd.h"
#include "editor/source_wnd.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

// The editor with its sample slots and cutting windows, and what their tests
// share: WAV files of known frames, points of each window in the main window's
// coordinates, and boxes answered and remembered.
class SlotsTest : public EditorTest {
protected:
    static constexpr int kSourceTop = 48;
    static constexpr int kCuttingTop = 129;

    void SetUp() override
    {
        EditorTest::SetUp();
        StartApp();
    }

    CSampleSlots& Slots() { return app->Project().slots; }
    CSourceWnd& Source() { return *app->sourceWnd; }
    CCuttingWnd& Cutting() { return *app->cuttingWnd; }

    // Points of the sample slots window, of the cutting window, and of its
    // waveform area (view coordinates), in the main window.
    static QPoint Src(int x, int y) { return {x, y + kSourceTop}; }
    static QPoint Cut(int x, int y) { return {x, y + kCuttingTop}; }
    static QPoint Wave(int vx, int vy) { return {65 + vx, 28 + vy + kCuttingTop}; }

    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Window(), button, Qt::NoModifier, p);
    }
    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Window(), button, Qt::NoModifier, p);
    }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Window(), button, Qt::NoModifier, p);
    }
    void Move(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseEvent(QTest::MouseMove, Window(), Qt::NoButton, modifiers, p);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(from);
        Move(to, modifiers);
        Release(to);
    }

    // Files dropped from a file manager at a point of the slots window.
    void Drop(QPoint inSource, const QStringList& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls.push_back(QUrl::fromLocalFile(f));
        data.setUrls(urls);
        // Drops cannot be sent through the top-level window offscreen: to the
        // window itself, as Qt's drag and drop would deliver them.
        QDragEnterEvent enter(inSource, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Source(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(inSource), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Source(), &drop);
        QCoreApplication::processEvents(); // the drop's imports come after it
    }
    static QString Q(const std::string& s) { return QString::fromStdString(s); }

    // A WAV file of frames whose left sample is the frame index (wrapping) and
    // right its negative.
    std::string CountingWav(const std::string& file, int frameCount)
    {
        return dir.Write(file, WavBytes(CountingFrames(frameCount)));
    }
    // A WAV file of frameCount frames at full scale: every column of its
    // pictures holds full ink in rows 1 to 46.
    std::string LoudWav(const std::string& file, int frameCount)
    {
        return dir.Write(file, WavBytes(std::vector<std::int16_t>(std::size_t(frameCount) * 2, 32767)));
    }

    // The file dialog answers with path (nothing: cancel); the requests are kept.
    void AnswerDialog(std::optional<std::string> path)
    {
        app->Services().SetFileDialog([this, path](const CFileDialogRequest& request) {
            requests.push_back(request);
            return path;
        });
    }

    // A slot filled through a click with the file dialog, and selected.
    void Load(int slot, const std::string& path)
    {
        AnswerDialog(path);
        Click(SlotPoint(slot));
        ASSERT_NE(Slots().Sample(slot), nullptr) << path;
    }
    // A filled slot given a grid by the model, shown in beat mode.
    void LoadWithGrid(int slot, const std::string& path, std::int32_t start, std::int32_t end,
                      std::int32_t beats)
    {
        Load(slot, path);
        app->Show(ApplyGrid(app->Project(), slot, start, end, beats));
        ASSERT_TRUE(Cutting().BeatMode());
    }
    static QPoint SlotPoint(int slot) { return Src(slot % 2 == 0 ? 150 : 400, slot / 2 == 0 ? 35 : 60); }

    // Answers the next box with a button and keeps its text.
    std::function<void(QWidget*)> Answer(QMessageBox::StandardButton button)
    {
        return [this, button](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) boxTexts.push_back(box->text().toStdString());
            ClickBoxButton(modal, button);
        };
    }

    // Buffers the scripted device has been given, and its resets.
    std::size_t Writes() const { return device.writes.size(); }
    int Resets() const { return device.resetCount; }

    std::vector<CFileDialogRequest> requests;
    std::vector<std::string> boxTexts;
};

// The colour a pixel of a composed frame shows.
inline QRgb ColourAt(const CPicture& frame, int x, int y)
{
    const CRgbQuad& e = frame.ColourTable()[frame.At(x, y)];
    return qRgb(e.red, e.green, e.blue);
}

inline QRgb Rgb(std::uint32_t colour)
{
    return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
}
