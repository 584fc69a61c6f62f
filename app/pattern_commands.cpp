// SPDX-License-Identifier: MIT
#include "app/pattern_commands.h"

#include "app/render_target.h"
#include "app/texts.h"
#include "model/history.h"
#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "sound/mixer.h"
#include "sound/rendered_data_file.h"
#include "sound/sound_output.h"
#include "sound/wav_writer.h"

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
    // Both cases: on Linux the dialog matches names with their letter case.
    request.filter = "Sounds (*.wav *.WAV)|*.wav;*.WAV||";
    request.overwritePrompt = true;
    const auto path = AskFilePath(request);
    if (!path) return;
    try {
        RenderPatterns(engine, patterns, *path);
    } catch (const CRefusal& refusal) {
        // A render that cannot be written (a full disk, a folder that went
        // away) has left nothing behind and touched nothing of the project:
        // the user is told, with the file and the reason, and works on.
        ShowWarning(refusal.FullText().c_str());
    }
}

} // namespace

std::int64_t MaxRenderBeats(std::int32_t beatLength)
{
    return beatLength > 0 ? std::int64_t(kOwnWavMaxFrames / std::uint64_t(beatLength)) : 0;
}

std::int64_t CheckRenderLength(const std::vector<CPattern*>& patterns, std::int32_t beatLength)
{
    // Loops can make a few beats play for ever or nearly; running them without
    // mixing is cheap, and tells before the first byte is written.
    const std::int64_t beats = StreamBeats(patterns, MaxRenderBeats(beatLength) + 1);
    if (beats > MaxRenderBeats(beatLength)) throw CRefusal(kRenderTooLongText);
    return beats;
}

void PlayPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns)
{
    engine.BeginCollection();
    for (CPattern* pattern : patterns)
        pattern->StartPlayback(engine, 0);
    engine.PlayCollection();
}

namespace {

void RenderUnchecked(CSoundOutput& engine, const std::vector<CPattern*>& patterns,
                     std::unique_ptr<CSoundSink> sink)
{
    engine.BeginCollection();
    for (CPattern* pattern : patterns)
        pattern->StartPlayback(engine, 0);
    engine.RenderCollection(std::move(sink));
}

void RenderUnchecked(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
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

std::int32_t BeatLengthOf(const std::vector<CPattern*>& patterns)
{
    return patterns.empty() ? -1 : patterns.front()->Project().BeatLength();
}

// The render's guard on the project the patterns belong to (none: nothing of
// a project to keep).
void CheckTargetOf(const std::vector<CPattern*>& patterns, const std::string& path)
{
    if (!patterns.empty()) CheckRenderTarget(patterns.front()->Project(), path);
}

} // namespace

void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, const std::string& path)
{
    // Refused before the sound stops: a refusal leaves everything as it was.
    CheckTargetOf(patterns, path);
    // The render stops the sound anyway; the dry run of the check rewinds the
    // patterns, so the sound must not go on from a position that has moved.
    engine.Stop();
    CheckRenderLength(patterns, BeatLengthOf(patterns));
    RenderUnchecked(engine, patterns, std::make_unique<CRenderedDataFile>(path));
}

void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns,
                    std::unique_ptr<CSoundSink> sink)
{
    engine.Stop();
    CheckRenderLength(patterns, BeatLengthOf(patterns));
    RenderUnchecked(engine, patterns, std::move(sink));
}

void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, const std::string& path)
{
    CheckTargetOf(patterns, path);
    CheckRenderLength(patterns, beatLength);
    CRenderedDataFile file(path);
    RenderUnchecked(patterns, beatLength, amplification, file);
}

