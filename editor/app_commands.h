// SPDX-License-Identifier: MIT
#pragma once

// The application's commands that the control bar and the keyboard run.
class CAppCommands {
public:
    virtual ~CAppCommands() = default;
    virtual void OnFileNew() = 0;
    virtual void OnFileOpen() = 0;
    virtual void OnFileSave() = 0;
    virtual void OnFileSaveAs() = 0; // the SAVE button with Shift held
    virtual void OnHelpContents() = 0;
    virtual void OnPreferences() = 0;
};
