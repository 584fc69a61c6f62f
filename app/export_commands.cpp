// SPDX-License-Identifier: MIT
#include "app/export_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/fragment_keys.h"
#include "app/pattern_commands.h"
#include "app/render_target.h"
#include "app/texts.h"
#include "model/project.h"
#include "platform/app_services.h"
#include "platform/file.h"
#include "platform/frame_rate.h"
#include "platform/refusal.h"
#include "sound/audio_file.h"
#include "sound/rendered_data_file.h"
#include "sound/sound_output.h"

namespace {

// Turns a project into files for other programs: fragment sounds, an SFZ text and MIDI songs, and
// renders patterns into a chosen audio format. An export works out its names and its in-memory
// contents first, then writes each file beside its target, and puts them in place only after the
// last is complete. Names are matched to files by index, so the listing and the writing must keep
// one order: fragments, instrument, patterns, groups. PatternsMidi and the render length check
// move the patterns' playing position, so RunExport and RenderAskedAs stop the engine before they
// reach them.
const CWavFileTexts kExportFileTexts = {kExportCreateText, kExportWriteText, kExportWriteText,
                                        kExportCloseText};

// Pads the 1-based number with zeros to at least two digits, or to the digits of count from 100
// on: position 4 gives "05" of 12 and "005" of 120. The count is the whole project's, so a partial
// export gets the same names as a full one.
std::string PositionNumber(int position, int count)
{
    std::string number = std::to_string(position + 1);
    const std::size_t width = count >= 100 ? std::to_string(count).size() : 2;
    return std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

// The file name without its folder and without its last extension.
std::string Stem(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes, "kick.take2.wav" becoming "kick.take2". A dot in first place
    // is part of the name, so ".wav" stays as it is and does not become empty.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string SourceName(const CProject& project, const CFragment& fragment)
{
    if (fragment.IsInline()) return "copy";
    // A re-timed recording's data file is our side file: the name the musician
    // knows is the recording's.
    const int slot = project.slots.FindSlotByPath(fragment.sourcePath);
    // With no sample found for the path, the name falls back to the fragment's own source path, so
    // a fragment whose recording has left the slots still gets a name.
    const CSample* sample = project.slots.Sample(slot);
    return Stem(sample ? sample->DisplayPath() : fragment.sourcePath);
}

// The index is 0-based, unlike the number in a fragment's file name, and is the same one used in
// the track names inside the MIDI files.
std::string PatternMidiName(const std::string& projectName, int index)
{
    return SafeFileName(projectName) + "-pattern-" + std::to_string(index) + ".mid";
}

std::string GroupMidiName(const std::string& projectName, int group)
{
    return SafeFileName(projectName) + "-group-" + std::to_string(group) + ".mid";
}

std::string SfzName(const std::string& projectName)
{
    return SafeFileName(projectName) + ".sfz";
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    // A folder that already ends in a slash, the root among them, gets no second one.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The instrument refers to the fragment files by name, so asking for it alone still writes them.
// The name list and the writing both ask here, which keeps them in step.
bool WritesFragments(const CExportChoice& what)
{
    return what.fragments || what.sfz;
}

// Gives the groups 1 to 9 that hold a pattern, in rising order. ExportFileNames and ExportProject
// both walk this list, so the group names and the group songs line up.
std::vector<std::int32_t> UsedGroups(const CProject& project)
{
    std::vector<std::int32_t> groups;
    for (std::int32_t g = 1; g <= 9; ++g)
        if (!project.patterns.Group(g).empty()) groups.push_back(g);
    return groups;
}

std::size_t FragmentFrames(const CProject& project, const CFragment& fragment)
{
    // Both factors are clamped before the cast: a beat length of -1, which means none is set,
    // would otherwise turn into a huge unsigned number.
    return std::size_t(std::max(fragment.lengthBeats, 0)) * std::size_t(std::max(project.BeatLength(), 0));
}

// The positions of the fragments the request writes, in the window's order:
// those it names that are there, or all of them.
std::vector<int> ExportedPositions(const CProject& project, const CExportRequest& request)
{
    // The project is walked, not the request, so the result is rising and free of duplicates, and
    // positions that do not exist drop out: only = {5, 2, 2, 99} in a project of 8 fragments gives
    // {2, 5}.
    std::vector<int> positions;
    for (int i = 0; i < project.fragments.Count(); ++i)
        if (request.only.empty() ||
            std::find(request.only.begin(), request.only.end(), i) != request.only.end())
            positions.push_back(i);
    return positions;
}

// The instrument: one region a fragment, on its key, sounding whole whatever
// the note's length, from the fragment files beside it.
std::string SfzText(const CProject& project, const std::string& projectName,
                    const std::vector<int>& positions, CSampleEncoding encoding)
{
    std::string text = "// " + SafeFileName(projectName) +
                       ": one region for each fragment, in the order of the fragment window, "
                       "on consecutive keys from C1 (36).\n"
                       "<control>\ndefault_path=./\n\n";
    for (int i : positions) {
        // The key comes from the fragment's position in the whole project, so a partial export
        // keeps the keys of the full one. The list is rising, so the first position without a key
        // ends the instrument; the fragments from there on still get their sound files.
        const auto key = FragmentKey(i);
        if (!key) break;
        const std::string k = std::to_string(*key);
        text += "<region> sample=" + FragmentFileName(project, projectName, i, encoding) + " lokey=" + k +
                " hikey=" + k + " pitch_keycenter=" + k + " loop_mode=one_shot\n";
    }
    return text;
}

// Files written beside their targets, put in place together at the end.
class CStagedFiles {
public:
    void Add(std::unique_ptr<CReplacingFile> file, std::string target)
    {
        // The two lists run in parallel: targets[i] is where files[i] will go, and PutInPlace
        // relies on that to name the file that failed.
        files.push_back(std::move(file));
        targets.push_back(std::move(target));
    }

    // To be called once, after everything has been staged. It commits in the order of adding and
    // returns the final paths in that order. A failure at index 2 reports that 2 files are already
    // in place; the rest are removed with this object.
    std::vector<std::string> PutInPlace()
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            try {
                files[i]->Commit(CReplacingFile::Durability::Cached);
            } catch (const CFileError& error) {
                // A rename in one folder needs no room on the disk; should one
                // fail all the same, the files before it are in place and
                // complete, and the user is told where it stopped.
                throw CRefusal(kExportPlaceText, RefusalKind::WriteFailed,
                               targets[i] + ": " + error.Reason() + "; " + std::to_string(i) +
                                   " of the files were put in place before it.");
            }
        }
        return targets;
    }

private:
    std::vector<std::unique_ptr<CReplacingFile>> files; // removed unless put in place
    std::vector<std::string> targets;
};

// A small file (the instrument, a MIDI file) written whole.
std::unique_ptr<CReplacingFile> WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    bool replacing = false;
    std::unique_ptr<CReplacingFile> file = CreateReplacing(path, kExportCreateText, replacing);
    // Follows the stage being tried, so that the one handler below can tell a failed write from a
    // failed completion.
    const char* step = kExportWriteText;
    try {
        file->File().WriteAll(bytes.data(), bytes.size());
        step = kExportCloseText;
        // Completes the file beside its target without putting it there; that is left to the
        // Commit in PutInPlace, once all the others are complete too.
        file->Complete(CReplacingFile::Durability::Cached);
    } catch (const CFileError& error) {
        // The unfinished file is let go before the failure is reported, since reporting it may
        // leave this function by an exception.
        file.reset();
        FailWriting(step, path, error.Reason(), replacing);
    }
    return file;
}

// Writes the sound in blocks through the sink that OpenAudioFile picks for the format, and hands
// back the finished file not yet in place, for CStagedFiles to commit with the others.
std::unique_ptr<CReplacingFile> WriteFragment(const CProject& project, const CFragment& fragment,
                                              const std::string& path, const CAudioFormat& format)
{
    CAudioFormat plain = format;
    plain.loopChunk = false; // a one-shot sound, played whole
    auto file = OpenAudioFile(path, plain, kExportFileTexts, CReplacingFile::Durability::Cached);
    // A fragment read without its sound (its recording gone) holds fewer
    // frames than its beats: its file holds what it has.
    std::size_t left = std::min(FragmentFrames(project, fragment), fragment.frames.size() / 2);
    const std::int16_t* frames = fragment.frames.data();
    // Blocks of 65536 frames keep each count well within the int that WriteFrames is given: 88200
    // frames go out as 65536 and then 22664.
    constexpr std::size_t kBlock = 1 << 16;
    while (left > 0) {
        const std::size_t n = std::min(left, kBlock);
        file->WriteFrames(int(n), frames);
        // The pointer moves by values and the counter by frames, hence the factor of two here
        // only.
        frames += n * 2;
        left -= n;
    }
    return file->FinishUnplaced();
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

std::string SafeFileName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe) {
        // Plain char may be signed, which would make the bytes of a UTF-8 character negative and
        // fail the test for 0x80 and above. As unsigned they are kept, so accented letters
        // survive.
        const auto u = static_cast<unsigned char>(c);
        const bool kept = u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                          (u >= 'A' && u <= 'Z') || c == '-' || c == '_' || c == '.';
        if (!kept) c = '_';
    }
    // Done after the replacing, on the first character only: ".my song/1" has become ".my_song_1"
    // and ends as "_my_song_1". The slash is replaced as well, so the result is always a single
    // path component.
    if (!safe.empty() && safe[0] == '.') safe[0] = '_';
    // An empty name would leave files that begin with a bare hyphen or a dot, so it becomes one
    // underscore.
    return safe.empty() ? "_" : safe;
}

