// SPDX-License-Identifier: MIT
#include "tests/support/scripted_device.h"

// Plays the part of a sound device whose time moves only when the test moves it. Write queues a
// header, FinishHead turns the front one into a notice as if it had been played, and
// DeliverNotices hands notices to the target given to Open. Close and Reset turn all outstanding
// headers into notices without delivering them. The lists hold plain pointers, so headers must
// stay alive until their notice is delivered.
CScriptedDevice::CScriptedDevice()
{
    queue.reserve(256);
    notices.reserve(256);
}

// An armed failure strikes one call and is then cleared, so a retry runs normally.
std::optional<DeviceResult> CScriptedDevice::Take(std::optional<DeviceResult>& failure)
{
    auto result = failure;
    failure.reset();
    return result;
}

DeviceResult CScriptedDevice::Open(const CWaveFormat& format, BufferDoneTarget newTarget,
                                   DeviceLostTarget lost)
{
    if (auto f = Take(failOpen)) return *f;
    openedFormat = format;
    target = std::move(newTarget);
    lostTarget = std::move(lost);
    open = true;
    ++openCount;
    return DeviceResult::Ok;
}

DeviceResult CScriptedDevice::Close()
{
    if (auto f = Take(failClose)) return *f;
    if (!open) return DeviceResult::NotOpen;
    // Like the real device: whatever is still queued comes back, announced later.
    notices.insert(notices.end(), queue.begin(), queue.end());
    queue.clear();
    notices.insert(notices.end(), held.begin(), held.end());
    held.clear();
    open = false;
    ++closeCount;
    return DeviceResult::Ok;
}

DeviceResult CScriptedDevice::Prepare(CWaveHeader& header)
{
    if (auto f = Take(failPrepare)) return *f;
    return CSoundDevice::Prepare(header);
}

DeviceResult CScriptedDevice::Unprepare(CWaveHeader& header)
{
    if (auto f = Take(failUnprepare)) return *f;
    return CSoundDevice::Unprepare(header);
}

DeviceResult CScriptedDevice::Write(CWaveHeader& header)
{
    if (auto f = Take(failWrite)) return *f;
    if (!open) return DeviceResult::NotOpen;
    if (!header.prepared) return DeviceResult::NotPrepared;
    if (header.queued) return DeviceResult::StillQueued;
    header.queued = true;
    header.recalled = false;
    // The frames are copied now, two samples to a frame, because the caller may refill the buffer
    // later.
    if (recordFrames)
        writes.push_back({&header,
                          std::vector<std::int16_t>(header.data, header.data + header.FrameCount() * 2),
                          header.looping});
    queue.push_back(&header);
    return DeviceResult::Ok;
}

DeviceResult CScriptedDevice::Reset()
{
    if (auto f = Take(failReset)) return *f;
    if (!open) return DeviceResult::NotOpen;
    ++resetCount;
    notices.insert(notices.end(), queue.begin(), queue.end());
    queue.clear();
    notices.insert(notices.end(), held.begin(), held.end());
    held.clear();
    return DeviceResult::Ok;
}

DeviceResult CScriptedDevice::Recall()
{
    if (!open) return DeviceResult::NotOpen;
    ++recallCount;
    for (std::size_t i = 1; i < queue.size(); ++i) {
        queue[i]->recalled = true;
        held.push_back(queue[i]);
    }
    // Only the head goes on playing: a queue of A, B, C becomes A, with B and C in held.
    if (!queue.empty()) queue.resize(1);
    return DeviceResult::Ok;
}

bool CScriptedDevice::FinishHead()
{
    if (queue.empty()) return false;
    if (recordFrames) {
        const CWaveHeader& head = *queue.front();
        played.insert(played.end(), head.data, head.data + head.FrameCount() * 2);
    }
    notices.push_back(queue.front());
    queue.erase(queue.begin());
    // Recalled headers follow the head in their old order, and their frames are not added to
    // played.
    notices.insert(notices.end(), held.begin(), held.end());
    held.clear();
    return true;
}

int CScriptedDevice::DeliverNotices()
{
    int delivered = 0;
    while (!notices.empty()) {
        // Taken off the list before the call, so a target that reenters finds the list consistent
        // and does not get this header twice.
        CWaveHeader* header = TakeNotice();
        if (target) target(header); // may queue more buffers, even reenter Reset
        ++delivered;
    }
    return delivered;
}

int CScriptedDevice::PlayAll(int limit)
{
    int count = 0;
    DeliverNotices();
    // The limit ends the loop when the target queues a new buffer for each one finished. The count
    // covers finished heads, not recalled headers.
    while (count < limit && FinishHead()) {
        ++count;
        DeliverNotices();
    }
    return count;
}

void CScriptedDevice::Lose()
{
    if (lostTarget) lostTarget();
}

CWaveHeader* CScriptedDevice::TakeNotice()
{
    if (notices.empty()) return nullptr;
    CWaveHeader* header = notices.front();
    notices.erase(notices.begin());
    return header;
}
