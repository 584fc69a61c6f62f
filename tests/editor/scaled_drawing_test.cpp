// SPDX-License-Identifier: MIT
// At a display scale of 2 the pictures are drawn in exact 2 x 2 blocks, and the
// mouse still speaks in 608 x 410 points.
#include <QImage>

#include "app/texts.h"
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