std::string FragmentFileName(const CProject& project, const std::string& projectName, int position,
                             CSampleEncoding encoding)
{
    // The position must be one the project has, as the fragment is dereferenced unchecked. For
    // project "My beat", position 4 of 12, a recording "amen.wav" and the extension "wav", the
    // name is "My_beat-05-amen.wav".
    const CFragment& fragment = *project.fragments.At(position);
    return SafeFileName(projectName) + "-" + PositionNumber(position, project.fragments.Count()) + "-" +
           SafeFileName(SourceName(project, fragment)) + "." + FileExtension(encoding);
}

// ExportProject takes these names one after another as it writes, so a new kind of file must be
// added at the same place in both. RunExport uses the same list to find the files it has to ask
// about.
std::vector<std::string> ExportFileNames(const CProject& project, const CExportRequest& request)
{
    std::vector<std::string> names;
    if (WritesFragments(request.what))
        for (int i : ExportedPositions(project, request))
            names.push_back(FragmentFileName(project, request.projectName, i, request.format.encoding));
    if (request.what.sfz) names.push_back(SfzName(request.projectName));
    if (request.what.midi) {
        for (int i = 0; i < project.patterns.Count(); ++i)
            names.push_back(PatternMidiName(request.projectName, i));
        for (std::int32_t g : UsedGroups(project))
            names.push_back(GroupMidiName(request.projectName, g));
    }
    return names;
}

