// SPDX-License-Identifier: MIT
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/pattern_commands.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "sound/rendered_data_file.h"
#include "sound/wav_writer.h"

namespace {

// Passes every buffer on to the file unchanged and keeps a progress line up to
// date. The render runs inside one call, so the sink is the only place that
// sees it advance.
class CProgressSink : public CSoundSink {
public:
    CProgressSink(CSoundSink& output, std::int64_t totalBeats, std::ostream& errorStream)
        : file(output), total(totalBeats), err(errorStream)
    {
        Show();
    }

    ~CProgressSink() override
    {
        if (!finished) err << '\n' << std::flush; // the failure follows on its own line
    }

    void WriteFrames(int frameCount, const std::int16_t* frames) override
    {
        file.WriteFrames(frameCount, frames);
        ++beats;
        const auto now = std::chrono::steady_clock::now();
        if (now - shown >= std::chrono::milliseconds(100)) Show();
    }

    // The file's own room, so that the progress line costs no copy.
    std::int16_t* Space(int frameCount) override { return file.Space(frameCount); }

    void Finish() override
    {
        file.Finish(); // the file is complete before the line says so
        finished = true;
        Show();
        err << '\n' << std::flush;
    }

private:
    void Show()
    {
        shown = std::chrono::steady_clock::now();
        err << "\rRendering beat " << beats << " of " << total;
        if (total > 0) err << " (" << beats * 100 / total << "%)";
        err << std::flush;
    }

    CSoundSink& file;
    bool finished = false;
    std::int64_t total;
    std::int64_t beats = 0;
    std::ostream& err;
    std::chrono::steady_clock::time_point shown;
};

// True when out names the project file, a sample data file of the project or
// the recording a re-timed sample was made from: writing the render there would
// destroy what the musician is rendering from.
bool WouldOverwriteSource(const std::string& out, const std::string& projectPath, const CProject& project)
{
    std::error_code ignored;
    if (std::filesystem::equivalent(out, projectPath, ignored)) return true;
    for (const auto& s : project.slots.slots) {
        if (!s) continue;
        if (std::filesystem::equivalent(out, s->dataPath, ignored)) return true;
        if (!s->previousPath.empty() && std::filesystem::equivalent(out, s->previousPath, ignored))
            return true;
    }
    return false;
}

} // namespace

int RenderCommand(const CRenderRequest& request, CCliContext& context)
{
    CProject project;
    if (LoadProject(project, request.projectPath, context) != LoadOutcome::Loaded) return 1;
    const std::vector<CPattern*> patterns = ChoosePatterns(project, request.choice, "render", context);
    if (patterns.empty()) return 1;
    if (WouldOverwriteSource(request.outPath, request.projectPath, project)) {
        context.services.Report(request.outPath + " is the project file or one of the recordings it is made "
                                                  "from; choose another file for the render.");
        return 1;
    }

    // Counted for the progress line (and refused when longer than a WAV file).
    const std::int64_t total = CheckRenderLength(patterns, project.BeatLength());

    if (!context.errIsTerminal) {
        RenderPatterns(patterns, project.BeatLength(), request.amplification, request.outPath);
        return 0;
    }
    // The file wrapped for the progress line; the bytes are the same.
    CRenderedDataFile file(request.outPath);
    CProgressSink progress(file, total, context.err);
    RenderPatterns(patterns, project.BeatLength(), request.amplification, progress);
    return 0;
}
