// SPDX-License-Identifier: MIT
// At a display scale of 2 the pictures are drawn in exact 2 x 2 blocks, and the
// mouse still speaks in 608 x 410 points; at every whole scale the window
// shows exactly what Qt's scaling of the 1x frames would.
#include <QImage>
#include <QPainter>

#include "app/texts.h"
#include "editor/fragment_wnd.h"
#include "editor/pattern_wnd.h"
#include "editor/picture_image.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Qt reads the factor when each test's application is made.
class ScaledTest : public EditorTest {
protected:
    void SetUp() override
    {
        qputenv("QT_SCALE_FACTOR", "2");
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        qunsetenv("QT_SCALE_FACTOR");
    }
};

TEST_F(ScaledTest, EveryPixelOfThePictureBecomesOneBlockOfTwoByTwo)
{
    StartApp();
    ASSERT_EQ(Main().devicePixelRatioF(), 2.0);
    const QImage shown = Main().grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1216, 820));
    for (int y = 0; y < 410; ++y)
        for (int x = 0; x < 608; ++x) {
            const QRgb colour = FramePixel(Main(), x, y);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (shown.pixel(2 * x + dx, 2 * y + dy) != colour) {
                        ADD_FAILURE() << "device pixel " << 2 * x + dx << "," << 2 * y + dy << " differs";
                        return;
                    }
        }
}

// The window as it was drawn when every paint had Qt scale each child's 1x
// frame (nearest neighbour), at the scale.
QImage ScaledByQt(CMainWnd& main, int scale)
{
    QImage image(608 * scale, 410 * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    for (CPictureWnd* child : main.findChildren<CPictureWnd*>(Qt::FindDirectChildrenOnly)) {
        if (auto* canvasWnd = dynamic_cast<CCanvasWnd*>(child))
            painter.drawImage(child->geometry(), CanvasImage(canvasWnd->Canvas()));
        else
            painter.drawImage(child->geometry(), PictureImage(child->Frame()));
    }
    return image;
}

// The first device pixel where the two differ, or an empty text.
std::string FirstDifference(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size()) return "the sizes differ";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return "device pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    return {};
}

class EveryScaleTest : public EditorTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(GetParam()));
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        qunsetenv("QT_SCALE_FACTOR");
    }

    void ExpectShownAsScaledByQt(const char* when)
    {
        SCOPED_TRACE(when);
        const QImage shown = Main().grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(FirstDifference(shown, ScaledByQt(Main(), GetParam())), "");
    }
};

TEST_P(EveryScaleTest, TheWindowShowsWhatQtsScalingOfTheFramesShowed)
{
    StartApp();
    ASSERT_EQ(Main().devicePixelRatio(), GetParam());
    ExpectShownAsScaledByQt("at the start");

    // Fragments, a pattern with them, and a drag preview over the strip, which
    // changes a part of the pattern window only.
    CProject& project = app->Project();
    project.slots.beatLength = 100;
    for (std::int32_t beats : {1, 2, 3, 1, 4, 2, 1, 3, 2, 1, 1, 2}) {
        auto f = std::make_unique<CFragment>();
        f->id = project.NewFragmentId();
        f->lengthBeats = beats;
        f->frames.assign(std::size_t(beats) * 100 * 2, std::int16_t(300 * f->id));
        project.fragments.Append(std::move(f));
    }
    project.patterns.Current().PlaceFragment(2, 3);
    app->fragmentWnd->Redraw();
    app->patternWnd->Redraw();
    ExpectShownAsScaledByQt("with fragments and a pattern");

    const CRect first = app->fragmentWnd->Layout(false).front().rect;
    QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(first.left + 4, 309 + first.top + 10));
    ASSERT_EQ(app->patternWnd->Dragging(), CPatternWnd::DragKind::Fragment);
    QTest::mouseMove(Window(), QPoint(65 + 32 * 6 + 10, 212 + 50));
    ExpectShownAsScaledByQt("during a drag over the strip");
    QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(65 + 32 * 6 + 10, 212 + 50));
    ExpectShownAsScaledByQt("after the drop");
}

INSTANTIATE_TEST_SUITE_P(Scales, EveryScaleTest, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& scale) {
                             return "x" + std::to_string(scale.param);
                         });

TEST_F(ScaledTest, PressesAreTestedInLogicalPoints)
{
    StartApp();
    MakeAnEdit(); // so that NEW asks
    std::vector<std::string> questions;
    CModalScript script;
    script.Then([&](QWidget* modal) {
        questions.push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
        ClickBoxButton(modal, QMessageBox::No);
    });
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(419, 6));  // just right of NEW
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(418, 36)); // NEW's last point
    EXPECT_EQ(questions, std::vector<std::string>{kNewQuestionText});
}

} // namespace
