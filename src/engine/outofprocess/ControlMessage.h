#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// One control message between Tavo and a plug-in host, as it crosses their socket: a frame of
// [u32 size of the rest][u32 type][u32 request id][payload], little-endian as the machine is. Requests carry
// an id; the reply to a request repeats it. Payload fields are written and read in a fixed order with
// MessageWriter and MessageReader, which check every length against what is left.
// Thread: plain values; any thread.
struct ControlMessage
{
    enum class Type : std::uint32_t
    {
        // Tavo → host
        attach = 1,       // carries the render block's memfd; no payload
        instantiate = 2,  // description XML, LV2 folders, sample rate, block size → reply
        prepare = 3,      // sample rate, block size → reply (latency)
        getState = 4,     // → reply (state bytes)
        setState = 5,     // state bytes → reply
        reset = 6,        // → reply
        setParameter = 7, // index, value; no reply
        openEditor = 8,   // title, the frames of the other editors open → reply (generic, shown, its frame)
        closeEditor = 9,  // no reply
        // host → Tavo
        ready = 100,            // the host is up and has its formats loaded
        reply = 101,            // to a request: ok, error text, then the request's own fields
        parameterChanged = 102, // index, value, text, edited (1; 0 when it follows a request of Tavo's)
        latencyChanged = 103,   // samples
        editorClosed = 104,     // the user closed the editor window
        stateChanged = 105,     // the plug-in's state bytes, sent when they changed
        editorMoved = 106,      // the editor window's frame on the screen (x, y, width, height), when it changed
        keyPressed = 107,       // a key the editor had no use for, once per press: key code, modifiers, character
        editorActivated = 108,  // the editor window came to the front (took the keyboard, or a click); no payload
    };

    static constexpr std::uint32_t maxFrameBytes = 64u << 20; // a plug-in state can be large
    static constexpr std::size_t headerBytes = 12;

    Type type = Type::ready;
    std::uint32_t requestId = 0;
    std::vector<std::uint8_t> payload;

    // The whole frame as it goes on the socket.
    std::vector<std::uint8_t> encode() const;

    // Takes complete frames off the front of a receive buffer. A frame whose size is out of range makes the
    // stream unusable: error() is then set and nothing more is taken.
    class Assembler
    {
    public:
        void append(const std::uint8_t* data, std::size_t size);
        std::optional<ControlMessage> next();
        bool failed() const { return broken; }

    private:
        std::vector<std::uint8_t> buffer;
        std::size_t consumed = 0;
        bool broken = false;
    };
};

class MessageWriter
{
public:
    MessageWriter& u32(std::uint32_t value);
    MessageWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    MessageWriter& f32(float value);
    MessageWriter& f64(double value);
    MessageWriter& text(const std::string& value);
    MessageWriter& bytes(const void* data, std::size_t size);

    std::vector<std::uint8_t> take() { return std::move(out); }

private:
    void raw(const void* data, std::size_t size);
    std::vector<std::uint8_t> out;
};

// Reads fields in order; once a read runs past the end (or a length is above its limit) every later read
// gives a zero value and ok() is false.
class MessageReader
{
public:
    explicit MessageReader(const std::vector<std::uint8_t>& payload) : data(payload) {}

    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32();
    double f64();
    std::string text(std::size_t maxBytes = 4096);
    std::vector<std::uint8_t> bytes(std::size_t maxBytes = ControlMessage::maxFrameBytes);

    bool ok() const { return good; }
    bool atEnd() const { return position == data.size(); }

private:
    bool take(void* into, std::size_t size);

    const std::vector<std::uint8_t>& data;
    std::size_t position = 0;
    bool good = true;
};

} // namespace tavo
