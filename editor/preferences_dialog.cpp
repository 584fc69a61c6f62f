// SPDX-License-Identifier: MIT
#include "editor/preferences_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "editor/qt_services.h"
#include "editor/texts.h"

namespace {

// Template 131, in dialog units, with the sound output below it and the
// re-timing below that.
constexpr int kOutputBottom = 161;
constexpr int kRetimingHeight = 52;
constexpr int kWidth = 172, kHeight = kOutputBottom + kRetimingHeight;

// The frame around the level radios. "Manual" sits on its top edge as its title,
// so the frame leaves a gap behind it, as a titled group box does.
class CLevelFrame : public QGroupBox {
public:
    explicit CLevelFrame(QWidget* parent) : QGroupBox(parent) {}
    QPointer<QWidget> title;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QRegion visible(rect());
        if (title) visible -= QRect(mapFromParent(title->pos()), title->size()).adjusted(-2, 0, 2, 0);
        painter.setClipRegion(visible);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
};

struct CRadioPlace {
    const char* id;
    int x, y, width, height;
};

constexpr CRadioPlace kModeRadios[] = {{"1000", 14, 49, 47, 10}, {"1001", 14, 61, 39, 10}};
constexpr CRadioPlace kLevelRadios[] = {
    {"1002", 14, 72, 50, 10}, {"1003", 69, 72, 35, 10}, {"1004", 39, 85, 35, 10},
    {"1005", 14, 97, 35, 10}, {"1006", 56, 97, 45, 10},
};

} // namespace

CPreferencesDialog::CPreferencesDialog(CQtServices& owner, QWidget* parent)
    : CTemplateDialog(kPreferencesCaption, kWidth, kHeight, parent), services(owner)
{
    // Template order, which is also the drawing and the tab order.
    auto* levelFrame = Place(new CLevelFrame(this), 9, 62, 100, 50);

    auto* ok = Place(new QPushButton(kOkCaption, this), 121, 5, 45, 15);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    auto* cancel = Place(new QPushButton(kCancelCaption, this), 121, 23, 45, 15);
    cancel->setObjectName("IDCANCEL");
    auto* help = Place(new QPushButton(kHelpCaption, this), 121, 41, 45, 15);
    help->setObjectName("IDHELP");

    auto* advice = Place(new QLabel(kAmplificationAdviceText, this), 9, 14, 100, 35);
    advice->setTextFormat(Qt::PlainText);
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Place(new QGroupBox(kAmplificationCaption, this), 4, 2, 110, 115);

    QWidget* previous = help;
    setTabOrder(ok, cancel);
    setTabOrder(cancel, help);
    const auto makeRadios = [&](const auto& places, const char* const* captions, QButtonGroup& group) {
        int index = 0;
        for (const CRadioPlace& p : places) {
            auto* radio = Place(new QRadioButton(captions[index], this), p.x, p.y, p.width, p.height);
            radio->setObjectName(p.id);
            // Two groups among siblings: each group, not the parent, is exclusive.
            radio->setAutoExclusive(false);
            group.addButton(radio, index++);
            setTabOrder(previous, radio);
            previous = radio;
        }
    };
    const char* modeCaptions[] = {kAutomaticCaption, kManualCaption};
    makeRadios(kModeRadios, modeCaptions, modeGroup);
    levelFrame->title = modeGroup.button(1);
    makeRadios(kLevelRadios, kLevelCaptions, levelGroup);
    modeGroup.setExclusive(true);
    levelGroup.setExclusive(true);

    // The sound output: Automatic or a system, then one of its devices.
    Place(new QGroupBox(kOutputCaption, this), 4, 119, 162, 38);
    Place(new QLabel(kSystemCaption, this), 10, 131, 30, 10);
    systemBox = Place(new QComboBox(this), 42, 129, 118, 12);
    systemBox->setObjectName("1010");
    systemBox->addItem(kAutomaticSystemCaption, QString());
    for (CAudioBackend backend : kAllBackends)
        systemBox->addItem(BackendTitle(backend), QString(BackendName(backend)));
    Place(new QLabel(kDeviceCaption, this), 10, 144, 30, 10);
    deviceBox = Place(new QComboBox(this), 42, 142, 118, 12);
    deviceBox->setObjectName("1011");
    setTabOrder(previous, systemBox);
    setTabOrder(systemBox, deviceBox);
    PlaceRetiming(kOutputBottom);
    LayOut();

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });
    connect(&modeGroup, &QButtonGroup::idClicked, this, [this](int id) { EnableLevels(id == 1); });
    connect(systemBox, &QComboBox::activated, this, [this](int) { FillDevices({}); });
}

