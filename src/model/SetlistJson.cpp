/*
 * Turns setlists into pretty-printed JSON text and back, reporting failures as values with the
 * place in the document where they arose. For writing, writeSetlist hands the caller's lists to a
 * chain of free functions, one per record kind, which drive a PrettyWriter that appends to a
 * single string. For reading, readSetlist parses the bytes into a tree first, and TreeReader then
 * walks that tree, checking types and ranges and filling in defaults for absent keys. Both
 * directions keep a DocumentPath in step with their position, so a fault names its field. The key
 * names and optional fields in the write functions must stay matched with those in TreeReader's
 * read functions.
 */
#include "model/SetlistJson.h"

#include "model/Utf8.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <type_traits>

namespace tavo {

namespace {

using Json = nlohmann::json;

// Stored in the file by writeSetlist. The reader checks that a version fits 32 bits but does not
// branch on its value, so raising this number changes nothing about how a file is read.
constexpr std::uint32_t writtenVersion = 3;

// ---------------------------------------------------------------------------------------------------------------
// Where in the document a reader or writer is, for error texts such as "songs[2].channels[0].volume".

class DocumentPath
{
public:
    // The name is copied, so a segment stays valid however short-lived the caller's view is.
    void pushKey(std::string_view key) { segments.push_back({ std::string(key), false }); }
    void pushIndex(std::size_t index) { segments.push_back({ std::to_string(index), true }); }
    // Needs a segment to remove: a pop must answer an earlier push, since popping an empty vector
    // is undefined.
    void pop() { segments.pop_back(); }

    // Joins the segments at the time of the call. The segments songs, 2, channels, 0, volume give
    // "songs[2].channels[0].volume": an index is bracketed with no dot before it, and a key gets a
    // dot unless it comes first. With no segments the result is "root", so a fault in the
    // outermost value still has a place to name.
    std::string text() const
    {
        std::string result;
        for (const auto& segment : segments)
        {
            if (segment.isIndex)
                result += '[' + segment.text + ']';
            else
            {
                // Tests the text built so far, not the segment number, so a key after a leading
                // index also gets its dot: index 0 then name gives "[0].name".
                if (!result.empty())
                    result += '.';
                result += segment.text;
            }
        }
        return result.empty() ? std::string("root") : result;
    }

private:
    struct Segment
    {
        std::string text;
        // Kept apart from the text because a key may itself consist of digits, and only a real
        // index is put in brackets.
        bool isIndex;
    };
    std::vector<Segment> segments;
};

// ---------------------------------------------------------------------------------------------------------------
// Writing

// Builds pretty-printed JSON text. A value that cannot be written records the first fault with its path and
// writing carries on; the caller checks failed() once at the end and then discards the text.
class PrettyWriter
{
public:
    // Relies on fail() storing a message that is never empty: the path part is at least "root".
    bool failed() const { return !failure.empty(); }
    const std::string& failureText() const { return failure; }
    // Moves the text out, so call it once, after the outermost object is closed and failed() has
    // been checked.
    std::string takeOutput() { return std::move(out); }

    // Opening a level writes only the bracket and starts a count of zero. The path is left alone
    // until the first key or element, so an empty object or array adds no segment. Every begin
    // call needs its matching end call, because the counts double as the indentation depth.
    void beginObject()
    {
        out += '{';
        entryCounts.push_back(0);
    }

    void endObject() { closeLevel('}'); }

    void beginArray()
    {
        out += '[';
        entryCounts.push_back(0);
    }

    void endArray() { closeLevel(']'); }

    // Starts the next member of the current object.
    void key(std::string_view name)
    {
        // The previous member's segment is still on the path, kept there so that faults in its
        // value could name it. It is replaced here by the new key; the first member has nothing to
        // replace.
        if (entryCounts.back() > 0)
            path.pop();
        path.pushKey(name);
        startEntry();
        // Goes through the same escaping as values but without the UTF-8 check, so names passed
        // here must be valid UTF-8. The callers pass literals.
        appendString(name);
        out += " : ";
    }

    // Starts the next element of the current array.
    void element()
    {
        // Read before startEntry() raises it, so the count of elements already written is also the
        // zero-based index of this one.
        const auto count = entryCounts.back();
        if (count > 0)
            path.pop();
        path.pushIndex(count);
        startEntry();
    }

    // Like the other value functions, writes just the value. Comma, line break and indentation
    // come from the key() or element() call that must come directly before it.
    void text(std::string_view value)
    {
        // The check comes before the append, but the text is appended either way. That does no
        // harm because a recorded fault makes writeSetlist throw the output away.
        if (!isValidUtf8(value))
            fail("text is not valid UTF-8");
        appendString(value);
    }

    void boolean(bool value) { out += value ? "true" : "false"; }

