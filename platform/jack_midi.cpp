// SPDX-License-Identifier: MIT
// JACK MIDI's input: a client with one MIDI input port. JACK's process
// callback runs on its real-time thread, so it only parses the events and
// pushes the note-ons into a lock-free queue; a thread of our own, woken by
// a semaphore (which may be posted from there), hands them to the target.
#include <atomic>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <thread>

#include <semaphore.h>

#include "platform/midi_input.h"
#include "platform/spsc_ring.h"

namespace {

void SilentJackReport(const char*) {}

class CJackMidiInput : public CMidiInput {
public:
    ~CJackMidiInput() override { Close(); }

    bool Open(MidiNoteTarget noteTarget) override
    {
        Close();
        jack_set_error_function(SilentJackReport);
        jack_set_info_function(SilentJackReport);
        jack_status_t status{};
        client = jack_client_open(kJackMidiClientName, JackNoStartServer, &status);
        if (!client) return false;
        port = jack_port_register(client, kMidiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!port || sem_init(&signal, 0, 0) != 0) {
            jack_client_close(client);
            client = nullptr;
            return false;
        }
        target = std::move(noteTarget);
        quit = false;
        dispatcher = std::thread([this] { Dispatch(); });
        jack_set_process_callback(client, OnProcess, this);
        if (jack_activate(client) != 0) {
            Close();
            return false;
        }
        return true;
    }

    void Close() override
    {
        if (!client) return;
        jack_deactivate(client);
        jack_client_close(client);
        client = nullptr;
        port = nullptr;
        quit = true;
        sem_post(&signal);
        if (dispatcher.joinable()) dispatcher.join();
        sem_destroy(&signal);
    }

    bool IsOpen() const override { return client != nullptr; }

    std::string Where() const override
    {
        return client ? std::string("JACK port ") + jack_port_name(port) : std::string("JACK (closed)");
    }

private:
    // JACK's real-time thread: no locks, no allocation.
    static int OnProcess(jack_nframes_t frames, void* self)
    {
        auto& input = *static_cast<CJackMidiInput*>(self);
        void* buffer = jack_port_get_buffer(input.port, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        bool any = false;
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) continue;
            if (const auto note = NoteOnOf(event.buffer, event.size))
                any = input.notes.TryPush(*note) || any; // a full queue drops the note
        }
        if (any) sem_post(&input.signal);
        return 0;
    }

    void Dispatch()
    {
        while (true) {
            while (sem_wait(&signal) != 0) {
            }
            for (CMidiNoteOn note; notes.TryPop(note);)
                if (!quit) target(note);
            if (quit) return;
        }
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    sem_t signal{};
    std::atomic<bool> quit{false};
    CSpscRing<CMidiNoteOn, 256> notes;
    MidiNoteTarget target;
    std::thread dispatcher;
};

} // namespace

std::unique_ptr<CMidiInput> MakeJackMidiInput()
{
    return std::make_unique<CJackMidiInput>();
}