void CPreferencesDialog::FillDevices(const std::string& selected)
{
    deviceBox->clear();
    deviceBox->addItem(kDefaultDeviceCaption, QString());
    const auto backend = BackendNamed(systemBox->currentData().toString().toStdString());
    // Automatic has no device of its own: whichever system answers plays
    // through its default.
    deviceBox->setEnabled(backend.has_value());
    if (!backend) return;
    bool found = selected.empty();
    if (listDevices)
        for (const CDeviceName& device : listDevices(*backend)) {
            deviceBox->addItem(QString::fromStdString(device.description),
                               QString::fromStdString(device.name));
            found = found || device.name == selected;
        }
    // A device that is not there now stays chosen, so that it plays again
    // when it is back.
    if (!found)
        deviceBox->addItem(QString(kDeviceNotThereFormat).arg(QString::fromStdString(selected)),
                           QString::fromStdString(selected));
    const int index = deviceBox->findData(QString::fromStdString(selected));
    deviceBox->setCurrentIndex(std::max(index, 0));
}

CAudioChoice CPreferencesDialog::ChosenAudio() const
{
    CAudioChoice choice;
    choice.backend = BackendNamed(systemBox->currentData().toString().toStdString());
    if (choice.backend) choice.device = deviceBox->currentData().toString().toStdString();
    return choice;
}

QRadioButton* CPreferencesDialog::ModeRadio(int index) const
{
    return static_cast<QRadioButton*>(modeGroup.button(index));
}

QRadioButton* CPreferencesDialog::LevelRadio(int index) const
{
    return static_cast<QRadioButton*>(levelGroup.button(index));
}

// How recordings are brought to the project's tempo, in a block of its own.
void CPreferencesDialog::PlaceRetiming(int top)
{
    // The frame first: a sibling made later lies above it and takes its clicks.
    Place(new QGroupBox(kRetimingCaption, this), 4, top, 162, 48);
    QWidget* previous = deviceBox;
    const char* captions[] = {kRetimeClassicCaption, kRetimeKeepPitchCaption};
    // As wide as their captions: a radio takes the clicks on its caption only.
    const int widths[] = {124, 46};
    for (int index = 0; index < 2; ++index) {
        auto* radio =
            Place(new QRadioButton(captions[index], this), 14, top + 12 + 12 * index, widths[index], 10);
        radio->setObjectName(index == 0 ? "1020" : "1021");
        retimeGroup.addButton(radio, index);
        setTabOrder(previous, radio);
        previous = radio;
    }
    retimeGroup.setExclusive(true);
    keepPitchReason = Place(new QLabel(kKeepPitchMissingText, this), 26, top + 35, 136, 10);
    keepPitchReason->setTextFormat(Qt::PlainText);
    keepPitchReason->setObjectName("keepPitchReason");
}

QRadioButton* CPreferencesDialog::RetimeRadio(int index) const
{
    return static_cast<QRadioButton*>(retimeGroup.button(index));
}

void CPreferencesDialog::EnableLevels(bool enable)
{
    // A disabled radio keeps its check, so the level survives a trip to Automatic.
    for (QAbstractButton* radio : levelGroup.buttons())
        radio->setEnabled(enable);
}

int CPreferencesDialog::DoModal()
{
    if (QAbstractButton* mode = modeGroup.button(modeIndex)) mode->setChecked(true);
    if (QAbstractButton* level = levelGroup.button(levelIndex)) level->setChecked(true);
    EnableLevels(modeIndex != 0);
    // A keep-pitch choice stored by a build that had the stretch shows as classic here.
    const int retime = keepPitchAvailable ? retimeIndex : 0;
    if (QAbstractButton* radio = retimeGroup.button(retime)) radio->setChecked(true);
    RetimeRadio(1)->setEnabled(keepPitchAvailable);
    keepPitchReason->setVisible(!keepPitchAvailable);
    systemBox->setCurrentIndex(
        std::max(systemBox->findData(QString(audio.backend ? BackendName(*audio.backend) : "")), 0));
    FillDevices(audio.device);
    findChild<QPushButton*>("IDOK")->setFocus();

    CQtServices::CModalScope modal(services);
    const int result = exec();
    if (result == QDialog::Accepted) {
        modeIndex = modeGroup.checkedId();
        levelIndex = levelGroup.checkedId();
        retimeIndex = retimeGroup.checkedId();
        audio = ChosenAudio();
    }
    return result;
}