// Plays each pattern from its start without sound and reads off which beat was handed out at each
// step. In pattern.beats a positive entry starts the fragment of that id, its negative continues
// it and 0 is silence, so the beats 7, -7, -7, 0 give one note three beats long.
CMidiSong PatternsMidi(const CProject& project, const std::vector<CPattern*>& patterns,
                       const std::vector<std::string>& trackNames)
{
    const std::int32_t beatLength = project.BeatLength();
    // MIDI states the tempo as microseconds per beat: at 44100 frames a second, a beat of 22050
    // frames is 500000.
    const double microseconds = std::round(double(beatLength) * 1e6 / kFramesPerSecond);
    if (beatLength < 1 || microseconds > double(kMidiMaxBeatMicroseconds))
        throw CRefusal(kMidiTempoTooSlowText);
    // Must come before the playing below, which goes through every repeat of a loop and would
    // otherwise run as long as the loops do.
    CheckRenderLength(patterns, beatLength);

    // Where each fragment stands in the window, found as FindById finds it.
    std::unordered_map<std::int32_t, int> positions;
    // Walks backwards so that, should two fragments share an id, the entry of the earlier position
    // is written last and stays.
    for (int i = project.fragments.Count() - 1; i >= 0; --i)
        positions[project.fragments.At(i)->id] = i;

    CMidiSong song;
    song.beatMicroseconds = std::max<std::int64_t>(std::int64_t(microseconds), 1);
    song.beatsPerBar = project.patterns.barLength;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        CPattern& pattern = *patterns[p];
        CMidiTrack track;
        // Fewer names than patterns is allowed; the tracks left over get an empty name.
        track.name = p < trackNames.size() ? trackNames[p] : std::string();
        // The note being played: its fragment's start in the pattern, and the
        // last beat of it heard so far.
        struct COpen {
            std::int32_t id, start, last;
            CMidiNote note;
        };
        std::optional<COpen> open;
        // Ends the open note, if there is one, by moving it to the track; calling it with none
        // open does nothing.
        const auto close = [&] {
            if (open) track.notes.push_back(open->note);
            open.reset();
        };
        // The beats in the order the pattern hands them to the mixer: its own
        // playback, loops and all, and nothing worked out a second time here.
        pattern.Rewind(0);
        const std::int16_t* frames = nullptr;
        std::int64_t serial = 0;
        // serial counts the beats as played, beat is the place in the pattern. They part company
        // at the first loop: notes are timed by serial, their contents are looked up by beat.
        for (; pattern.NextBuffer(frames); ++serial) {
            const std::int32_t beat = pattern.HandedOutBeat(serial);
            // A beat outside the pattern counts as silence, so the array is never read beyond its
            // length.
            const std::int32_t entry =
                beat >= 0 && beat < pattern.length ? pattern.beats[std::size_t(beat)] : 0;
            // A note grows only while the playing runs straight on. With beats 7, -7, -7 and a
            // jump from beat 2 back to beat 1, the entry is -7 again but beat 1 is not last + 1 =
            // 3, so the note ends and the repeated tail gets none.
            if (open && entry == -open->id && beat == open->last + 1 &&
                pattern.FragmentStart(beat) == open->start) {
                open->last = beat;
                open->note.length += kMidiTicksPerBeat;
                continue;
            }
            close();
            if (entry <= 0) continue; // silence, or a loop into the middle of a fragment
            const auto found = positions.find(entry);
            const auto key = found == positions.end() ? std::nullopt : FragmentKey(found->second);
            if (!key) continue; // an id no fragment has, or a fragment past the last key
            // The note begins one beat long, at full velocity, and is lengthened above as the
            // fragment goes on. Its start tick is the played position, so a start repeated by a
            // loop gives a new note each time round.
            open =
                COpen{entry, beat, beat, CMidiNote{serial * kMidiTicksPerBeat, kMidiTicksPerBeat, *key, 127}};
        }
        // A fragment that sounds up to the last beat has nothing after it to close it.
        close();
        pattern.Rewind(0);
        // The end is the played length and not the end of the last note, so closing silence is
        // kept and the track is as long as the render.
        track.endTick = serial * kMidiTicksPerBeat;
        song.tracks.push_back(std::move(track));
    }
    return song;
}

