// The process side of out-of-process plug-ins: control frames, and host programs that misbehave (stand-in
// scripts started exactly as tavo-plugin-host is) being seen, killed and reaped.

#include "engine/outofprocess/ControlMessage.h"
#include "engine/outofprocess/HostNotices.h"
#include "engine/outofprocess/PluginHostProcess.h"
#include "engine/outofprocess/RemotePluginInstance.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavo {
namespace {

TEST(ControlMessages, FramesSurviveAnySplitAndAMalformedSizeBreaksTheStream)
{
    ControlMessage message;
    message.type = ControlMessage::Type::setState;
    message.requestId = 7;
    message.payload = MessageWriter().u32(3).text("état").f64(0.5).bytes("\0\1\2", 3).take();
    auto frame = message.encode();
    const auto second = frame;
    frame.insert(frame.end(), second.begin(), second.end());

    for (std::size_t split : { std::size_t { 1 }, std::size_t { 5 }, std::size_t { 13 }, frame.size() })
    {
        ControlMessage::Assembler assembler;
        std::vector<ControlMessage> got;
        for (std::size_t at = 0; at < frame.size(); at += split)
        {
            assembler.append(frame.data() + at, std::min(split, frame.size() - at));
            while (auto next = assembler.next())
                got.push_back(*next);
        }
        ASSERT_EQ(got.size(), 2u) << "split " << split;
        MessageReader in(got[1].payload);
        EXPECT_EQ(in.u32(), 3u);
        EXPECT_EQ(in.text(), "état");
        EXPECT_EQ(in.f64(), 0.5);
        EXPECT_EQ(in.bytes().size(), 3u);
        EXPECT_TRUE(in.ok() && in.atEnd());
    }

    for (const std::uint32_t size : { 0u, 7u, ControlMessage::maxFrameBytes + 1 })
    {
        ControlMessage::Assembler assembler;
        assembler.append(reinterpret_cast<const std::uint8_t*>(&size), 4);
        EXPECT_FALSE(assembler.next());
        EXPECT_TRUE(assembler.failed()) << size;
    }

    // A length inside the payload that runs past its end, or past its limit, reads as nothing.
    const auto lying = MessageWriter().u32(1000).take();
    MessageReader in(lying);
    EXPECT_TRUE(in.text().empty());
    EXPECT_FALSE(in.ok());
    const auto longText = MessageWriter().text(std::string(5000, 'x')).take();
    MessageReader limited(longText);
    EXPECT_TRUE(limited.text(4096).empty());
    EXPECT_FALSE(limited.ok());
}

ControlMessage notice(ControlMessage::Type type, std::vector<std::uint8_t> payload)
{
    ControlMessage message;
    message.type = type;
    message.payload = std::move(payload);
    return message;
}

// A parameter's change; `edited` 1 for an edit, 0 for the outcome of a request of Tavo's.
ControlMessage parameterNotice(std::uint32_t index, float value, const std::string& text = {}, std::uint32_t edited = 1)
{
    return notice(ControlMessage::Type::parameterChanged,
                  MessageWriter().u32(index).f32(value).text(text).u32(edited).take());
}

TEST(HostNotices, WhileTheyWaitOnlyTheLatestOfEachIsKeptAndOneWakeUpIsPending)
{
    using Added = HostNotices::Added;
    HostNotices notices;
    notices.setParameterCount(3);
    EXPECT_EQ(notices.add(parameterNotice(1, 0.2f, "20 %"), 0), Added::wake);
    EXPECT_EQ(notices.add(parameterNotice(1, 0.7f, "70 %"), 0), Added::waiting);
    EXPECT_EQ(notices.add(parameterNotice(0, 5.0f, "max"), 0), Added::waiting);
    EXPECT_EQ(notices.add(parameterNotice(3, 0.5f), 0), Added::dropped) << "beyond the plug-in's parameters";
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::parameterChanged, MessageWriter().u32(0).take()), 0),
              Added::dropped)
        << "malformed";
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::latencyChanged, MessageWriter().i32(64).take()), 0),
              Added::waiting);
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::latencyChanged, MessageWriter().i32(32).take()), 0),
              Added::waiting);
    for (const char* state : { "first", "second" })
        EXPECT_EQ(notices.add(notice(ControlMessage::Type::stateChanged, MessageWriter().bytes(state, 6).take()), 0),
                  Added::kept)
            << "kept at once, in the order the host sent it";
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::editorClosed, {}), 0), Added::dropped)
        << "not for the message thread";

    auto batch = notices.take();
    ASSERT_EQ(batch.parameters.size(), 2u);
    EXPECT_EQ(batch.parameters[0].index, 0u);
    EXPECT_EQ(batch.parameters[0].value, 1.0f) << "kept within 0..1";
    EXPECT_EQ(batch.parameters[1].index, 1u);
    EXPECT_EQ(batch.parameters[1].value, 0.7f);
    EXPECT_EQ(batch.parameters[1].text, "70 %");
    EXPECT_EQ(batch.latency, std::optional<std::int32_t>(32));
    const auto state = notices.latestState();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(std::string(state->begin(), state->end()), std::string("second", 6));
    notices.keepState({ 't', 'h', 'i', 'r', 'd' }); // a reply that carried a state, read after the notices
    EXPECT_EQ(notices.latestState(), std::optional(std::vector<std::uint8_t> { 't', 'h', 'i', 'r', 'd' }));

    EXPECT_TRUE(notices.take().parameters.empty()) << "taken once";
    EXPECT_EQ(notices.add(parameterNotice(2, 0.5f), 10), Added::wake) << "once taken, the next one wakes again";
}

