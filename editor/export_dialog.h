// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

#include "app/export_commands.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

// The EXPORT dialog: the folder, the name that begins every file's name,
// what to write (the fragments' files, the SFZ instrument, the MIDI files;
// the selected fragment alone when one is selected) and the fragments' sound
// format and rate. The caller reads the request back after OK.
class CExportDialog : public QDialog {
public:
    // selected: the position of the selected fragment, or none. A name given
    // is kept; without one, the name follows the folder's.
    CExportDialog(QWidget* parent, const QString& folder, const QString& name, std::optional<int> selected);

    // The request as the dialog stands; the folder as typed.
    CExportRequest Request() const;

    QLineEdit* folderEdit;
    QPushButton* chooseButton;
    QLineEdit* nameEdit;
    QCheckBox* fragmentsBox;
    QCheckBox* sfzBox;
    QCheckBox* midiBox;
    QCheckBox* selectedOnlyBox;
    QComboBox* formatBox;
    QComboBox* rateBox;
    QDialogButtonBox* buttons;

private:
    void ChooseFolder();
    void FolderEdited();
    void UpdateButtons();

    std::optional<int> selected;
    // The name follows the folder's until the user types one of their own.
    bool nameTyped = false;
};