// Goes in three stages: refusals that need no writing, contents built in memory, then files
// written and staged. An exception at any point before PutInPlace drops the staged files and
// leaves the folder's own files untouched.
std::vector<std::string> ExportProject(CProject& project, const CExportRequest& request,
                                       const CExportProgress& progress)
{
    CBusyCursor busy;
    CheckExportable(project, request.folder);
    const std::vector<int> positions = ExportedPositions(project, request);
    // CheckExportable has already refused a project without fragments; this catches a request
    // whose positions all lie outside the project.
    if (positions.empty()) throw CRefusal(kExportNoFragmentsText);

    const std::vector<std::string> names = ExportFileNames(project, request);
    // Not even a request to replace files replaces what the project is made of.
    for (const std::string& name : names)
        if (const std::string target = InFolder(request.folder, name); WouldOverwriteSource(project, target))
            throw CRefusal(ExportOverSourceText(target));
    if (!request.replace) {
        std::vector<std::string> there;
        // Every name is looked up before refusing, so the message can give the first file and the
        // number of the others, as in "a.wav and 2 more".
        for (const std::string& name : names)
            if (FileStatus(InFolder(request.folder, name)).exists) there.push_back(name);
        if (!there.empty()) {
            std::string list = InFolder(request.folder, there[0]);
            if (there.size() > 1) list += " and " + std::to_string(there.size() - 1) + " more";
            throw CRefusal(kExportWouldReplaceText, RefusalKind::Plain, list);
        }
    }

    // Everything that can be refused without writing is refused first.
    std::vector<std::uint8_t> sfz;
    // The tempo and loop length refusals come out of PatternsMidi, so both texts and songs are
    // made before the first file is created.
    if (request.what.sfz)
        sfz = Bytes(SfzText(project, request.projectName, positions, request.format.encoding));
    std::vector<std::vector<std::uint8_t>> midi;
    if (request.what.midi) {
        // One song for each pattern, then one for each used group: the same order as the MIDI
        // names in ExportFileNames.
        for (int i = 0; i < project.patterns.Count(); ++i)
            midi.push_back(MidiFileBytes(
                PatternsMidi(project, {project.patterns.patterns[std::size_t(i)].get()},
                             {SafeFileName(request.projectName) + " pattern " + std::to_string(i)})));
        for (std::int32_t g : UsedGroups(project)) {
            const std::vector<CPattern*> group = project.patterns.Group(g);
            std::vector<std::string> trackNames;
            // Finds each group member's index in the project by comparing pointers. Going through
            // the group on the outside keeps trackNames in the order of the group, which
            // PatternsMidi pairs with its patterns by index.
            for (CPattern* p : group)
                for (int i = 0; i < project.patterns.Count(); ++i)
                    if (project.patterns.patterns[std::size_t(i)].get() == p)
                        trackNames.push_back(SafeFileName(request.projectName) + " pattern " +
                                             std::to_string(i));
            midi.push_back(MidiFileBytes(PatternsMidi(project, group, trackNames)));
        }
    }

    // Owns the files until they are put in place; leaving this function by an exception destroys
    // it and with it the files not committed.
    CStagedFiles staged;
    std::size_t done = 0;
    // Stages the file before asking progress, so a cancel also removes the one just written. As
    // nothing is in place yet, even a cancel after the last file leaves the folder as it was.
    const auto next = [&](std::unique_ptr<CReplacingFile> file, const std::string& path) {
        staged.Add(std::move(file), path);
        if (progress && !progress(++done, names.size()))
            throw CRefusal(kExportCancelledText, RefusalKind::Cancelled);
    };
    // Runs through names across all three parts below; each file written must take exactly one
    // name.
    std::size_t at = 0;
    if (WritesFragments(request.what))
        for (int i : positions) {
            const std::string path = InFolder(request.folder, names[at++]);
            next(WriteFragment(project, *project.fragments.At(i), path, request.format), path);
        }
    if (request.what.sfz) {
        const std::string path = InFolder(request.folder, names[at++]);
        next(WriteWhole(path, sfz), path);
    }
    for (const auto& bytes : midi) {
        const std::string path = InFolder(request.folder, names[at++]);
        next(WriteWhole(path, bytes), path);
    }
    return staged.PutInPlace();
}

