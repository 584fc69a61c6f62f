// SPDX-License-Identifier: MIT
// The ALSA sequencer's MIDI input: a client "Tamborillo" with a port that
// others write to, read on a thread of its own that waits in poll() on the
// sequencer and on a pipe that wakes it to stop.
#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <alsa/asoundlib.h>

#include "platform/midi_input.h"

namespace {

// Quiet: the library prints on standard error when there is no sequencer.
void SilentAlsaReport(const char*, int, const char*, int, const char*, ...) {}

// The open state is seq itself: null means closed. Open fills in the port, the pipe and the target
// before it starts the reader, and Close joins the reader before it releases the sequencer and the
// pipe; quit is the one member changed while the thread runs, hence the atomic. The target is
// called on the reader's thread, so it must not call Close, which would wait for itself.
class CAlsaMidiInput : public CMidiInput {
public:
    ~CAlsaMidiInput() override { Close(); }

    bool Open(MidiNoteTarget noteTarget) override
    {
        Close();
        snd_lib_error_set_handler(SilentAlsaReport);
        // Non-blocking, so that reading events fails once the queue is empty and Read can go back
        // to poll().
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            seq = nullptr;
            return false;
        }
        snd_seq_set_client_name(seq, kMidiClientName);
        port = snd_seq_create_simple_port(seq, kMidiPortName,
                                          SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0 || pipe2(wake, O_CLOEXEC) != 0) {
            CloseSequencer();
            return false;
        }
        target = std::move(noteTarget);
        // An earlier Close left this true; it must be false before the new thread first tests it.
        quit = false;
        reader = std::thread([this] { Read(); });
        return true;
    }

    void Close() override
    {
        if (!seq) return;
        // Set before the byte is written, so that the reader finds it true when poll() wakes.
        quit = true;
        const char byte = 0;
        (void)!write(wake[1], &byte, 1);
        if (reader.joinable()) reader.join();
        close(wake[0]);
        close(wake[1]);
        CloseSequencer();
    }

    bool IsOpen() const override { return seq != nullptr; }

    std::string Where() const override
    {
        return "ALSA sequencer port " + std::to_string(seq ? snd_seq_client_id(seq) : -1) + ":" +
               std::to_string(port);
    }

private:
    void CloseSequencer()
    {
        snd_seq_close(seq);
        seq = nullptr;
        port = -1;
    }

    void Read()
    {
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> fds(std::size_t(count) + 1);
        snd_seq_poll_descriptors(seq, fds.data(), unsigned(count), POLLIN);
        fds[std::size_t(count)] = pollfd{wake[0], POLLIN, 0};
        while (!quit) {
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            snd_seq_event_t* event = nullptr;
            // A negative result ends the loop when the queue is drained. Testing quit here as well
            // lets Close finish while events keep coming.
            while (!quit && snd_seq_event_input(seq, &event) >= 0 && event) {
                if (event->type == SND_SEQ_EVENT_NOTEON) {
                    // The event's channel is dropped: note 60 at velocity 100 becomes 0x90, 60,
                    // 100, a note-on for the first channel.
                    const std::uint8_t bytes[3] = {0x90, event->data.note.note, event->data.note.velocity};
                    if (const auto note = NoteOnOf(bytes, 3)) target(*note);
                }
            }
        }
    }

    snd_seq_t* seq = nullptr;
    int port = -1;
    int wake[2] = {-1, -1};
    std::atomic<bool> quit{false};
    MidiNoteTarget target;
    std::thread reader;
};

} // namespace

std::unique_ptr<CMidiInput> MakeAlsaMidiInput()
{
    return std::make_unique<CAlsaMidiInput>();
}