// The batch tells whether any parameter in it was edited (by the plug-in's editor), not only set by a request of
// Tavo's (a state restored), however the notices of one parameter were coalesced.
TEST(HostNotices, ABatchTellsWhetherAnyOfItsParametersWasEdited)
{
    using Added = HostNotices::Added;
    HostNotices notices;
    notices.setParameterCount(3);
    struct Case
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> notices; // index, edited
        bool edited;
    };
    const Case cases[] = {
        { { { 0, 0 }, { 1, 0 } }, false },
        { { { 0, 0 }, { 1, 1 } }, true },
        { { { 2, 1 }, { 2, 0 } }, true }, // an edit, then the state set over it
        { { { 2, 0 }, { 2, 1 } }, true },
    };
    for (const auto& c : cases)
    {
        for (const auto& [index, edited] : c.notices)
            ASSERT_NE(notices.add(parameterNotice(index, 0.5f, {}, edited), 0), Added::dropped);
        EXPECT_EQ(notices.take().edited, c.edited);
    }
    EXPECT_EQ(notices.add(parameterNotice(0, 0.5f, {}, 2), 0), Added::dropped) << "neither";
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::parameterChanged, MessageWriter().u32(0).f32(0.5f).text("").take()),
                          0),
              Added::dropped)
        << "without it";
    EXPECT_FALSE(notices.take().edited);
}

ControlMessage keyNotice(std::int32_t code, std::uint32_t modifiers = 0, std::uint32_t character = 0)
{
    return notice(ControlMessage::Type::keyPressed, MessageWriter().i32(code).u32(modifiers).u32(character).take());
}

// Keys pressed in a host's editor wait in the order they came, as many as a player types between two turns of the
// message thread; they count towards a flood like any notice.
TEST(HostNotices, KeysWaitInTheirOrderAndTooManyAreDropped)
{
    using Added = HostNotices::Added;
    HostNotices notices;
    notices.setParameterCount(2);
    EXPECT_EQ(notices.add(keyNotice('p', 0, 'p'), 0), Added::wake);
    EXPECT_EQ(notices.add(keyNotice('s', 2, 's'), 0), Added::waiting);
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::keyPressed, MessageWriter().i32('x').take()), 0), Added::dropped)
        << "malformed";
    auto batch = notices.take();
    ASSERT_EQ(batch.keys.size(), 2u);
    EXPECT_EQ(batch.keys[0].code, 'p');
    EXPECT_EQ(batch.keys[1].modifiers, 2u);
    EXPECT_TRUE(notices.take().keys.empty()) << "taken once";

    for (std::size_t i = 0; i < HostNotices::mostWaitingKeys; ++i)
        ASSERT_NE(notices.add(keyNotice('1'), 0), Added::dropped) << i;
    EXPECT_EQ(notices.add(keyNotice('2'), 0), Added::dropped) << "beyond what waits";
    EXPECT_EQ(notices.take().keys.size(), HostNotices::mostWaitingKeys);

    std::uint64_t sent = 3 + HostNotices::mostWaitingKeys + 1; // every one so far in this second counts
    while (sent <= HostNotices::floodLimit(2) && notices.add(keyNotice('1'), 500) != Added::flood)
    {
        ++sent;
        notices.take();
    }
    EXPECT_EQ(sent, HostNotices::floodLimit(2)) << "a flood within one second";
}

