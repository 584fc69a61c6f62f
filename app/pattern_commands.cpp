// SPDX-License-Identifier: MIT
#include "app/pattern_commands.h"

#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "sound/mixer.h"
#include "sound/rendered_data_file.h"
#include "sound/sound_output.h"

namespace {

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
    if (!path) return;
    try {
        RenderPatterns(engine, patterns, *path);
    } catch (const CRefusal& failure) {
        ShowFatalError(failure.what());
    }
}

} // namespace

void PlayPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns)
{
    engine.BeginCollection();
    for (CPattern* pattern : patterns)
        pattern->StartPlayback(engine, 0);
    engine.PlayCollection();
}

void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, const std::string& path)
{
    RenderPatterns(engine, patterns, std::make_unique<CRenderedDataFile>(path));
}

void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns,
                    std::unique_ptr<CSoundSink> sink)
{
    engine.BeginCollection();
    for (CPattern* pattern : patterns)
        pattern->StartPlayback(engine, 0);
    engine.RenderCollection(std::move(sink));
}

void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, const std::string& path)
{
    CRenderedDataFile file(path);
    RenderPatterns(patterns, beatLength, amplification, file);
}

void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, CSoundSink& sink)
{
    CBusyCursor busy;
    CMixer mixer(amplification);
    mixer.BeginCollection();
    for (CPattern* pattern : patterns) {
        pattern->Rewind(0);
        mixer.AddSource(beatLength, pattern);
    }
    mixer.RenderCollection(sink);
}

void PlayCurrentPattern(CProject& project, CSoundOutput& engine)
{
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
    if (HasBeatLength(project)) RenderAsked(engine, {&project.patterns.Current()});
}

void RenderCurrentGroup(CProject& project, CSoundOutput& engine)
{
    if (HasBeatLength(project)) RenderAsked(engine, project.patterns.CurrentGroup());
}