void CheckExportable(const CProject& project, const std::string& folder)
{
    if (project.BeatLength() == -1) throw CRefusal(kExportNoBeatLengthText);
    if (project.fragments.Count() == 0) throw CRefusal(kExportNoFragmentsText);
    const CFileStatus status = FileStatus(folder);
    // A regular file standing where the folder should be is refused like a missing folder.
    if (!status.exists || status.regular) throw CRefusal(kExportNoFolderText, RefusalKind::Plain, folder);
}

// Looks for existing files and asks before it calls ExportProject, which would refuse them
// outright. The request is taken by value, so the permission to replace set here does not reach
// the caller's copy.
CChanges RunExport(CProject& project, CSoundOutput& engine, CExportRequest request,
                   const CCommandReport& report)
{
    engine.Stop();
    const bool done = RunCommand(report, [&] {
        // ExportProject checks this again; doing it here as well spares the user a question about
        // an export that cannot run.
        CheckExportable(project, request.folder);
        std::vector<std::string> there;
        for (const std::string& name : ExportFileNames(project, request)) {
            const std::string target = InFolder(request.folder, name);
            // Thrown from inside the search, so a clash with a recording is refused before any
            // question about replacing is asked.
            if (WouldOverwriteSource(project, target)) throw CRefusal(ExportOverSourceText(target));
            if (EntryStatus(target).exists) there.push_back(target);
        }
        if (!there.empty() && !request.replace) {
            const std::string question =
                std::string(kExportAskReplaceText) + "\n\n" + there[0] +
                (there.size() > 1 ? " and " + std::to_string(there.size() - 1) + " more" : std::string());
            // Answering no ends the work normally: RunCommand gives true and the result is an
            // empty CChanges, not a refusal.
            if (!AskConfirmation(question.c_str())) return;
            request.replace = true;
        }
        const std::unique_ptr<CProgress> shown = StartProgress(kExportProgressText);
        ExportProject(project, request, [&](std::size_t written, std::size_t total) {
            // Without a progress object the export simply goes on; otherwise a false from Report
            // makes ExportProject throw its cancel refusal.
            return !shown || shown->Report(double(written) / double(total));
        });
    });
    return done ? CChanges{} : CChanges::Refused();
}