    // Widening to 64 bits makes 8-bit fields come out as digits: std::uint8_t is a character type
    // on common platforms, yet a note of 60 must be written as 60. Unsigned 64-bit values belong
    // in unsignedInteger(), since the cast here would turn large ones negative.
    template <typename Integer>
    void integer(Integer value)
    {
        // The longest result, the lowest 64-bit value, takes 20 characters, so the conversion
        // cannot run out of room. The result is not terminated, hence the append by pointer range.
        char buffer[24];
        const auto written = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<std::int64_t>(value));
        out.append(buffer, written.ptr);
    }

    void unsignedInteger(std::uint64_t value)
    {
        char buffer[24];
        const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
        out.append(buffer, written.ptr);
    }

    // Shortest text that reads back to the same value of the same width; NaN and infinities cannot be written.
    template <typename Floating>
    void number(Floating value)
    {
        static_assert(std::is_floating_point_v<Floating>);
        // JSON has no form for NaN or infinity. A zero stands in so that the text keeps its shape
        // while writing carries on; the recorded fault keeps it from reaching the caller.
        if (!std::isfinite(value))
        {
            fail("cannot write a number that is not finite");
            out += '0';
            return;
        }
        // Zero compares equal to negative zero, so the sign has to be asked for separately.
        if (value == 0 && std::signbit(value))
        {
            // "-0" would read back as the integer 0; a fraction keeps the sign through a reread.
            out += "-0.0";
            return;
        }
        char buffer[64];
        auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
        // Doubles need no second look, as readers parse them at their own width.
        if constexpr (std::is_same_v<Floating, float>)
        {
            // Readers parse numbers as doubles and then round to float. For one float magnitude
            // (0x1.5c87fap-84) that double rounding misses the shortest float text, so the exact
            // value is written in double form instead.
            double reread = 0.0;
            std::from_chars(buffer, written.ptr, reread);
            if (static_cast<float>(reread) != value)
                written = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value));
        }
        out.append(buffer, written.ptr);
    }

private:
    // Puts the separator before an entry rather than after it, so there is never a trailing comma.
    // The increment happens after the test: the first entry sees 0 and gets no comma, the second
    // sees 1 and gets one.
    void startEntry()
    {
        if (entryCounts.back()++ > 0)
            out += ',';
        // The open levels set the depth, so members of the root object are indented by two spaces
        // and members of an object nested in it by four.
        newLine(entryCounts.size());
    }

    void closeLevel(char bracket)
    {
        // The count must be saved before it is popped, because it tells whether this level still
        // owns a path segment. After the pop the size is the depth of the enclosing level, which
        // is where the closing bracket lines up. With no entries nothing is popped and no line is
        // broken, so an empty list is written as [] on one line.
        const auto count = entryCounts.back();
        entryCounts.pop_back();
        if (count > 0)
        {
            path.pop();
            newLine(entryCounts.size());
        }
        out += bracket;
    }

    void newLine(std::size_t depth)
    {
        out += '\n';
        out.append(depth * 2, ' ');
    }

    // Copies stretches of plain characters in one go and breaks off only at a character that needs
    // escaping. For "a/b" it appends a, then the escaped solidus, then b. Bytes from 0x80 up pass
    // through untouched, so multi-byte UTF-8 stays as it is.
    void appendString(std::string_view value)
    {
        static constexpr char hex[] = "0123456789abcdef";
        out += '"';
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            // Without the unsigned type, bytes from 0x80 up could be negative where char is
            // signed, and would be taken for control characters.
            const auto c = static_cast<unsigned char>(value[i]);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/')
                continue;
            out.append(value.data() + runStart, i - runStart);
            // The next run begins after the escaped character, so that character is not copied a
            // second time.
            runStart = i + 1;
            switch (c)
            {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Only control characters below 0x20 without a short form arrive here, so the two
                // leading digits are always 00. For 0x1f the two digits added are 1 and f.
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0x0f];
            }
        }
        // Adds the tail after the last escape, or the whole text if nothing was escaped.
        out.append(value.data() + runStart, value.size() - runStart);
        out += '"';
    }

    // Keeps the earliest fault only. The path is turned into text at once because it moves on as
    // writing continues.
    void fail(std::string_view what)
    {
        if (failure.empty())
            failure = path.text() + ": " + std::string(what);
    }

    std::string out;
    // Entries written so far in each open object or array. Each open one with entries holds one segment of the
    // path: its current key or index.
    std::vector<std::size_t> entryCounts;
    DocumentPath path;
    std::string failure;
};

// Writes however many components the record holds. On reading, readColour keeps the first three of
// a longer list and falls back to the default colour for a shorter one.
void writeColour(PrettyWriter& writer, const RecordColour& colour)
{
    writer.beginArray();
    for (const float component : colour)
    {
        writer.element();
        writer.number(component);
    }
    writer.endArray();
}

