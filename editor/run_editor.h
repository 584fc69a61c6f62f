// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class CEditorApp;
class CSettingsStore;
class CSoundDevice;

// The editor from its command line to its end, as main runs it with the sound
// card and the user's settings. started is called once the start-up has
// begun, before the event loop runs (a test drives the editor from there).
// Returns the process's exit status.
int RunEditor(int& argc, char** argv, CSoundDevice& device, CSettingsStore& settings,
              const std::function<void(CEditorApp&)>& started = {});