std::int64_t CheckRenderLengthAs(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                                 const CAudioFormat& format)
{
    const std::int64_t beats = CheckRenderLength(patterns, beatLength);
    // Multiplied in 64 bits: 200000 beats of 22050 frames are 4410000000 frames, more than 32 bits
    // hold.
    const std::uint64_t frames = std::uint64_t(beats) * std::uint64_t(std::max(beatLength, 0));
    if (frames > MaxSourceFrames(format)) throw CRefusal(kRenderTooLongText);
    return beats;
}

namespace {

// Does not look at whether the path is one of the project's own files, so callers run
// CheckRenderTarget before it.
std::unique_ptr<CSoundSink> OpenUncheckedRenderFile(const std::string& path, const CAudioFormat& format)
{
    if (format.IsOwnWav()) return std::make_unique<CRenderedDataFile>(path);
    return OpenAudioFile(path, format, kRenderedDataFileTexts, CReplacingFile::Durability::Cached);
}

} // namespace

void RenderPatternsAs(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                      const CAmplification& amplification, const std::string& path,
                      const CAudioFormat& format)
{
    if (format.IsOwnWav()) {
        RenderPatterns(patterns, beatLength, amplification, path);
        return;
    }
    // The project is taken from the first pattern, so an empty list has none to check against.
    if (!patterns.empty()) CheckRenderTarget(patterns.front()->Project(), path);
    // Comes before the file is opened, so a render that is too long is refused without creating
    // one.
    CheckRenderLengthAs(patterns, beatLength, format);
    const std::unique_ptr<CSoundSink> file = OpenUncheckedRenderFile(path, format);
    RenderPatterns(patterns, beatLength, amplification, *file);
}

// Built once, on the first call. The order is part of the contract: the dialog gives back an index
// into it. With six encodings inside each rate, index 8 is the second rate's third encoding,
// WavFloat.
const std::vector<CAudioFormat>& RenderDialogFormats()
{
    static const std::vector<CAudioFormat> formats = [] {
        std::vector<CAudioFormat> all;
        for (int rate : kExportRates)
            for (CSampleEncoding encoding :
                 {CSampleEncoding::Wav16, CSampleEncoding::Wav24, CSampleEncoding::WavFloat,
                  CSampleEncoding::Flac16, CSampleEncoding::Flac24, CSampleEncoding::OggVorbis})
                all.push_back(CAudioFormat{encoding, rate, false});
        return all;
    }();
    return formats;
}

