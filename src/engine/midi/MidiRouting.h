#pragma once

#include "engine/midi/MidiBytes.h"
#include "model/Uuid.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The decisions of MIDI routing, apart from the engine: which callbacks a message fires, and what each strip
// receives from routeMIDI, sendPerformanceControl and panic. The engine describes its strips, asks, and
// carries out the deliveries in order.
//
// Held notes: at each note-on the key actually sent to a strip (after its range and transpose) is remembered
// under (MIDI channel, key as received); the matching note-off goes to the remembered keys of the strips that
// got the note-on, whatever their range and transpose are by then, so editing a split or a transpose while keys
// are held cannot leave a note sounding. A note-off that nothing remembers follows the range and transpose of
// the moment, as before. Panic forgets everything held.
//
// Thread: any, one at a time (the engine's SharedMidiRouting serialises its two roads).
class MidiRouting
{
public:
    // A strip as routing sees it.
    struct Strip
    {
        Uuid id;
        bool isVisual = false;          // pluginPath "internal:visual"
        bool isPlayback = false;        // pluginPath "internal:playback"
        bool hasPlayerNode = false;     // the instrument node is the audio-file player
        bool hasLoadedFile = false;     // a playback buffer or file is set
        bool hasMidiInstrument = false; // a non-empty path and a MIDI-instrument node
        // Its instrument is being put in place (loading, or taken from the pool) and none sounds yet: what it
        // would be sent waits for the instrument, in order.
        bool awaitsInstrument = false;
        std::uint8_t minNote = 0;
        std::uint8_t maxNote = 127;
        std::int8_t transpose = 0;
        bool sendSustain = true;
        bool sendExpression = true;
        bool sustainControlsRotor = false;

        bool holdsKey(std::uint8_t key) const { return minNote <= key && key <= maxNote; }
        // Whether what goes to instruments goes to this strip: to its instrument now, or once it is there.
        bool takesInstrumentMidi() const { return hasMidiInstrument || awaitsInstrument; }

        friend bool operator==(const Strip&, const Strip&) = default;
    };

    // Which strips one routing pass serves: all of them, only the MIDI instruments and the strips awaiting one
    // (the MIDI input thread's road), or all the others (the main thread's share of the same input).
    enum class Road
    {
        all,
        instruments,
        others,
    };

    enum class Action
    {
        sendToInstrument, // message: the bytes to send
        showClip,         // TavoVisualEngine.noteOn with message.data1
        hideClip,         // TavoVisualEngine.noteOff with message.data1
        triggerPlayback,  // start, stop or arm the stop of the strip's file
        stopPlayer,       // stop the strip's player node at once
    };

    struct Delivery
    {
        std::size_t strip = 0; // index into the strips given
        Action action = Action::sendToInstrument;
        MidiBytes message;

        friend bool operator==(const Delivery&, const Delivery&) = default;
    };

    // The callbacks a routed message fires, in this order: note activity, control message, performance message.
    struct Report
    {
        std::optional<std::uint8_t> noteActivityKey;
        bool noteActivityIsOn = false;
        bool controlMessage = false;
        bool performanceMessage = false;
    };

    static Report report(MidiBytes message);

    // The key sent to an instrument for a received key: transposed and clamped to 0–127.
    static std::uint8_t transposedKey(std::uint8_t key, std::int8_t transpose);

    // routeMIDI's deliveries for one message to the strips of the road, appended to `out` in strip order.
    // Remembers and forgets held notes. The instruments' road and the others' road together deliver what
    // the whole road does, in either order.
    void route(MidiBytes message, const std::vector<Strip>& strips, std::vector<Delivery>& out,
               Road road = Road::all);

    // sendPerformanceControl's deliveries: every MIDI instrument, through its sustain, rotor and expression rules.
    static void performanceControl(MidiBytes message, const std::vector<Strip>& strips, std::vector<Delivery>& out);

    // panic's deliveries, in strip order; forgets every held note.
    void panic(const std::vector<Strip>& strips, std::vector<Delivery>& out);

    // Notes remembered as sounding, over all strips (tests and diagnostics).
    std::size_t heldNoteCount() const;
    void forgetHeldNotes() { held.clear(); }

private:
    // For one strip: per (MIDI channel, received key), the keys sent for it.
    using HeldKeys = std::array<std::bitset<128>, 16 * 128>;

    static std::optional<MidiBytes> controllerFor(MidiBytes message, const Strip& strip);
    HeldKeys& heldKeysOf(const Uuid& id);
    void forgetStripsNotIn(const std::vector<Strip>& strips);

    std::map<Uuid, std::unique_ptr<HeldKeys>> held;
};

} // namespace tavo
