#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace tavo::testing {

// A JACK client of the test's own, on the server JACK_DEFAULT_SERVER names: it reads what another client's
// output ports carry, as a recorder or a patchbay's meter would, and keeps the loudest sample since the last look.
class JackPortReader
{
public:
    JackPortReader()
    {
        jack_status_t status {};
        client = jack_client_open("tavo-test-reader", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        for (const char* name : { "in_1", "in_2" })
            inputs.push_back(jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        jack_set_process_callback(client, &JackPortReader::process, this);
        if (jack_activate(client) != 0)
        {
            jack_client_close(client);
            client = nullptr;
        }
    }

    ~JackPortReader()
    {
        if (client != nullptr)
            jack_client_close(client);
    }

    JackPortReader(const JackPortReader&) = delete;
    JackPortReader& operator=(const JackPortReader&) = delete;

    bool isOpen() const { return client != nullptr; }

    // The output ports of the named client, in the server's order.
    std::vector<std::string> outputPortsOf(const std::string& clientName) const
    {
        std::vector<std::string> names;
        if (client == nullptr)
            return names;
        if (const char** ports = jack_get_ports(client, ("^" + clientName + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsOutput))
        {
            for (const char** port = ports; *port != nullptr; ++port)
                names.emplace_back(*port);
            jack_free(ports);
        }
        return names;
    }

    // Connects the named client's first two outputs to our inputs; whether both connected.
    bool listenTo(const std::string& clientName)
    {
        const auto outputs = outputPortsOf(clientName);
        if (outputs.size() < 2)
            return false;
        for (std::size_t i = 0; i < 2; ++i)
            if (jack_connect(client, outputs[i].c_str(), jack_port_name(inputs[i])) != 0)
                return false;
        return true;
    }

    // The loudest sample read since the last call.
    float takePeak() { return peak.exchange(0.0f); }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackPortReader*>(arg);
        float loudest = 0.0f;
        for (auto* port : self.inputs)
        {
            const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
                loudest = std::max(loudest, std::abs(samples[i]));
        }
        float previous = self.peak.load();
        while (loudest > previous && ! self.peak.compare_exchange_weak(previous, loudest))
        {
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    std::atomic<float> peak { 0.0f };
};

} // namespace tavo::testing
