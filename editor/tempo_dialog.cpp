// SPDX-License-Identifier: MIT
#include "editor/tempo_dialog.h"

#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "editor/qt_services.h"
#include "editor/texts.h"
#include "model/tempo.h"
#include "platform/app_services.h"

namespace {

// In dialog units.
constexpr int kWidth = 206, kHeight = 78;

// The tempo typed: a point or a comma before the decimals, blanks around.
std::optional<double> ParseBpm(QString text)
{
    // The C locale reads only a point as the decimal sign, whatever the user's own locale: " 174,5
    // " becomes "174.5". Two separators, as in "1,234.5", become "1.234.5" and are refused, as is
    // an empty field.
    text = text.trimmed().replace(',', '.');
    bool ok = false;
    const double bpm = QLocale::c().toDouble(text, &ok);
    if (!ok) return std::nullopt;
    return bpm;
}

} // namespace

std::string TempoReadoutText(std::int32_t beatLength)
{
    // An empty text from BpmText stands for a beat length without a tempo.
    const std::string bpm = BpmText(beatLength);
    return bpm.empty() ? kTempoNotSetText : kTempoReadoutPrefix + bpm + kTempoReadoutSuffix;
}

std::string InlineFragmentsKeptText(int count)
{
    // The text for one is a whole clause, the other follows the number: 3 gives "3 fragments hold
    // their own sound...". Both end in the same clause.
    return (count == 1 ? std::string(kOneInlineFragmentKeptText)
                       : std::to_string(count) + kInlineFragmentsKeptText) +
           kInlineFragmentsFitText;
}

CTempoDialog::CTempoDialog(CQtServices& owner, bool hasGrid, std::int32_t currentBeatLength, QWidget* parent)
    : CTemplateDialog(kTempoCaption, kWidth, kHeight, parent), services(owner)
{
    auto* about = Place(new QLabel(hasGrid ? kTempoRetimeText : kTempoFirstText, this), 7, 7, 138, 44);
    about->setObjectName("about");
    about->setTextFormat(Qt::PlainText);
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* caption = Place(new QLabel(kTempoFieldCaption, this), 7, 59, 66, 10);
    field = Place(new QLineEdit(QString::fromStdString(BpmText(currentBeatLength)), this), 76, 57, 50, 13);
    field->setObjectName("1000");
    caption->setBuddy(field);

    auto* ok = Place(new QPushButton(kOkCaption, this), 153, 5, 46, 15);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    auto* cancel = Place(new QPushButton(kCancelCaption, this), 153, 23, 46, 15);
    cancel->setObjectName("IDCANCEL");
    auto* help = Place(new QPushButton(kHelpCaption, this), 153, 41, 46, 15);
    help->setObjectName("IDHELP");
    setTabOrder(field, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, help);
    // LayOut sizes only what Place has recorded and measures the captions, so it follows the last
    // control and its text.
    LayOut();

    connect(ok, &QPushButton::clicked, this, &CTempoDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the caller can set onHelp after construction; left empty, the
        // button does nothing.
        if (onHelp) onHelp();
    });
}

int CTempoDialog::DoModal()
{
    // With the old tempo selected, the first key typed replaces it.
    field->selectAll();
    field->setFocus();
    CQtServices::CModalScope modal(services);
    return exec();
}

void CTempoDialog::accept()
{
    const std::optional<double> bpm = ParseBpm(field->text());
    // No number and a number without a beat length both end up as an empty frames, so one refusal
    // serves both.
    const std::optional<std::int32_t> frames = bpm ? BeatLengthForBpm(*bpm) : std::nullopt;
    if (!frames) {
        ShowWarning(kTempoRefusedText);
        field->selectAll();
        field->setFocus();
        // Without QDialog::accept the loop in exec goes on, and beatLength keeps its earlier
        // value.
        return;
    }
    // Stored before QDialog::accept ends the dialog, so it is ready when DoModal returns.
    beatLength = *frames;
    QDialog::accept();
}
