// SPDX-License-Identifier: MIT
#include "editor/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/texts.h"

namespace {

// Builds the export form and turns its state into a CExportRequest; the writing itself is left to
// the caller. The constructor fills the widgets first and connects them last, so setting the
// initial values triggers none of the handlers. From then on each edit of a text field or toggle
// of a content box rechecks whether OK may be pressed, and folder changes also pass through
// FolderEdited, which renames the export until nameTyped is set.
constexpr const char* kExportDialogCaption = "Export";
constexpr const char* kExportFolderLabel = "Folder:";
constexpr const char* kExportChooseCaption = "Choose...";
constexpr const char* kExportNameLabel = "Names begin with:";
constexpr const char* kExportWhatLabel = "Export:";
constexpr const char* kExportFragmentsCaption = "Fragments as sound files";
constexpr const char* kExportSfzCaption = "SFZ instrument (with the fragments' files)";
constexpr const char* kExportMidiCaption = "MIDI file of each pattern and group";
constexpr const char* kExportSelectedOnlyCaption = "Only the selected fragment";
constexpr const char* kExportFormatLabel = "Format:";
constexpr const char* kExportRateLabel = "Rate:";
constexpr const char* kExportChooseFolderCaption = "Export into";

// The formats in the order the list shows them; the first is our own.
struct CEncodingChoice {
    CSampleEncoding encoding;
    const char* caption;
};
// A combo box selects the first item it is given, so the first entry is also the default format.
constexpr CEncodingChoice kEncodings[] = {
    {CSampleEncoding::Wav16, "WAV, 16-bit"},          {CSampleEncoding::Wav24, "WAV, 24-bit"},
    {CSampleEncoding::WavFloat, "WAV, 32-bit float"}, {CSampleEncoding::Flac16, "FLAC, 16-bit"},
    {CSampleEncoding::Flac24, "FLAC, 24-bit"},        {CSampleEncoding::OggVorbis, "Ogg Vorbis"},
};

// Splits off the last three digits: 44100 becomes "44" and "100". It expects at least four digits;
// 800 would leave the first group empty.
QString RateCaption(int rate)
{
    // 44 100 Hz, with the thin gap the help uses.
    const QString digits = QString::number(rate);
    return digits.left(digits.size() - 3) + QChar(' ') + digits.right(3) + " Hz";
}

} // namespace

CExportDialog::CExportDialog(QWidget* parent, const QString& folder, const QString& name,
                             std::optional<int> selectedFragment)
    : QDialog(parent), folderEdit(new QLineEdit(folder, this)),
      chooseButton(new QPushButton(kExportChooseCaption, this)), nameEdit(new QLineEdit(name, this)),
      fragmentsBox(new QCheckBox(kExportFragmentsCaption, this)),
      sfzBox(new QCheckBox(kExportSfzCaption, this)), midiBox(new QCheckBox(kExportMidiCaption, this)),
      selectedOnlyBox(new QCheckBox(kExportSelectedOnlyCaption, this)), formatBox(new QComboBox(this)),
      rateBox(new QComboBox(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      selected(selectedFragment)
{
    setObjectName("CExportDialog");
    setWindowTitle(kExportDialogCaption);
    folderEdit->setObjectName("folder");
    nameEdit->setObjectName("name");
    folderEdit->setMinimumWidth(280);
    for (QCheckBox* box : {fragmentsBox, sfzBox, midiBox})
        box->setChecked(true);
    // With no selected fragment the box stays unchecked and disabled, so Request cannot narrow the
    // export.
    selectedOnlyBox->setEnabled(selected.has_value());
    // The encoding travels as the item's data, which Request casts back, so the order of the list
    // need not match the enum's.
    for (const CEncodingChoice& choice : kEncodings)
        formatBox->addItem(choice.caption, int(choice.encoding));
    for (int rate : kExportRates)
        rateBox->addItem(RateCaption(rate), rate);
    // A name given (the project file's, the last export's) stays; without
    // one the name follows the folder's.
    nameTyped = !name.isEmpty();
    // cleanPath drops a trailing slash, after which fileName would be empty: "/music/song/" gives
    // "song".
    if (!nameTyped) nameEdit->setText(QFileInfo(QDir::cleanPath(folder)).fileName());
    buttons->button(QDialogButtonBox::Ok)->setText(kOkCaption);
    buttons->button(QDialogButtonBox::Cancel)->setText(kCancelCaption);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(chooseButton);
    auto* what = new QVBoxLayout;
    for (QCheckBox* box : {fragmentsBox, sfzBox, midiBox, selectedOnlyBox})
        what->addWidget(box);
    auto* form = new QFormLayout;
    form->addRow(kExportFolderLabel, folderRow);
    form->addRow(kExportNameLabel, nameEdit);
    form->addRow(kExportWhatLabel, what);
    form->addRow(kExportFormatLabel, formatBox);
    form->addRow(kExportRateLabel, rateBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(chooseButton, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    // textEdited fires for the user's typing but not for setText, so a name filled in from the
    // folder does not count as typed.
    connect(folderEdit, &QLineEdit::textEdited, this, [this] { FolderEdited(); });
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { nameTyped = true; });
    // textChanged also fires for setText, so OK follows names and folders set by code too.
    for (QLineEdit* edit : {folderEdit, nameEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    for (QCheckBox* box : {fragmentsBox, sfzBox, midiBox})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No connected signal has fired yet, so the first state of OK is set by hand.
    UpdateButtons();
}

CExportRequest CExportDialog::Request() const
{
    CExportRequest request;
    // The folder becomes bytes in the system's file name encoding, while the name below becomes
    // UTF-8.
    request.folder = QFile::encodeName(folderEdit->text()).toStdString();
    request.projectName = nameEdit->text().toStdString();
    request.what = CExportChoice{fragmentsBox->isChecked(), sfzBox->isChecked(), midiBox->isChecked()};
    request.format.encoding = CSampleEncoding(formatBox->currentData().toInt());
    request.format.rate = rateBox->currentData().toInt();
    // Tests whether a position is present, not its value, so fragment 0 counts as selected.
    // Otherwise request.only keeps its default.
    if (selected && selectedOnlyBox->isChecked()) request.only = {*selected};
    return request;
}

void CExportDialog::ChooseFolder()
{
    // Qt's own dialog, as every file dialog of the editor.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, kExportChooseFolderCaption, folderEdit->text(), QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty string; the folder then stays as it was.
    if (chosen.isEmpty()) return;
    folderEdit->setText(chosen);
    // setText emits no textEdited, so the name has to be updated explicitly here.
    FolderEdited();
}

void CExportDialog::FolderEdited()
{
    // A name the user has emptied still counts as typed: it stays empty, and OK stays disabled,
    // when the folder changes.
    if (!nameTyped) nameEdit->setText(QFileInfo(QDir::cleanPath(folderEdit->text())).fileName());
    UpdateButtons();
}

void CExportDialog::UpdateButtons()
{
    // selectedOnlyBox is left out because it only narrows the export and produces no file by
    // itself.
    const bool something = fragmentsBox->isChecked() || sfzBox->isChecked() || midiBox->isChecked();
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(something && !folderEdit->text().trimmed().isEmpty() &&
                     !nameEdit->text().trimmed().isEmpty());
}