// The editor coming to the front (the player clicked it) waits as one flag, however often the host told it, beside
// the keys; a notice of it that carries anything is malformed.
TEST(HostNotices, AnEditorComingToTheFrontWaitsAsOneFlag)
{
    using Added = HostNotices::Added;
    HostNotices notices;
    const auto activated = notice(ControlMessage::Type::editorActivated, {});
    EXPECT_EQ(notices.add(activated, 0), Added::wake);
    EXPECT_EQ(notices.add(keyNotice('1', 0, '1'), 0), Added::waiting);
    EXPECT_EQ(notices.add(activated, 0), Added::waiting);
    EXPECT_EQ(notices.add(notice(ControlMessage::Type::editorActivated, MessageWriter().u32(1).take()), 0),
              Added::dropped);
    const auto batch = notices.take();
    EXPECT_TRUE(batch.editorActivated);
    EXPECT_EQ(batch.keys.size(), 1u);
    EXPECT_FALSE(notices.take().editorActivated) << "taken once";
}

// What a host passes on as a key is taken only when it is one: a character or a key without one as JUCE codes it,
// keyboard modifiers, and a character typed or none.
TEST(HostNotices, OnlyKeysAsJuceMakesThemAreTakenFromAHost)
{
    const auto ctrl = static_cast<std::uint32_t>(juce::ModifierKeys::ctrlModifier);
    struct Case
    {
        const char* what;
        HostNotices::Key key;
        bool taken;
    };
    const Case cases[] = {
        { "P", { 'p', 0, 'p' }, true },
        { "Ctrl+S", { 's', ctrl, 0x13 }, true },
        { "Down", { juce::KeyPress::downKey, 0, 0 }, true },
        { "F1 with Shift", { juce::KeyPress::F1Key, juce::ModifierKeys::shiftModifier, 0 }, true },
        { "no key", { 0, 0, 0 }, false },
        { "a negative code", { -5, 0, 0 }, false },
        { "a surrogate", { 0xd800, 0, 0 }, false },
        { "beyond Unicode", { 0x110000, 0, 0 }, false },
        { "a code with other high bits", { juce::KeyPress::downKey | 0x100, 0, 0 }, false },
        { "a mouse button held", { 'p', juce::ModifierKeys::leftButtonModifier, 'p' }, false },
        { "a character beyond Unicode", { 'p', 0, 0x110000 }, false },
    };
    for (const auto& c : cases)
    {
        const auto key = RemotePluginInstance::keyFromHost(c.key);
        EXPECT_EQ(key.has_value(), c.taken) << c.what;
        if (key && c.taken)
        {
            EXPECT_EQ(key->getKeyCode(), c.key.code) << c.what;
            EXPECT_EQ(static_cast<std::uint32_t>(key->getModifiers().getRawFlags()), c.key.modifiers) << c.what;
        }
    }
}

TEST(HostNotices, MoreInASecondThanAWellBehavedHostEverSendsIsAFlood)
{
    using Added = HostNotices::Added;
    constexpr std::uint32_t parameters = 12;
    HostNotices notices;
    notices.setParameterCount(parameters);
    // A well-behaved host at its busiest, for three seconds: every parameter and the latency at each of its 20
    // ticks a second, and the state at every other tick.
    for (std::int64_t tick = 0; tick < 60; ++tick)
    {
        const auto ms = tick * 50;
        for (std::uint32_t p = 0; p < parameters; ++p)
            ASSERT_NE(notices.add(parameterNotice(p, static_cast<float>(tick % 2)), ms), Added::flood) << tick;
        ASSERT_NE(notices.add(notice(ControlMessage::Type::latencyChanged, MessageWriter().i32(1).take()), ms),
                  Added::flood);
        if (tick % 2 == 0)
            ASSERT_NE(notices.add(notice(ControlMessage::Type::stateChanged, MessageWriter().bytes("s", 1).take()), ms),
                      Added::flood);
        notices.take();
    }

    std::uint64_t sent = 0;
    while (sent <= HostNotices::floodLimit(parameters) && notices.add(parameterNotice(0, 0.5f), 5000) != Added::flood)
        ++sent;
    EXPECT_EQ(sent, HostNotices::floodLimit(parameters)) << "a flood within one second";
    EXPECT_EQ(notices.add(parameterNotice(0, 0.5f), 60000), Added::flood) << "and nothing is taken from it after";
}

class MisbehavingHosts : public ::testing::Test
{
protected:
    void SetUp() override { folder = testing::makeUniqueTempFolder("tavo-host-process-test"); }
    void TearDown() override { folder.deleteRecursively(); }