namespace {

// The kinds of file in the render dialog's filter, each followed by its rate.
const char* RenderFormatCaption(CSampleEncoding encoding)
{
    // There is no default case, so a compiler that checks enum switches can point out an encoding
    // added later; until it is given a caption it gets the empty one below.
    switch (encoding) {
    case CSampleEncoding::Wav16:
        return "WAV 16-bit";
    case CSampleEncoding::Wav24:
        return "WAV 24-bit";
    case CSampleEncoding::WavFloat:
        return "WAV 32-bit float";
    case CSampleEncoding::Flac16:
        return "FLAC 16-bit";
    case CSampleEncoding::Flac24:
        return "FLAC 24-bit";
    case CSampleEncoding::OggVorbis:
        return "Ogg Vorbis";
    }
    return "";
}

} // namespace

// Makes one entry for each of RenderDialogFormats, in the same order, each a caption and its
// patterns parted by bars: "WAV 16-bit, 44 100 Hz (*.wav *.WAV)|*.wav;*.WAV|".
std::string RenderDialogFilter()
{
    std::string filter;
    for (const CAudioFormat& format : RenderDialogFormats()) {
        const std::string extension = FileExtension(format.encoding);
        std::string upper = extension;
        for (char& c : upper)
            c = char(c - 'a' + 'A');
        // The last three digits are split off with a space, 44100 becoming "44 100", so a rate
        // needs at least three digits.
        const std::string rate = std::to_string(format.rate);
        // Both cases: on Linux the dialog matches names with their letter case.
        filter += std::string(RenderFormatCaption(format.encoding)) + ", " + rate.substr(0, rate.size() - 3) +
                  " " + rate.substr(rate.size() - 3) + " Hz (*." + extension + " *." + upper + ")|*." +
                  extension + ";*." + upper + "|";
    }
    // The last entry already ends in a bar; this second one closes the list.
    return filter + "|";
}

namespace {

void RenderAskedAs(CSoundOutput& engine, const std::vector<CPattern*>& patterns)
{
    // The request keeps only a pointer into this string, so it has to live until the dialog has
    // returned.
    const std::string filter = RenderDialogFilter();
    int chosen = 0;
    CFileDialogRequest request;
    request.save = true;
    request.defaultExtension = "wav";
    request.filter = filter.c_str();
    request.overwritePrompt = true;
    request.chosenFilter = &chosen;
    const auto path = AskFilePath(request);
    if (!path) return;
    const std::vector<CAudioFormat>& formats = RenderDialogFormats();
    // An index outside the list falls back to a default-made format instead of reading past the
    // end.
    const CAudioFormat format =
        chosen >= 0 && std::size_t(chosen) < formats.size() ? formats[std::size_t(chosen)] : CAudioFormat{};
    // patterns must not be empty, since front() supplies the project throughout. Refusals from the
    // checks and from opening the file end here as one warning.
    RunCommand(kWarningReport, [&] {
        // Before anything is stopped or opened.
        CheckRenderTarget(patterns.front()->Project(), *path);
        if (format.IsOwnWav()) {
            RenderPatterns(engine, patterns, *path); // the file it always was
            return;
        }
        // The dry run of the check rewinds the patterns: nothing may go on
        // playing them from a position that moved.
        engine.Stop();
        // The length is checked before OpenRenderFile is called, so a refusal here comes before
        // any file is opened.
        CheckRenderLengthAs(patterns, patterns.front()->Project().BeatLength(), format);
        RenderPatterns(engine, patterns, OpenRenderFile(patterns.front()->Project(), *path, format));
    });
}

} // namespace

void RenderCurrentPatternAs(CProject& project, CSoundOutput& engine)
{
    // A beat length of -1 means none is set; the button then does nothing, without even showing
    // the dialog.
    if (project.BeatLength() != -1) RenderAskedAs(engine, {&project.patterns.Current()});
}

void RenderCurrentGroupAs(CProject& project, CSoundOutput& engine)
{
    if (project.BeatLength() != -1) RenderAskedAs(engine, project.patterns.CurrentGroup());
}

std::unique_ptr<CSoundSink> OpenRenderFile(const CProject& project, const std::string& path,
                                           const CAudioFormat& format)
{
    // The check comes first because opening may already touch what stands at the path.
    CheckRenderTarget(project, path);
    return OpenUncheckedRenderFile(path, format);
}
