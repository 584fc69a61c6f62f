// SPDX-License-Identifier: MIT
#include "model/pattern_commands.h"

#include <memory>

#include "model/project.h"
#include "platform/app_services.h"
#include "sound/rendered_data_file.h"
#include "sound/sound_output.h"

namespace {

// The five window commands below ask this first; PlayPatterns and RenderPatterns do not. A loaded
// project has a beat length of -1 or at least 1.
bool HasBeatLength(const CProject& project)
{
    return project.BeatLength() != -1;
}

void RenderAsked(CSoundOutput& engine, const std::vector<CPattern*>& patterns)
{
    CFileDialogRequest request;
    request.save = true;
    request.defaultExtension = "wav";
    request.filter = "Sounds (*.wav)|*.wav||";
    request.overwritePrompt = true;
    const auto path = AskFilePath(request);
    // A cancelled dialog ends here, before the engine is touched.
    if (!path) return;
    RenderPatterns(engine, patterns, *path);
}

} // namespace

void PlayPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns)
{
    engine.BeginCollection();
    // Must stay between BeginCollection and PlayCollection: each call rewinds its pattern to beat
    // 0 and hands it to the engine, to sound together.
    for (CPattern* pattern : patterns) pattern->StartPlayback(engine, 0);
    engine.PlayCollection();
}

void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, const std::string& path)
{
    // The unique_ptr argument selects the sink overload, so this does not call itself.
    RenderPatterns(engine, patterns, std::make_unique<CRenderedDataFile>(path));
}

void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, std::unique_ptr<CSoundSink> sink)
{
    engine.BeginCollection();
    for (CPattern* pattern : patterns) pattern->StartPlayback(engine, 0);
    // Ownership of the sink passes to the engine here.
    engine.RenderCollection(std::move(sink));
}

void PlayCurrentPattern(CProject& project, CSoundOutput& engine)
{
    // A lone pattern needs no collection; StartPlayback hands it over by itself.
    if (HasBeatLength(project)) project.patterns.Current().StartPlayback(engine, 0);
}

void PlayCurrentPatternFrom(CProject& project, CSoundOutput& engine, std::int32_t beat)
{
    if (HasBeatLength(project)) project.patterns.Current().StartPlayback(engine, beat);
}

void PlayCurrentGroup(CProject& project, CSoundOutput& engine)
{
    if (HasBeatLength(project)) PlayPatterns(engine, project.patterns.CurrentGroup());
}

void RenderCurrentPattern(CProject& project, CSoundOutput& engine)
{
    // A list of one, so a single pattern renders along the same path as a group.
    if (HasBeatLength(project)) RenderAsked(engine, {&project.patterns.Current()});
}

void RenderCurrentGroup(CProject& project, CSoundOutput& engine)
{
    if (HasBeatLength(project)) RenderAsked(engine, project.patterns.CurrentGroup());
}