    // A stand-in host program: a shell script given the same descriptors and arguments as the real one.
    PluginHostProcess::Options script(const std::string& body)
    {
        const auto file = folder.getNonexistentChildFile("host", ".sh");
        file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n");
        file.setExecutePermission(true);
        PluginHostProcess::Options options;
        options.executable = file.getFullPathName().toStdString();
        options.requestTimeoutMs = 500;
        return options;
    }

    struct Loss
    {
        std::mutex lock;
        std::condition_variable done;
        int count = 0;
        std::string reason;

        std::string wait()
        {
            std::unique_lock guard(lock);
            done.wait_for(guard, std::chrono::seconds(20), [&] { return count > 0; });
            return reason;
        }
    };

    std::shared_ptr<Loss> watch(PluginHostProcess& host)
    {
        auto loss = std::make_shared<Loss>();
        host.setCallbacks({}, [loss](const std::string& why) {
            const std::scoped_lock guard(loss->lock);
            ++loss->count;
            loss->reason = why;
            loss->done.notify_all();
        });
        return loss;
    }

    juce::File folder;
};

// A host may die before Tavo has handed it its render block (on a busy machine the script below often does) or
// after: either way it is started, and lost once, named by what ended it.
TEST_F(MisbehavingHosts, DeathsAreSeenAtOnceAndNamedByWhatEndedThem)
{
    struct Case
    {
        const char* body;
        const char* reason;
    };
    const Case cases[] = {
        { "ulimit -c 0; kill -SEGV $$", "killed by signal 11" },
        { "exit 3", "exited with status 3" },
        { "kill -KILL $$", "killed by signal 9" },
    };
    for (const auto& c : cases)
        for (const std::string first : { "", "head -c 1 <&3 >/dev/null; " }) // at once, or once it has the block
        {
            auto host = PluginHostProcess::start(script(first + c.body));
            ASSERT_TRUE(host) << first << c.body << ": " << host.error();
            const auto loss = watch(*host.value());
            EXPECT_NE(loss->wait().find(c.reason), std::string::npos) << first << c.body << ": " << loss->reason;
            EXPECT_EQ(loss->count, 1);
            EXPECT_TRUE(host.value()->isLost());
            EXPECT_FALSE(host.value()->request(ControlMessage::Type::getState, {}, 100, [](auto) {}))
                << "nothing more is sent to a lost host";
        }
}

TEST_F(MisbehavingHosts, MalformedMessagesAndSilenceGetTheHostKilledAndItsRequestsFailed)
{
    // A frame claiming 4 GB.
    auto hostile = PluginHostProcess::start(script("printf '\\377\\377\\377\\377' >&3; exec sleep 30"));
    ASSERT_TRUE(hostile);
    const auto hostileLoss = watch(*hostile.value());
    EXPECT_EQ(hostileLoss->wait(), "sent a malformed message");

    // Reads nothing, answers nothing: the request's deadline makes it a hang.
    auto silent = PluginHostProcess::start(script("exec sleep 30"));
    ASSERT_TRUE(silent);
    const auto silentLoss = watch(*silent.value());
    const auto started = std::chrono::steady_clock::now();
    const auto reply = silent.value()->requestAndWait(ControlMessage::Type::getState, {}, 300);
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(silentLoss->wait(), "did not answer in time");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // Reported hung by the rendering side.
    auto hung = PluginHostProcess::start(script("exec sleep 30"));
    ASSERT_TRUE(hung);
    const auto hungLoss = watch(*hung.value());
    hung.value()->reportHang();
    EXPECT_EQ(hungLoss->wait(), "stopped answering");
}

TEST_F(MisbehavingHosts, AHostLetGoOfExitsOrIsKilledAndNeverLingers)
{
    {
        auto options = script("exec sleep 30"); // never reads its socket, so never sees it close
        options.exitGraceMs = 200;
        auto host = PluginHostProcess::start(options);
        ASSERT_TRUE(host);
        const auto loss = watch(*host.value());
        const auto pid = host.value()->processId();
        host.value()->terminate();
        host.value().reset();
        // A zombie still answers kill(pid, 0): only a reaped process does not.
        for (int i = 0; i < 1000 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(::kill(pid, 0), 0) << "killed after its grace and reaped";
        EXPECT_EQ(loss->count, 0) << "a host let go of is not reported as lost";
    }

    PluginHostProcess::Options missing;
    missing.executable = folder.getChildFile("no-such-host").getFullPathName().toStdString();
    const auto failed = PluginHostProcess::start(missing);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("missing"), std::string::npos);
}

} // namespace
} // namespace tavo