void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, CSoundSink& sink)
{
    CheckRenderLength(patterns, beatLength);
    RenderUnchecked(patterns, beatLength, amplification, sink);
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

CPattern& CurrentPattern(CProject& project)
{
    return project.patterns.Current();
}

CChanges InsertPattern(CProject& project)
{
    CEditStep step(project);
    project.patterns.InsertNew();
    return CChanges::Patterns();
}

CChanges DeleteCurrentPattern(CProject& project, CSoundOutput& engine)
{
    engine.Stop();
    CEditStep step(project);
    project.patterns.DeleteCurrent();
    return CChanges::Patterns();
}

CChanges CycleBarLength(CProject& project)
{
    CEditStep step(project);
    project.patterns.CycleBarLength();
    return CChanges::Patterns();
}

CChanges RaiseGroupNumber(CProject& project)
{
    CEditStep step(project);
    CPattern& pattern = CurrentPattern(project);
    if (pattern.groupNumber < 9) ++pattern.groupNumber;
    return CChanges::Patterns();
}

CChanges LowerGroupNumber(CProject& project)
{
    CEditStep step(project);
    CPattern& pattern = CurrentPattern(project);
    if (pattern.groupNumber > 1) --pattern.groupNumber;
    return CChanges::Patterns();
}

CChanges RaiseLoopCount(CProject& project, std::int32_t beat)
{
    CEditStep step(project);
    CurrentPattern(project).RaiseLoopCount(beat);
    return CChanges::Patterns();
}

CChanges LowerLoopCount(CProject& project, std::int32_t beat)
{
    CEditStep step(project);
    CurrentPattern(project).LowerLoopCount(beat);
    return CChanges::Patterns();
}

CChanges SelectPreviousPattern(CProject& project)
{
    if (project.patterns.currentPattern == 0) return {};
    project.patterns.SelectPrevious();
    return CChanges::Patterns();
}

CChanges SelectNextPattern(CProject& project)
{
    if (project.patterns.currentPattern >= project.patterns.Count() - 1) return {};
    project.patterns.SelectNext();
    return CChanges::Patterns();
}

std::int32_t PickUpFragment(CProject& project, std::int32_t beat)
{
    CEditStep step(project);
    return CurrentPattern(project).TakeFragment(beat);
}

void PickUpFlag(CProject& project, std::int32_t beat, int track)
{
    CEditStep step(project);
    CurrentPattern(project).ClearFlag(beat, track);
}

std::int32_t PickUpLoop(CProject& project, std::int32_t beat, int track)
{
    CEditStep step(project);
    return CurrentPattern(project).TakeLoop(beat, track);
}

namespace {

void ApplyDrop(CProject& project, const CStripItem& item, std::int32_t beat)
{
    CPattern& pattern = CurrentPattern(project);
    switch (item.kind) {
    case CStripItem::Kind::Fragment:
        // Such an id is dropped, never dereferenced.
        if (project.fragments.FindById(item.fragmentId)) pattern.PlaceFragment(beat, item.fragmentId);
        break;
    case CStripItem::Kind::Flag:
        pattern.SetFlag(beat, item.track);
        break;
    case CStripItem::Kind::Loop:
        pattern.SetLoop(beat, item.track, item.loopCount);
        break;
    case CStripItem::Kind::None:
        break;
    }
}

} // namespace

CChanges DropOnStrip(CProject& project, const CStripItem& item, std::int32_t beat)
{
    if (item.kind == CStripItem::Kind::None) return {};
    CEditStep step(project);
    ApplyDrop(project, item, beat);
    return CChanges::Patterns();
}

void DrawWithDrop(CProject& project, const CStripItem& item, std::int32_t beat,
                  const std::function<void()>& draw)
{
    // The pattern's arrays are taken, the drop drawn and the arrays put back:
    // the pattern itself never changes, nor its length, and no edit is made.
    CPattern& pattern = CurrentPattern(project);
    pattern.SaveSnapshot();
    ApplyDrop(project, item, beat);
    draw();
    pattern.RestoreSnapshot();
}

void DrawArranged(CProject& project, const CPattern::CArrangement& arrangement,
                  const std::function<void()>& draw)
{
    CPattern& pattern = CurrentPattern(project);
    pattern.SaveSnapshot();
    pattern.SetArrangement(arrangement);
    draw();
    pattern.RestoreSnapshot();
}

CChanges PutBack(CProject& project, CPattern::CArrangement arrangement)
{
    CEditStep step(project);
    CurrentPattern(project).SetArrangement(std::move(arrangement));
    return CChanges::Patterns();
}
