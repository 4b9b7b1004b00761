/*
 * Turns control messages into length-prefixed frames and back, and packs the fields inside a
 * payload. The sending side calls encode(); the receiving side appends whatever bytes arrive and
 * calls next() until it gives nothing. Numbers are copied in the machine's own byte order, so both
 * ends must share it. A bad frame size or a failed field read sets a flag that is never cleared,
 * and later reads from that object give nothing or zeros.
 */
#include "engine/outofprocess/ControlMessage.h"

#include <cstring>

namespace tavo {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    const auto at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

std::uint32_t get32(const std::uint8_t* data)
{
    std::uint32_t value;
    std::memcpy(&value, data, 4);
    return value;
}

} // namespace

std::vector<std::uint8_t> ControlMessage::encode() const
{
    std::vector<std::uint8_t> frame;
    frame.reserve(headerBytes + payload.size());
    // The size leaves itself out: 8 covers the type and request id, so a 3-byte payload gives a
    // size of 11 in a frame of 15 bytes.
    put32(frame, static_cast<std::uint32_t>(8 + payload.size()));
    put32(frame, static_cast<std::uint32_t>(type));
    put32(frame, requestId);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

void ControlMessage::Assembler::append(const std::uint8_t* data, std::size_t size)
{
    if (broken)
        return;
    if (consumed > 0 && consumed == buffer.size())
    {
        buffer.clear();
        consumed = 0;
    }
    buffer.insert(buffer.end(), data, data + size);
}

std::optional<ControlMessage> ControlMessage::Assembler::next()
{
    if (broken || buffer.size() - consumed < 4)
        return std::nullopt;
    const auto size = get32(buffer.data() + consumed);
    // Below 8 the type and request id would not fit, and the payload's end would lie before its
    // start. Nothing in the stream marks where the next frame begins, so there is no recovery.
    if (size < 8 || size > maxFrameBytes)
    {
        broken = true;
        return std::nullopt;
    }
    // consumed stays where it is, so the size is read again once more bytes have been appended.
    if (buffer.size() - consumed - 4 < size)
        return std::nullopt;

    const auto* frame = buffer.data() + consumed + 4;
    ControlMessage message;
    message.type = static_cast<Type>(get32(frame));
    message.requestId = get32(frame + 4);
    message.payload.assign(frame + 8, frame + size);
    consumed += 4 + size;
    // Compacts only when more than 1 MiB is taken and fewer bytes remain than are dropped: with 3
    // MiB taken of 4, 1 MiB moves.
    if (consumed > (1u << 20) && consumed * 2 > buffer.size())
    {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
        consumed = 0;
    }
    return message;
}

void MessageWriter::raw(const void* data, std::size_t size)
{
    const auto at = out.size();
    out.resize(at + size);
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

MessageWriter& MessageWriter::u32(std::uint32_t value)
{
    raw(&value, sizeof value);
    return *this;
}

MessageWriter& MessageWriter::f32(float value)
{
    raw(&value, sizeof value);
    return *this;
}

MessageWriter& MessageWriter::f64(double value)
{
    raw(&value, sizeof value);
    return *this;
}

MessageWriter& MessageWriter::text(const std::string& value)
{
    return bytes(value.data(), value.size());
}

MessageWriter& MessageWriter::bytes(const void* data, std::size_t size)
{
    u32(static_cast<std::uint32_t>(size));
    raw(data, size);
    return *this;
}

bool MessageReader::take(void* into, std::size_t size)
{
    // position never passes the end, so the subtraction cannot wrap. The zero fill matters because
    // callers pass uninitialised variables.
    if (! good || data.size() - position < size)
    {
        good = false;
        std::memset(into, 0, size);
        return false;
    }
    std::memcpy(into, data.data() + position, size);
    position += size;
    return true;
}

std::uint32_t MessageReader::u32()
{
    std::uint32_t value;
    take(&value, sizeof value);
    return value;
}

float MessageReader::f32()
{
    float value;
    take(&value, sizeof value);
    return value;
}

double MessageReader::f64()
{
    double value;
    take(&value, sizeof value);
    return value;
}

std::vector<std::uint8_t> MessageReader::bytes(std::size_t maxBytes)
{
    const auto size = u32();
    // The length is checked before anything is allocated for it. good comes first because a failed
    // u32() gives 0, which would pass for an empty field.
    if (! good || size > maxBytes || data.size() - position < size)
    {
        good = false;
        return {};
    }
    std::vector<std::uint8_t> result(data.begin() + static_cast<std::ptrdiff_t>(position),
                                     data.begin() + static_cast<std::ptrdiff_t>(position + size));
    position += size;
    return result;
}

std::string MessageReader::text(std::size_t maxBytes)
{
    const auto raw = bytes(maxBytes);
    return std::string(raw.begin(), raw.end());
}

} // namespace tavo