void writeSlot(PrettyWriter& writer, const AudioPluginSlot& slot)
{
    writer.beginObject();
    writer.key("plugin_path");
    writer.text(slot.pluginPath);
    writer.key("plugin_name");
    writer.text(slot.pluginName);
    writer.key("manufacturer_name");
    writer.text(slot.manufacturerName);
    // An absent state leaves the key out altogether rather than writing null. The reader treats
    // both the same, and a state that is present but empty is still written, so the two cases stay
    // distinct through a reread.
    if (slot.stateBase64)
    {
        writer.key("state_base64");
        writer.text(*slot.stateBase64);
    }
    writer.endObject();
}

void writeSlots(PrettyWriter& writer, const std::vector<AudioPluginSlot>& slots)
{
    writer.beginArray();
    for (const auto& slot : slots)
    {
        writer.element();
        writeSlot(writer, slot);
    }
    writer.endArray();
}

void writeMapping(PrettyWriter& writer, const VisualClipMapping& mapping)
{
    writer.beginObject();
    writer.key("note");
    writer.integer(mapping.note);
    writer.key("file_path");
    writer.text(mapping.filePath);
    writer.key("trigger_mode");
    // The text must be one that visualTriggerModeFromText accepts, since readMapping fails the
    // whole read on an unknown mode.
    writer.text(toText(mapping.triggerMode));
    writer.endObject();
}

// Both nested objects are written even when their values are ordinary defaults, because
// readAssignment has no fallback for target, kind, binding or the three binding numbers. Only
// channelIndex may be left out.
void writeAssignment(PrettyWriter& writer, const MidiControlAssignment& assignment)
{
    writer.beginObject();
    writer.key("target");
    writer.beginObject();
    writer.key("kind");
    writer.text(toText(assignment.target.kind));
    if (assignment.target.channelIndex)
    {
        writer.key("channelIndex");
        writer.integer(*assignment.target.channelIndex);
    }
    writer.endObject();
    writer.key("binding");
    writer.beginObject();
    writer.key("statusType");
    writer.integer(assignment.binding.statusType);
    writer.key("midiChannel");
    writer.integer(assignment.binding.midiChannel);
    writer.key("number");
    writer.integer(assignment.binding.number);
    writer.endObject();
    writer.endObject();
}

void writeAssignments(PrettyWriter& writer, const std::vector<MidiControlAssignment>& assignments)
{
    writer.beginArray();
    for (const auto& assignment : assignments)
    {
        writer.element();
        writeAssignment(writer, assignment);
    }
    writer.endArray();
}

// The calls fix the order of keys in the file, but the reader looks them up by name, so reordering
// them does not affect reading. A new field needs a line here as well as a local, a read call and
// a constructor argument in readChannel.
void writeChannel(PrettyWriter& writer, const ChannelConfig& channel)
{
    writer.beginObject();
    writer.key("name");
    writer.text(channel.name);
    writer.key("volume");
    writer.number(channel.volume);
    writer.key("gain");
    writer.number(channel.gain);
    writer.key("reverb");
    writer.number(channel.reverb);
    writer.key("mute");
    writer.boolean(channel.mute);
    writer.key("solo");
    writer.boolean(channel.solo);
    writer.key("plugin_path");
    writer.text(channel.pluginPath);
    // Written only when present, as in writeSlot; readChannel starts from an absent state.
    if (channel.pluginStateBase64)
    {
        writer.key("plugin_state_base64");
        writer.text(*channel.pluginStateBase64);
    }
    writer.key("color");
    writeColour(writer, channel.color);
    writer.key("min_note");
    writer.integer(channel.minNote);
    writer.key("max_note");
    writer.integer(channel.maxNote);
    writer.key("transpose");
    writer.integer(channel.transpose);
    writer.key("send_sustain");
    writer.boolean(channel.sendSustain);
    writer.key("send_expression");
    writer.boolean(channel.sendExpression);
    writer.key("sustain_controls_rotor");
    writer.boolean(channel.sustainControlsRotor);
    writer.key("effect_slots");
    writeSlots(writer, channel.effectSlots);
    writer.key("playback_file_path");
    writer.text(channel.playbackFilePath);
    writer.key("playback_loop");
    writer.boolean(channel.playbackLoop);
    writer.key("playback_start_time");
    writer.number(channel.playbackStartTime);
    writer.key("playback_end_time");
    writer.number(channel.playbackEndTime);
    writer.key("playback_stop_mode");
    writer.text(channel.playbackStopMode);
    writer.key("visual_clip_mappings");
    writer.beginArray();
    for (const auto& mapping : channel.visualClipMappings)
    {
        writer.element();
        writeMapping(writer, mapping);
    }
    writer.endArray();
    writer.endObject();
}

