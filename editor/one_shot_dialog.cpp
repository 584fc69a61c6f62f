// SPDX-License-Identifier: MIT
#include "editor/one_shot_dialog.h"

#include <charconv>
#include <string>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "editor/qt_services.h"
#include "editor/texts.h"
#include "platform/settings.h"

namespace {

// Template 132, in dialog units.
constexpr int kWidth = 227, kHeight = 121;

// Only a whole number other than 0 suppresses: a hand-edited "yes" does not.
bool Suppressed(const CSettingsStore& settings, std::int32_t messageId)
{
    const auto value = settings.Read(kOneShotSection, std::to_string(messageId));
    if (!value) return false;
    long long number = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, number);
    // The number has to use up the whole text: "1" suppresses, "0" does not, "1x" stops before the
    // end, and an empty or overflowing value returns an error.
    return error == std::errc() && end == last && number != 0;
}

} // namespace

const char* OneShotMessage(std::int32_t messageId)
{
    return messageId == kWelcomeMessageId ? kWelcomeText : "";
}

// dontShowAgain is worked out from the parameters store and id, because the settings member is
// declared after it and is not bound yet.
COneShotDialog::COneShotDialog(std::int32_t id, CSettingsStore& store, CQtServices& owner, QWidget* parent)
    : CTemplateDialog(kInformationCaption, kWidth, kHeight, parent), messageId(id),
      dontShowAgain(Suppressed(store, id)), settings(store), services(owner)
{
    auto* ok = Place(new QPushButton(kOkCaption, this), 172, 101, 50, 14);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    check = Place(new QCheckBox(kDontShowAgainCaption, this), 5, 106, 83, 10);
    check->setObjectName("1003");
    auto* line = Place(new QFrame(this), 5, 101, 160, 1);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* message = Place(new QLabel(OneShotMessage(messageId), this), 5, 5, 215, 90);
    message->setObjectName("1004");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTabOrder(ok, check);
    LayOut();

    // accept is virtual, so this click reaches COneShotDialog::accept, which stores the choice.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

int COneShotDialog::ShowUnlessSuppressed()
{
    if (dontShowAgain) return QDialog::Accepted;
    // The same dialog can be run again after Escape, and a tick left from that time must not
    // count.
    check->setChecked(false);
    findChild<QPushButton*>("IDOK")->setFocus();
    // Lives until exec returns, so it spans the whole time the box is open.
    CQtServices::CModalScope modal(services);
    return exec();
}

void COneShotDialog::accept()
{
    // Keeping the choice in the member makes a further ShowUnlessSuppressed on this object return
    // at once, without reading the settings again.
    dontShowAgain = check->isChecked();
    if (dontShowAgain) settings.Write(kOneShotSection, std::to_string(messageId), "1");
    QDialog::accept();
}
