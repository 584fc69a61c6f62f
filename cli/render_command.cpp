// SPDX-License-Identifier: MIT
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/export_commands.h"
#include "app/pattern_commands.h"
#include "app/render_target.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/standard_streams.h"
#include "platform/refusal.h"
#include "sound/audio_file.h"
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

constexpr const char* kStreamOpenText = "Couldn't open the named pipe for the render.";
constexpr const char* kStreamWriteText =
    "Couldn't write the render into the pipe; the program reading it may have ended.";
const CWavFileTexts kStreamTexts = {kStreamOpenText, kStreamWriteText, kStreamWriteText, kStreamWriteText};

constexpr const char* kNotStreamedText =
    "A {0} file cannot go into a pipe: it is finished by going back to its header once all the sound is in. "
    "Into a pipe go wav16 (at 44100 frames per second, without --loop-chunk) and ogg; render this one into a "
    "file.";

// "flac16", "wav16 at 48000 frames per second", "wav16 with --loop-chunk".
std::string FormatWords(const CAudioFormat& format)
{
    std::string words = EncodingName(format.encoding);
    if (format.rate != 44100) words += " at " + std::to_string(format.rate) + " frames per second";
    if (format.loopChunk) words += " with --loop-chunk";
    return words;
}

// The render as it goes, with the progress line when err is a terminal.
void RenderInto(CSoundSink& sink, const std::vector<CPattern*>& patterns, const CProject& project,
                const CRenderRequest& request, std::int64_t total, CCliContext& context)
{
    if (!context.errIsTerminal) {
        RenderPatterns(patterns, project.BeatLength(), request.amplification, sink);
        return;
    }
    CProgressSink progress(sink, total, context.err);
    RenderPatterns(patterns, project.BeatLength(), request.amplification, progress);
}

} // namespace

int RenderCommand(const CRenderRequest& request, CCliContext& context)
{
    // What cannot go where it is to go is refused before anything is read.
    const OutputKind kind = OutputKindOf(request.outPath);
    if (kind != OutputKind::File && !StreamsIntoPipe(request.format))
        throw CRefusal(FillText(kNotStreamedText, {FormatWords(request.format)}));
    if (kind == OutputKind::StandardOutput) CheckOutputNotTerminal(context.outIsTerminal, "a render");

    CProject project;
    CProjectSource source{request.projectPath, {}};
    if (LoadProject(project, source, context) != LoadOutcome::Loaded) return 1;
    const std::vector<CPattern*> patterns = ChoosePatterns(project, request.choice, "render", context);
    if (patterns.empty()) return 1;
    // Standard output and a named pipe are never a file the project is made of.
    if (kind == OutputKind::File) CheckRenderTarget(project, request.outPath);

    // Counted for the progress line and a streamed header (and refused when
    // longer than the file can hold).
    const std::int64_t total = CheckRenderLengthAs(patterns, project.BeatLength(), request.format);

    if (kind != OutputKind::File) {
        const std::unique_ptr<CByteOutput> output =
            OpenStreamOutput(kind, request.outPath, context.out, kStreamOpenText);
        const std::unique_ptr<CSoundSink> stream =
            OpenAudioStream(*output, request.format,
                            std::uint64_t(total) * std::uint64_t(project.BeatLength()), kStreamTexts);
        RenderInto(*stream, patterns, project, request, total, context);
        return 0;
    }
    if (!context.errIsTerminal) {
        RenderPatternsAs(patterns, project.BeatLength(), request.amplification, request.outPath,
                         request.format);
        return 0;
    }
    // The file wrapped for the progress line; the bytes are the same.
    const std::unique_ptr<CSoundSink> file = OpenRenderFile(project, request.outPath, request.format);
    RenderInto(*file, patterns, project, request, total, context);
    return 0;
}