// Calls writeChannel for the nested list and shares the slot, colour and assignment writers with
// the other records, so a change to one of those shapes shows in several places in the file.
void writeSong(PrettyWriter& writer, const SongConfig& song)
{
    writer.beginObject();
    writer.key("name");
    writer.text(song.name);
    writer.key("tempo_bpm");
    writer.unsignedInteger(song.tempoBpm);
    writer.key("song_notes");
    writer.text(song.songNotes);
    writer.key("keyboard_start_note");
    writer.integer(song.keyboardStartNote);
    writer.key("keyboard_key_count");
    writer.integer(song.keyboardKeyCount);
    writer.key("channels");
    writer.beginArray();
    for (const auto& channel : song.channels)
    {
        writer.element();
        writeChannel(writer, channel);
    }
    writer.endArray();
    writer.key("master_channel_color");
    writeColour(writer, song.masterChannelColor);
    writer.key("master_effect_slots");
    writeSlots(writer, song.masterEffectSlots);
    writer.key("midi_control_assignments");
    writeAssignments(writer, song.midiControlAssignments);
    writer.endObject();
}

// The setlist object (the file form of SetlistFile), written straight from the caller's lists.
void writeSetlistObject(PrettyWriter& writer, std::uint32_t version, const std::vector<SongConfig>& songs,
                        const std::vector<MidiControlAssignment>& globalMidiControlAssignments)
{
    writer.beginObject();
    writer.key("version");
    writer.unsignedInteger(version);
    writer.key("songs");
    writer.beginArray();
    for (const auto& song : songs)
    {
        writer.element();
        writeSong(writer, song);
    }
    writer.endArray();
    writer.key("global_midi_control_assignments");
    writeAssignments(writer, globalMidiControlAssignments);
    writer.endObject();
}

// ---------------------------------------------------------------------------------------------------------------
// Reading

const char* typeName(const Json& value)
{
    switch (value.type())
    {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unsupported value";
    }
}

// Reads records from a parsed tree with the file's typing rules. Each reading function returns false after
// recording the first fault; the caller then abandons the whole read.
class TreeReader
{
public:
    const std::string& failureText() const { return failure; }

    // Missing lists stay empty, and unknown keys are not looked at, so an empty object reads as an
    // empty setlist. On failure the result may already hold some songs, so the caller must discard
    // it.
    bool readSetlistObject(const Json& root, SetlistContents& result)
    {
        if (!root.is_object())
            return fail("expected a setlist object, found " + std::string(typeName(root)));
        // The value for files that carry no version. A version that is present must still be a
        // whole number that fits, or the read fails.
        std::uint32_t version = 1;
        if (!readInteger(root, "version", version)) // checked, then dropped
            return false;
        if (!readList(root, "songs", result.songs, &TreeReader::readSong))
            return false;
        return readList(root, "global_midi_control_assignments", result.globalMidiControlAssignments,
                        &TreeReader::readAssignment);
    }

    // Takes a list of songs with no object around it. The path has no leading key here, so a fault
    // in the first song reads like "[0].name: ...".
    bool readSongArray(const Json& root, std::vector<SongConfig>& songs)
    {
        if (!root.is_array())
            return fail("expected an array of songs, found " + std::string(typeName(root)));
        return readElements(root, songs, &TreeReader::readSong);
    }

private:
    // Holds one path segment for the lifetime of a block, so the early returns in the readers
    // cannot leave the path out of step. The message is built inside fail(), before the scope
    // ends, and so still has the full path.
    struct PathScope
    {
        PathScope(DocumentPath& path, std::string_view key) : path(path) { path.pushKey(key); }
        PathScope(DocumentPath& path, std::size_t index) : path(path) { path.pushIndex(index); }
        ~PathScope() { path.pop(); }
        DocumentPath& path;
    };

    // Returns false so that callers can write "return fail(...)". It overwrites an earlier
    // message, which is why readers must stop at the first false: carrying on could replace the
    // real fault with a later one.
    bool fail(std::string what)
    {
        failure = path.text() + ": " + what;
        return false;
    }

    // The value under a key, or nothing when the key is missing or null.
    static const Json* member(const Json& object, std::string_view key)
    {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return nullptr;
        return &*found;
    }

    bool requireObject(const Json& value, const char* what)
    {
        if (value.is_object())
            return true;
        return fail(std::string("expected ") + what + ", found " + typeName(value));
    }

