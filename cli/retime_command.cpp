// SPDX-License-Identifier: MIT
#include "app/sample_commands.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "model/project.h"
#include "model/retime_mode.h"

int RetimeCommand(const CRetimeRequest& request, CCliContext& context)
{
    // A project of one sample whose beat length is already the one asked for:
    // the grid marks then re-time the sample exactly as the editor would bring
    // a second recording to the project's beat length.
    CProject project;
    constexpr int kSlot = 0;
    const CCliReport report(context.services);
    if (ImportSample(project, kSlot, request.wavPath, report).refused) return 1;
    project.slots.beatLength = request.beatLength;
    project.slots.retimer = RetimerFor(request.keepPitch ? RetimeMode::KeepPitch : RetimeMode::Classic);
    if (ApplyGrid(project, kSlot, request.startMark, request.endMark, request.beats, report).refused)
        return 1;
    context.out << project.slots.Sample(kSlot)->dataPath << '\n';
    return 0;
}
