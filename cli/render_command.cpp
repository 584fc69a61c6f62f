// SPDX-License-Identifier: MIT
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/export_commands.h"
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

    // Counted for the progress line (and refused when longer than the file can hold).
    const std::int64_t total = CheckRenderLengthAs(patterns, project.BeatLength(), request.format);

    if (!context.errIsTerminal) {
        RenderPatternsAs(patterns, project.BeatLength(), request.amplification, request.outPath,
                         request.format);
        return 0;
    }
    // The file wrapped for the progress line; the bytes are the same.
    const std::unique_ptr<CSoundSink> file = OpenRenderFile(request.outPath, request.format);
    CProgressSink progress(*file, total, context.err);
    RenderPatterns(patterns, project.BeatLength(), request.amplification, progress);
    return 0;
}