    // A whole number within the range of Integer; 1.0 counts as whole, 1.5 and booleans do not.
    template <typename Integer>
    bool convertInteger(const Json& value, Integer& out)
    {
        using Limits = std::numeric_limits<Integer>;
        const auto outOfRange = [&] {
            return fail("expected a whole number from " + std::to_string(static_cast<std::int64_t>(Limits::min()))
                        + " to " + std::to_string(static_cast<std::uint64_t>(Limits::max())) + ", found "
                        + value.dump());
        };
        // This test must come before is_number_integer(), which is also true for unsigned values.
        // Reading an unsigned value above the signed 64-bit maximum as signed would wrap it.
        if (value.is_number_unsigned())
        {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(Limits::max()))
                return outOfRange();
            out = static_cast<Integer>(number);
            return true;
        }
        if (value.is_number_integer())
        {
            const auto number = value.get<std::int64_t>();
            // The lower bound is compared as signed and the upper as unsigned, so neither cast
            // changes the value: the upper test runs only for positive numbers. A -1 for an 8-bit
            // unsigned field fails at the lower bound.
            if (number < static_cast<std::int64_t>(Limits::min())
                || (number > 0 && static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(Limits::max())))
                return outOfRange();
            out = static_cast<Integer>(number);
            return true;
        }
        // Numbers with a fraction or exponent arrive here, as do integers too long for 64 bits. So
        // 1e2 is accepted as 100.
        if (value.is_number_float())
        {
            const double number = value.get<double>();
            if (!std::isfinite(number) || std::trunc(number) != number)
                return fail("expected a whole number, found " + value.dump());
            // Both bounds are exact powers of two (or zero) as doubles, so the comparison is exact.
            const double lowest = static_cast<double>(Limits::min());
            // One past the maximum, computed without overflowing the type: for 255 it is (127 + 1)
            // * 2 = 256, so 255.0 passes and 256.0 does not. For 64-bit types the maximum itself
            // cannot be held exactly in a double and would round up to this bound, hence the test
            // with >=.
            const double pastHighest = (static_cast<double>(Limits::max() / 2 + 1)) * 2.0;
            if (number < lowest || number >= pastHighest)
                return outOfRange();
            out = static_cast<Integer>(number);
            return true;
        }
        return fail("expected a whole number, found " + std::string(typeName(value)));
    }

    // Any finite JSON number that the field's type can hold (a 32-bit field rejects values that would round to
    // infinity; values too small for it become zero, as decimal-to-float conversion does).
    template <typename Floating>
    bool convertFloat(const Json& value, Floating& out)
    {
        // True for integers too, so a volume written as 1 is as good as 1.0.
        if (!value.is_number())
            return fail("expected a number, found " + std::string(typeName(value)));
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return fail("number out of range: " + value.dump());
        if constexpr (std::is_same_v<Floating, float>)
        {
            // Halfway between the largest float and 2^128: anything at or beyond rounds to infinity.
            constexpr double roundsToInfinity = 0x1.ffffffp127;
            if (std::fabs(number) >= roundsToInfinity)
                return fail("number out of range for a 32-bit float: " + value.dump());
        }
        out = static_cast<Floating>(number);
        return true;
    }

    // The pattern shared by the optional readers: a missing or null key counts as success and
    // leaves out untouched, so the caller sets the default beforehand. The path segment is added
    // only once there is a value to complain about.
    template <typename Integer>
    bool readInteger(const Json& object, std::string_view key, Integer& out)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        return convertInteger(*value, out);
    }

    template <typename Floating>
    bool readFloat(const Json& object, std::string_view key, Floating& out)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        return convertFloat(*value, out);
    }

    bool readBoolean(const Json& object, std::string_view key, bool& out)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        // Strict on purpose of type: 0, 1 and "true" are not taken as booleans.
        if (!value->is_boolean())
            return fail("expected true or false, found " + std::string(typeName(*value)));
        out = value->get<bool>();
        return true;
    }

    bool convertText(const Json& value, std::string& out)
    {
        if (!value.is_string())
            return fail("expected a string, found " + std::string(typeName(value)));
        // Borrows the string inside the tree, so only the assignment makes a copy.
        out = value.get_ref<const std::string&>();
        return true;
    }

    bool readText(const Json& object, std::string_view key, std::string& out)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        return convertText(*value, out);
    }

    bool readOptionalText(const Json& object, std::string_view key, std::optional<std::string>& out)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        // Read into a plain string first, so the optional is filled only when the text is good. A
        // missing or null key leaves it empty.
        std::string text;
        if (!convertText(*value, text))
            return false;
        out = std::move(text);
        return true;
    }

    // Every element must be a number that fits a float; three or more keep the first three, fewer keep the
    // default.
    bool readColour(const Json& object, std::string_view key, RecordColour& out)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        if (!value->is_array())
            return fail("expected an array of numbers, found " + std::string(typeName(*value)));
        RecordColour components;
        for (std::size_t i = 0; i < value->size(); ++i)
        {
            PathScope elementScope(path, i);
            float component = 0.0f;
            if (!convertFloat((*value)[i], component))
                return false;
            // Elements after the third are still converted above, so a bad fourth one fails the
            // read even though its value would be dropped.
            if (components.size() < 3)
                components.push_back(component);
        }
        // With [1, 0, 0, 0.5] the result is 1, 0, 0. With [1, 0] the default stays and the read
        // still succeeds.
        if (components.size() == 3)
            out = std::move(components);
        return true;
    }

    // A pointer to one of the element readers below. They append to the list instead of returning
    // a record, so a record can be constructed in place once its fields are known.
    template <typename Record>
    using ElementReader = bool (TreeReader::*)(const Json&, std::vector<Record>&);

    template <typename Record>
    bool readElements(const Json& array, std::vector<Record>& out, ElementReader<Record> readOne)
    {
        // Sized once from the array, as each successful call to an element reader appends exactly
        // one record.
        out.reserve(array.size());
        for (std::size_t i = 0; i < array.size(); ++i)
        {
            PathScope scope(path, i);
            if (!(this->*readOne)(array[i], out))
                return false;
        }
        return true;
    }

    // A missing or null list is an empty list, not a fault; anything else that is not an array is
    // one.
    template <typename Record>
    bool readList(const Json& object, std::string_view key, std::vector<Record>& out, ElementReader<Record> readOne)
    {
        const Json* value = member(object, key);
        if (value == nullptr)
            return true;
        PathScope scope(path, key);
        if (!value->is_array())
            return fail("expected an array, found " + std::string(typeName(*value)));
        return readElements(*value, out, readOne);
    }

    // No key is required here, so an empty object gives a slot with empty texts and no state. The
    // chained tests stop at the first fault, which keeps its message.
    bool readSlot(const Json& value, std::vector<AudioPluginSlot>& out)
    {
        if (!requireObject(value, "an effect slot object"))
            return false;
        std::string pluginPath, pluginName, manufacturerName;
        std::optional<std::string> stateBase64;
        if (!readText(value, "plugin_path", pluginPath) || !readText(value, "plugin_name", pluginName)
            || !readText(value, "manufacturer_name", manufacturerName)
            || !readOptionalText(value, "state_base64", stateBase64))
            return false;
        out.emplace_back(std::move(pluginPath), std::move(pluginName), std::move(manufacturerName),
                         std::move(stateBase64));
        return true;
    }

    bool readMapping(const Json& value, std::vector<VisualClipMapping>& out)
    {
        if (!requireObject(value, "a clip mapping object"))
            return false;
        // Defaults for absent keys: note 60 and the hold mode.
        std::uint8_t note = 60;
        std::string filePath;
        auto triggerMode = VisualTriggerMode::hold;
        if (!readInteger(value, "note", note) || !readText(value, "file_path", filePath))
            return false;
        if (const Json* mode = member(value, "trigger_mode"))
        {
            PathScope scope(path, "trigger_mode");
            std::string text;
            if (!convertText(*mode, text))
                return false;
            const auto parsed = visualTriggerModeFromText(text);
            // The scope is still open, so the message ends its path in trigger_mode. Using dump()
            // shows the text in quotes, as it stands in JSON.
            if (!parsed)
                return fail("unknown trigger mode " + mode->dump());
            triggerMode = *parsed;
        }
        out.emplace_back(note, std::move(filePath), triggerMode);
        return true;
    }

    // Present and not null, or the read fails.
    const Json* requiredMember(const Json& object, std::string_view key)
    {
        const Json* value = member(object, key);
        // Called before a scope for the key is opened, so the path names the object that lacks the
        // key, as in "global_midi_control_assignments[0]: missing required key".
        if (value == nullptr)
            fail("missing required key \"" + std::string(key) + "\"");
        return value;
    }

    template <typename Integer>
    bool readRequiredInteger(const Json& object, std::string_view key, Integer& out)
    {
        const Json* value = requiredMember(object, key);
        if (value == nullptr)
            return false;
        PathScope scope(path, key);
        return convertInteger(*value, out);
    }

    bool readTarget(const Json& value, MidiControlTarget& out)
    {
        if (!requireObject(value, "a target object"))
            return false;
        const Json* kind = requiredMember(value, "kind");
        if (kind == nullptr)
            return false;
        {
            PathScope scope(path, "kind");
            std::string text;
            if (!convertText(*kind, text))
                return false;
            const auto parsed = midiControlKindFromText(text);
            if (!parsed)
                return fail("unknown assignment kind " + kind->dump());
            out.kind = *parsed;
        }
        if (const Json* index = member(value, "channelIndex"))
        {
            PathScope scope(path, "channelIndex");
            std::int64_t number = 0;
            if (!convertInteger(*index, number))
                return false;
            out.channelIndex = number;
        }
        return true;
    }

    bool readBinding(const Json& value, MidiControlBinding& out)
    {
        if (!requireObject(value, "a binding object"))
            return false;
        // Unlike the optional readers, these three have no defaults: a missing or null number
        // rejects the assignment and with it the whole file.
        return readRequiredInteger(value, "statusType", out.statusType)
               && readRequiredInteger(value, "midiChannel", out.midiChannel)
               && readRequiredInteger(value, "number", out.number);
    }

    bool readAssignment(const Json& value, std::vector<MidiControlAssignment>& out)
    {
        if (!requireObject(value, "an assignment object"))
            return false;
        // Filled in step by step and appended only when both halves have been read, so a failed
        // assignment never enters the list.
        MidiControlAssignment assignment;
        const Json* target = requiredMember(value, "target");
        if (target == nullptr)
            return false;
        {
            PathScope scope(path, "target");
            if (!readTarget(*target, assignment.target))
                return false;
        }
        const Json* binding = requiredMember(value, "binding");
        if (binding == nullptr)
            return false;
        {
            PathScope scope(path, "binding");
            if (!readBinding(*binding, assignment.binding))
                return false;
        }
        out.push_back(assignment);
        return true;
    }

    bool readChannel(const Json& value, std::vector<ChannelConfig>& out)
    {
        if (!requireObject(value, "a channel object"))
            return false;
        // These initial values are the file format's defaults: a channel with no keys is read with
        // them. Changing one changes how existing files that omit the key are read.
        std::string name = "Untitled Channel";
        float volume = 0.85f, gain = 0.5f, reverb = 0.0f;
        bool mute = false, solo = false;
        std::string pluginPath;
        std::optional<std::string> pluginStateBase64;
        RecordColour color { 1.0f, 0.33f, 0.0f };
        std::uint8_t minNote = 0, maxNote = 127;
        std::int8_t transpose = 0;
        bool sendSustain = true, sendExpression = true, sustainControlsRotor = false;
        std::vector<AudioPluginSlot> effectSlots;
        std::string playbackFilePath;
        bool playbackLoop = false;
        double playbackStartTime = 0.0, playbackEndTime = 0.0;
        std::string playbackStopMode = "toggle";
        std::vector<VisualClipMapping> visualClipMappings;

        // The order of the chain decides which fault is reported when a channel has several.
        // Short-circuiting is needed, because a later fail() would overwrite the first message.
        const bool ok = readText(value, "name", name) && readFloat(value, "volume", volume)
                        && readFloat(value, "gain", gain) && readFloat(value, "reverb", reverb)
                        && readBoolean(value, "mute", mute) && readBoolean(value, "solo", solo)
                        && readText(value, "plugin_path", pluginPath)
                        && readOptionalText(value, "plugin_state_base64", pluginStateBase64)
                        && readColour(value, "color", color) && readInteger(value, "min_note", minNote)
                        && readInteger(value, "max_note", maxNote) && readInteger(value, "transpose", transpose)
                        && readBoolean(value, "send_sustain", sendSustain)
                        && readBoolean(value, "send_expression", sendExpression)
                        && readBoolean(value, "sustain_controls_rotor", sustainControlsRotor)
                        && readList(value, "effect_slots", effectSlots, &TreeReader::readSlot)
                        && readText(value, "playback_file_path", playbackFilePath)
                        && readBoolean(value, "playback_loop", playbackLoop)
                        && readFloat(value, "playback_start_time", playbackStartTime)
                        && readFloat(value, "playback_end_time", playbackEndTime)
                        && readText(value, "playback_stop_mode", playbackStopMode)
                        && readList(value, "visual_clip_mappings", visualClipMappings, &TreeReader::readMapping);
        if (!ok)
            return false;
        // Arguments are matched by position, and neighbours such as volume, gain and reverb share
        // a type, so swapping two of them would compile without complaint. Keep this order in step
        // with the constructor.
        out.emplace_back(std::move(name), volume, gain, reverb, mute, solo, std::move(pluginPath),
                         std::move(pluginStateBase64), std::move(color), minNote, maxNote, transpose, sendSustain,
                         sendExpression, sustainControlsRotor, std::move(effectSlots), std::move(playbackFilePath),
                         playbackLoop, playbackStartTime, playbackEndTime, std::move(playbackStopMode),
                         std::move(visualClipMappings));
        return true;
    }

    bool readSong(const Json& value, std::vector<SongConfig>& out)
    {
        if (!requireObject(value, "a song object"))
            return false;
        // Defaults for a song, used in the same way as those in readChannel. The tempo is a whole
        // number: 120.0 is accepted, 120.5 is not.
        std::string name = "Untitled Song";
        std::uint32_t tempoBpm = 120;
        std::string songNotes;
        std::uint8_t keyboardStartNote = 21, keyboardKeyCount = 88;
        std::vector<ChannelConfig> channels;
        RecordColour masterChannelColor { 0.5f, 0.5f, 0.5f };
        std::vector<AudioPluginSlot> masterEffectSlots;
        std::vector<MidiControlAssignment> midiControlAssignments;

        // Channels are read through readList with readChannel, which in turn reads slots and
        // mappings, so by this point the path may be several levels deep in an error text.
        const bool ok = readText(value, "name", name) && readInteger(value, "tempo_bpm", tempoBpm)
                        && readText(value, "song_notes", songNotes)
                        && readInteger(value, "keyboard_start_note", keyboardStartNote)
                        && readInteger(value, "keyboard_key_count", keyboardKeyCount)
                        && readList(value, "channels", channels, &TreeReader::readChannel)
                        && readColour(value, "master_channel_color", masterChannelColor)
                        && readList(value, "master_effect_slots", masterEffectSlots, &TreeReader::readSlot)
                        && readList(value, "midi_control_assignments", midiControlAssignments,
                                    &TreeReader::readAssignment);
        if (!ok)
            return false;
        out.emplace_back(std::move(name), tempoBpm, std::move(songNotes), keyboardStartNote, keyboardKeyCount,
                         std::move(channels), std::move(masterChannelColor), std::move(masterEffectSlots),
                         std::move(midiControlAssignments));
        return true;
    }

    DocumentPath path;
    std::string failure;
};

