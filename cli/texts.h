// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts of tamborillo-cli.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

// Building a project from a description (tamborillo-cli build). Each refusal
// follows the place in the description that it is about
// ("patterns[1].loops[0].count: "); {0}, {1}, ... stand for the values filled
// in. A rule follows "must be " and precedes ", not " and the value given.
inline constexpr const char* kDescriptionReadText = "Couldn't read the description.";
inline constexpr const char* kDescriptionNotObjectText =
    "A description is one JSON object holding the project's fields.";
// Begins in lower case because a place and a colon come before it; a text that stands alone, such
// as kDescriptionNotObjectText, is a whole sentence.
inline constexpr const char* kDescriptionKeyTwiceText = "given twice in one object.";
inline constexpr const char* kDescriptionUnknownFieldText = "not a field of {0}; its fields are {1}.";
inline constexpr const char* kDescriptionMissingText = "missing; {0} needs it.";
// {0} takes one of the rules below, which are therefore bare phrases without a full stop: with
// kDescriptionSlotRule and 5 it reads "must be a slot from 0 to 3, not 5."
inline constexpr const char* kDescriptionRuleText = "must be {0}, not {1}.";
inline constexpr const char* kDescriptionObjectRule = "an object";
inline constexpr const char* kDescriptionArrayRule = "an array";
inline constexpr const char* kDescriptionPathRule = "the path of a WAV file";
inline constexpr const char* kDescriptionBooleanRule = "true or false";
inline constexpr const char* kDescriptionWholeRule = "a whole number";
// This rule has a {0} of its own, the longest beat length, apart from the {0} of
// kDescriptionRuleText that takes the whole rule. 0 is no beat length; -1 leaves it to the first
// grid.
inline constexpr const char* kDescriptionBeatLengthRule =
    "a beat length from 1 to {0} frames, or -1 for the first grid's";
inline constexpr const char* kDescriptionCounterRule = "a count of 0 or more";
inline constexpr const char* kDescriptionMarksRule = "two frame numbers, the start mark and the end mark";
inline constexpr const char* kDescriptionFrameRule = "a frame number, 0 or more";
inline constexpr const char* kDescriptionAtLeastOneRule = "at least 1";
// Ids have to be positive because in a pattern's beats 0 is no id and a negative number continues
// a fragment.
inline constexpr const char* kDescriptionIdRule = "an id of 1 or more";
inline constexpr const char* kDescriptionSlotRule = "a slot from 0 to 3";
inline constexpr const char* kDescriptionFirstBeatRule = "a beat of 0 or more";
inline constexpr const char* kDescriptionInlineFirstBeatRule = "-1, as an inline fragment has no first beat";
inline constexpr const char* kDescriptionGroupRule = "a group from 1 to 9";
// Both ends are allowed, so a pattern of length 0 is valid.
inline constexpr const char* kDescriptionPatternLengthRule = "a length from 0 to {0} beats";
inline constexpr const char* kDescriptionBeatRule = "a beat from 0 to {0}";
// The id stands at the beat where the fragment starts and its negative at each further beat it
// covers: fragment 7 of 3 beats is written 7, -7, -7.
inline constexpr const char* kDescriptionBeatEntryRule = "0, a fragment id or its negative";
inline constexpr const char* kDescriptionFlagRule = "0, or 1 where a loop starts";
// One entry for a beat, so 0 is allowed and means that no loop ends there. A loop given as an
// object has no such case, and its count starts at 1 (kDescriptionLoopCountRule).
inline constexpr const char* kDescriptionLoopEntryRule = "0, or a loop count from 1 to 9 where a loop ends";
inline constexpr const char* kDescriptionTrackRule = "a track from 0 to 3";
inline constexpr const char* kDescriptionLoopCountRule = "a loop count from 1 to 9";
inline constexpr const char* kDescriptionBarLengthRule = "a bar length from 2 to 5";
// The bound is the last index and not the number of patterns: with three patterns {0} is 2.
inline constexpr const char* kDescriptionCurrentPatternRule = "a pattern's index from 0 to {0}";
// Four slots are the slots 0 to 3 of kDescriptionSlotRule; the four tracks of the next text match
// kDescriptionTrackRule in the same way.
inline constexpr const char* kDescriptionTooManySlotsText = "a project has four slots, not {0}.";
inline constexpr const char* kDescriptionTooManyTracksText = "a pattern has four tracks, not {0}.";
inline constexpr const char* kDescriptionTooLongText = "a pattern may be at most {0} beats long, not {1}.";
inline constexpr const char* kDescriptionNoBeatLengthText =
    "the project has no beat length for fragments; give beatLength, or a slot a grid.";
inline constexpr const char* kDescriptionSourceText =
    "needs either slot (with firstBeat and lengthBeats) or wav, and not both.";
// The two numbers are of different kinds: {0} is a position in the fragments array, counted from
// 0, and {1} is the id both fragments claim.
inline constexpr const char* kDescriptionIdTakenText = "fragments[{0}] has the id {1} already.";
inline constexpr const char* kDescriptionSlotEmptyText = "there is no sample in slot {0}.";
inline constexpr const char* kDescriptionSlotNoGridText =
    "the sample in slot {0} has no beat grid to cut fragments from.";
