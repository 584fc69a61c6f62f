// SPDX-License-Identifier: MIT
#include "model/fragment.h"

#include <algorithm>
#include <new>

#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "platform/texts.h"
#include "sound/sound_output.h"

namespace {

std::unique_ptr<CFragment> NewInline(CProject& project, const CFragment& from)
{
    project.CheckFragmentIdLeft(); // before the memory for the copy
    try {
        auto copy = std::make_unique<CFragment>();
        copy->id = project.NewFragmentId();
        copy->lengthBeats = from.lengthBeats;
        copy->frames.resize(from.frames.size());
        return copy;
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
}

} // namespace

void CFragment::MakeInline()
{
    firstBeat = -1;
    sourcePath.clear();
    picture.reset(); // made again in the colour of an inline fragment
}

void CFragment::Play(CSoundOutput& engine) const
{
    engine.PlayBuffer(int(frames.size() / 2), frames.data());
}

std::int32_t CFragment::PictureColour(const CProject& project) const
{
    if (IsInline()) return 0;
    const int slot = project.slots.FindSlotByPath(sourcePath);
    // A source that is in no slot can only come from a damaged file; it is drawn
    // like an inline fragment.
    return slot < 0 ? 0 : kSlotColours[std::size_t(slot)];
}

CFragment* CFragmentList::FindById(std::int32_t id) const
{
    if (!indexed) {
        byId.clear();
        byId.reserve(items.size());
        for (const auto& f : items)
            byId.try_emplace(f->id, f.get());
        indexed = true;
    }
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

std::unique_ptr<CFragment> CFragmentList::CutFromSlot(int slot, std::int32_t firstBeat, std::int32_t endBeat)
{
    try {
        return CutFromSlotOrRefuse(slot, firstBeat, endBeat);
    } catch (const CRefusal& failure) {
        if (failure.Kind() != RefusalKind::SampleData) throw; // no id left: nothing is in doubt
        ShowFatalError(failure.FullText().c_str());
    }
}

std::unique_ptr<CFragment> CFragmentList::CutFromSlotOrRefuse(int slot, std::int32_t firstBeat,
                                                              std::int32_t endBeat)
{
    const CSample* sample = project.slots.Sample(slot);
    // The cutting window only offers whole beats of a gridded sample.
    if (!sample || !sample->HasGrid() || firstBeat < 0 || endBeat <= firstBeat || endBeat > sample->beatCount)
        return nullptr;
    project.CheckFragmentIdLeft(); // before the beats are read
    // No room for the object itself goes to the caller, who can give up on
    // the cut; no room for its frames, once begun, is fatal.
    auto fragment = std::make_unique<CFragment>();
    try {
        fragment->lengthBeats = endBeat - firstBeat;
        fragment->frames.resize(std::size_t(fragment->lengthBeats) * std::size_t(sample->framesPerBeat) * 2);
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    sample->ReadBeatsOrRefuse(firstBeat, fragment->lengthBeats, fragment->frames.data());
    fragment->id = project.NewFragmentId();
    fragment->firstBeat = firstBeat;
    fragment->sourcePath = sample->dataPath;
    return fragment;
}

std::unique_ptr<CFragment> CFragmentList::ReversedCopy(const CFragment& fragment)
{
    auto copy = NewInline(project, fragment);
    const std::size_t frameCount = fragment.frames.size() / 2;
    for (std::size_t i = 0; i < frameCount; ++i) {
        copy->frames[2 * i] = fragment.frames[2 * (frameCount - 1 - i)];
        copy->frames[2 * i + 1] = fragment.frames[2 * (frameCount - 1 - i) + 1];
    }
    return copy;
}

std::unique_ptr<CFragment> CFragmentList::InvertedCopy(const CFragment& fragment)
{
    auto copy = NewInline(project, fragment);
    std::transform(fragment.frames.begin(), fragment.frames.end(), copy->frames.begin(),
                   [](std::int16_t v) { return std::int16_t(~v); });
    return copy;
}

void CFragmentList::Append(std::unique_ptr<CFragment> fragment)
{
    if (!fragment) return;
    if (indexed) byId.try_emplace(fragment->id, fragment.get());
    items.push_back(std::move(fragment));
}

void CFragmentList::RemoveAt(int index)
{
    if (index < 0 || index >= Count()) return;
    project.patterns.RemoveFragmentEverywhere(items[std::size_t(index)]->id);
    items.erase(items.begin() + index);
    indexed = false;
}

void CFragmentList::DetachFromSource(const std::string& path)
{
    for (auto& f : items)
        if (!f->IsInline() && f->sourcePath == path) f->MakeInline();
}

void CFragmentList::Clear()
{
    items.clear();
    indexed = false;
}