// nlohmann's messages start with "[json.exception.parse_error.101] "; the bracketed tag means nothing to a user.
std::string parseFailureText(const char* what)
{
    // Views the exception's own message, so it must be used up before that exception goes away;
    // the returned string is a copy.
    std::string_view text(what);
    if (!text.empty() && text.front() == '[')
    {
        const auto end = text.find("] ");
        // Skips the closing bracket and the space after it. A message without such a tag is kept
        // whole.
        if (end != std::string_view::npos)
            text.remove_prefix(end + 2);
    }
    return "invalid JSON: " + std::string(text);
}

} // namespace

// Returns the complete text or an error, never partial output. Exceptions such as a failed
// allocation are turned into an error result, so callers need only test the result.
Result<std::string> writeSetlist(const std::vector<SongConfig>& songs,
                                 const std::vector<MidiControlAssignment>& globalMidiControlAssignments)
{
    try
    {
        PrettyWriter writer;
        writeSetlistObject(writer, writtenVersion, songs, globalMidiControlAssignments);
        // Checked before the text is taken, because after a fault the text may hold placeholder
        // values or invalid bytes.
        if (writer.failed())
            return Result<std::string>::failure(writer.failureText());
        auto bytes = writer.takeOutput();
        // The writer adds no line break after the last bracket, so the file's final newline is
        // added here.
        bytes += '\n';
        return Result<std::string>::success(std::move(bytes));
    }
    catch (const std::exception& error)
    {
        return Result<std::string>::failure(std::string("cannot write the setlist: ") + error.what());
    }
}

