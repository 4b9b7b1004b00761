/*
 * Decoding runs from the event's type to one small helper that builds the messages. `note`,
 * `control14` and `parameter` reject numbers that do not fit, while values are clamped, so a data
 * byte never has its top bit set and cannot pass for a status byte. An empty `DecodedMidi` is the
 * answer for whatever cannot be expressed, and callers simply loop over nothing. No state is kept
 * between events.
 */
#include "engine/midi/MidiEventDecoder.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace tavo {

namespace {

constexpr unsigned largest7Bit = 127;
constexpr int largest14Bit = 16383;

std::uint8_t seven(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

std::uint8_t channelStatus(std::uint8_t kind, unsigned channel)
{
    // The mask keeps an oversized channel from changing the message kind: kind 0xB0 with channel
    // 18 gives 0xB2.
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

std::uint8_t msb(int value14)
{
    // Expects a value already clamped to 0–16383; a larger one would leave more than seven bits
    // here. 8192 gives 64.
    return static_cast<std::uint8_t>(value14 >> 7);
}

std::uint8_t lsb(int value14)
{
    return static_cast<std::uint8_t>(value14 & 0x7F);
}

DecodedMidi one(MidiBytes message)
{
    DecodedMidi decoded;
    decoded.messages[0] = message;
    decoded.count = 1;
    return decoded;
}

DecodedMidi note(std::uint8_t kind, const snd_seq_ev_note_t& note)
{
    // Rejected, not clamped: clamping would sound or release a different note, 127.
    if (note.note > largest7Bit)
        return {};
    // A note-on with velocity 0 passes unchanged; `MidiBytes::isNoteOff` treats it as a release.
    return one({ channelStatus(kind, note.channel), note.note, seven(note.velocity) });
}

// A 14-bit controller: for controllers 0–31 the value's MSB there and its LSB at controller + 32; the others
// hold 7 bits only.
DecodedMidi control14(const snd_seq_ev_ctrl_t& control)
{
    const auto status = channelStatus(0xB0, control.channel);
    if (control.param > largest7Bit)
        return {};
    const auto number = static_cast<std::uint8_t>(control.param);
    // Only 0–31 have an LSB partner, so from 32 up the value is taken as plain 7-bit and clamped
    // at 127.
    if (number >= 32)
        return one({ status, number, seven(control.value) });
    const int value = std::clamp(control.value, 0, largest14Bit);
    DecodedMidi decoded;
    // Controller 7 with value 1000 becomes controller 7 = 7 and controller 39 = 104, since 7 * 128
    // + 104 = 1000.
    decoded.messages = { MidiBytes { status, number, msb(value) },
                         MidiBytes { status, static_cast<std::uint8_t>(number + 32), lsb(value) } };
    decoded.count = 2;
    return decoded;
}

DecodedMidi parameter(const snd_seq_ev_ctrl_t& control, bool registered)
{
    if (control.param > static_cast<unsigned>(largest14Bit))
        return {};
    const auto status = channelStatus(0xB0, control.channel);
    const int number = static_cast<int>(control.param);
    const int value = std::clamp(control.value, 0, largest14Bit);
    const std::uint8_t numberMsb = registered ? 101 : 99;
    const std::uint8_t numberLsb = registered ? 100 : 98;
    constexpr std::uint8_t dataEntryMsb = 6;
    constexpr std::uint8_t dataEntryLsb = 38;
    DecodedMidi decoded;
    // The order matters: a receiver applies data entry to the parameter selected last, so both
    // number halves must precede the value. Registered parameter 0 with value 256 gives 101 = 0,
    // 100 = 0, 6 = 2, 38 = 0.
    decoded.messages = { MidiBytes { status, numberMsb, msb(number) }, MidiBytes { status, numberLsb, lsb(number) },
                         MidiBytes { status, dataEntryMsb, msb(value) },
                         MidiBytes { status, dataEntryLsb, lsb(value) } };
    decoded.count = 4;
    return decoded;
}

} // namespace

DecodedMidi MidiEventDecoder::decode(const snd_seq_event& event)
{
    // The event's data is a union; this view is meaningful only in the controller-like cases, and
    // the note cases read `data.note` instead.
    const auto& control = event.data.control;
    switch (event.type)
    {
    case SND_SEQ_EVENT_NOTEON:
        return note(0x90, event.data.note);
    case SND_SEQ_EVENT_NOTEOFF:
        return note(0x80, event.data.note);
    case SND_SEQ_EVENT_KEYPRESS:
        return note(0xA0, event.data.note);
    case SND_SEQ_EVENT_CONTROLLER:
        if (control.param > largest7Bit)
            return {};
        return one({ channelStatus(0xB0, control.channel), static_cast<std::uint8_t>(control.param),
                     seven(control.value) });
    case SND_SEQ_EVENT_CONTROL14:
        return control14(control);
    case SND_SEQ_EVENT_REGPARAM:
        return parameter(control, true);
    case SND_SEQ_EVENT_NONREGPARAM:
        return parameter(control, false);
    case SND_SEQ_EVENT_PGMCHANGE:
        return one({ channelStatus(0xC0, control.channel), seven(control.value), 0 });
    case SND_SEQ_EVENT_CHANPRESS:
        return one({ channelStatus(0xD0, control.channel), seven(control.value), 0 });
    case SND_SEQ_EVENT_PITCHBEND:
    {
        // ALSA centres the bend on 0 while the wire format centres it on 8192. A bend of 0 becomes
        // LSB 0 and MSB 64; unlike the split controllers, the LSB travels first.
        const int value = std::clamp(control.value + 8192, 0, largest14Bit);
        return one({ channelStatus(0xE0, control.channel), lsb(value), msb(value) });
    }
    case SND_SEQ_EVENT_SONGPOS:
    {
        const int value = std::clamp(control.value, 0, largest14Bit);
        return one({ 0xF2, lsb(value), msb(value) });
    }
    case SND_SEQ_EVENT_QFRAME:
        return one({ 0xF1, seven(control.value), 0 });
    case SND_SEQ_EVENT_SONGSEL:
        return one({ 0xF3, seven(control.value), 0 });
    default:
        // SysEx, one-byte real-time and common messages, and the sequencer's own events never reach routing.
        return {};
    }
}

bool MidiEventDecoder::isSourceListChange(const snd_seq_event& event)
{
    // Another client can send an event of the same type, so only the system client's word counts.
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM)
        return false;
    switch (event.type)
    {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        return false;
    }
}

} // namespace tavo