// Beats count from 0, so a grid of 8 beats ends with beat 7; a fragment of 4 beats from beat 6
// would need beats 8 and 9 too.
inline constexpr const char* kDescriptionPastSampleText =
    "beats {0} to {1} reach past the end of the sample in slot {2}, whose grid has {3} beats.";
// With beats of 20000 frames, a file of 50000 frames holds two and a half beats and gets this
// text, while one of 60000 holds exactly three.
inline constexpr const char* kDescriptionNotWholeBeatsText =
    "{0} holds {1} frames, not a whole number of beats of {2} frames.";
// Used as a rule, with the file's own count as {0}: "must be 3, the beats the WAV file holds, not
// 4."
inline constexpr const char* kDescriptionInlineLengthRule = "{0}, the beats the WAV file holds";
inline constexpr const char* kDescriptionTooMuchSoundText =
    "the fragments would hold more sound than a project can open (about six and a half hours).";
inline constexpr const char* kDescriptionNoSuchFragmentText = "no fragment has the id {0}.";
// The minus sign belongs to the text, so {0} is the positive id in both places. A 0 after the 7 of
// a fragment of 3 beats gives "fragment 7 is 3 beats long, so this beat must be -7, not 0."
inline constexpr const char* kDescriptionContinuationText =
    "fragment {0} is {1} beats long, so this beat must be -{0}, not {2}.";
// The case where the array is too short: 7, -7 and then the end, for a fragment 7 of 3 beats.
inline constexpr const char* kDescriptionCutShortText =
    "fragment {0} is {1} beats long, but beats ends before its last beat.";
// The opposite case, a -7 with no 7 ahead of it to continue; here too {0} is the positive id.
inline constexpr const char* kDescriptionOrphanText =
    "-{0} continues a fragment, but no fragment {0} starts before it.";
inline constexpr const char* kDescriptionBeatsTwiceText =
    "give the beats either as beats or as placements, not both.";
// {0} and {1} describe the placement being refused, {2} to {4} the one already there; {2} is an
// array position, not a fragment id.
inline constexpr const char* kDescriptionOverlapText =
    "fragment {0} at beat {1} overlaps placements[{2}], which covers beats {3} to {4}.";
// A fragment of 3 beats placed at beat 2 covers beats 2, 3 and 4, so the pattern needs 5 beats.
inline constexpr const char* kDescriptionTooShortText = "what the pattern holds needs {0} beats, not {1}.";
inline constexpr const char* kDescriptionLoopEndTwiceText = "track {0} has a loop end at beat {1} already.";
// Start and end may be the same beat, which makes a loop of one beat.
inline constexpr const char* kDescriptionStartAfterEndText =
    "a loop starts at or before its end (beat {0}), not at beat {1}.";
inline constexpr const char* kBuildOverwriteText =
    "{0} is the description or a file it names; choose another file for the project.";
inline constexpr const char* kBuildNoFolderText = "There is no folder {0} to write the project into.";

// The WAV files into which tamborillo-cli info writes inline fragments' frames.
inline constexpr const char* kFragmentFramesCreateText =
    "Couldn't create the WAV file of a fragment's frames.";
inline constexpr const char* kFragmentFramesWriteText =
    "Problem in writing the WAV file of a fragment's frames. Check disk space.";
inline constexpr const char* kFragmentFramesTakenText =
    "A file of that name is there already and holds something else; give --frames another folder.";

// Copying a project with its recordings (tamborillo-cli collect).
inline constexpr const char* kCollectNotEmptyText =
    "{0} is not empty; collect copies a project only into an empty or a new folder.";
inline constexpr const char* kCollectNoParentText = "There is no folder {0} to make {1} in.";
inline constexpr const char* kCollectNotAFolderText = "{0} is not a folder.";
inline constexpr const char* kCollectCopyFailedText = "Couldn't copy a recording into the folder.";
inline constexpr const char* kCollectRecordingMissingText =
    "The project names a recording that is nowhere to be found, so it cannot be copied; put it back, or "
    "remove it from its slot in the editor.";
inline constexpr const char* kCollectNotTheSameText =
    "The copy does not sound as the original ({0}), so it was not kept. Check the disk of the folder.";
inline constexpr const char* kCollectPreviousMissingNote =
    "not copied, as it is not there: {0} (the recording a side file was made from)";

// A grid that build finds by detection ("grid": {"detect": N}).
inline constexpr const char* kDescriptionTooFewBeatsText =
    "only {0} whole beats follow the first beat found (frame {1}), not {2}: ask for fewer.";

// More of build's refusals of a description: a grid given both ways, and an
// object of more fields than any object of a description has.
inline constexpr const char* kGridDetectOrMarksText = "gives either detect, or marks and beats, not both.";
inline constexpr const char* kDescriptionTooManyKeysText =
    "more than {0} fields in one object; no object of a description has so many.";