// Parses once and then tries two shapes on the same tree. Broken JSON fails straight away in the
// inner handler, with a message that has the parser's tag removed; the outer handlers catch
// whatever else is thrown during reading.
Result<SetlistContents> readSetlist(std::string_view bytes)
{
    try
    {
        Json root;
        try
        {
            // The parser is iterative and the tree is freed iteratively, so deep nesting cannot exhaust the stack;
            // it rejects malformed UTF-8, lone surrogates and numbers beyond the range of a double.
            root = Json::parse(bytes.begin(), bytes.end());
        }
        catch (const Json::exception& error)
        {
            return Result<SetlistContents>::failure(parseFailureText(error.what()));
        }

        // First as a setlist object, then as a bare array of songs.
        TreeReader asSetlist;
        SetlistContents contents;
        if (asSetlist.readSetlistObject(root, contents))
            return Result<SetlistContents>::success(std::move(contents));

        // A fresh reader and fresh contents are used, since the first attempt may have left some
        // songs in its own contents before failing. Only songs are filled on this route; a bare
        // array carries no global assignments.
        TreeReader asSongArray;
        SetlistContents songsOnly;
        if (asSongArray.readSongArray(root, songsOnly.songs))
            return Result<SetlistContents>::success(std::move(songsOnly));

        // The array attempt's message alone would hide a setlist object's real fault, so it is added.
        std::string message = asSongArray.failureText();
        // For an object the array attempt says only "root: expected an array of songs, found an
        // object", and the text in brackets then names the faulty field. For other roots, the
        // setlist attempt would add only that no object was found, so it is left out.
        if (root.is_object())
            message += " (read as a setlist: " + asSetlist.failureText() + ")";
        return Result<SetlistContents>::failure(std::move(message));
    }
    catch (const std::exception& error)
    {
        return Result<SetlistContents>::failure(std::string("cannot read the setlist: ") + error.what());
    }
    catch (...)
    {
        return Result<SetlistContents>::failure("cannot read the setlist");
    }
}

} // namespace tavo
