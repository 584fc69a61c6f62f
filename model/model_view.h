// SPDX-License-Identifier: MIT
#pragma once

// What the model tells the windows that show it. The editor implements it; the
// command-line tool and the player library use this do-nothing version.
class CModelView {
public:
    virtual ~CModelView() = default;
    // The cutting window shows the slot anew (-1: no slot).
    virtual void ShowSlot(int) {}
    // A slot was filled or emptied: its label picture must be made or dropped.
    virtual void SlotChanged(int) {}
    virtual void RedrawSampleSlots() {}
    virtual void RedrawFragments() {}
    virtual void RedrawPatterns() {}
    // The project has just been cleared (New, or an Open that failed): views
    // of it start over, before the redraws that follow.
    virtual void ProjectCleared() {}
    // An edit has ended and changed the project: what plays should follow it
    // from what is not yet heard.
    virtual void ProjectEdited() {}
};
