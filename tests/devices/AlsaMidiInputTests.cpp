// The framework's MIDI input on Linux, driven through a stand-in for the ALSA sequencer: machines that build and
// test have no /dev/snd. The functions below take the place of the library's for this binary only (the framework
// calls them by name, and a definition in the program comes before the shared library's), so the framework's own
// input thread reads the events this test queues, as it would read a desktop's USB pedals.

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

/** A source the stand-in lists, a pedal's port on a desktop. */
struct Source
{
    int client;
    const char* name;
};

const Source sources[] = { { 20, "Pedal A" }, { 24, "Pedal B" }, { 28, "Pedal C" } };

/** What the framework asks of the sequencer: ports made, connected and deleted, and the events queued for them,
    with a pipe that holds one byte for each so that the framework's poll wakes as it would.
*/
struct StandInSequencer
{
    std::mutex lock;
    std::map<int, int> sourceOfPort; // the framework's port -> the client of the source connected to it
    std::deque<std::pair<snd_seq_event_t, Bytes>> queued;
    Bytes delivering;
    snd_seq_event_t delivered{};
    int wake[2] = { -1, -1 };
    int handle = 0;
};

StandInSequencer& sequencer()
{
    static StandInSequencer s;
    return s;
}

struct ClientInfo
{
    int client;
    int numPorts;
};

struct PortInfo
{
    int client;
    int port;
    const char* name;
};

const Source* findSource (int client)
{
    for (auto& s : sources)
        if (s.client == client)
            return &s;

    return nullptr;
}

/** Queues bytes from a source as one event for the framework's port it is connected to. */
void send (int sourceClient, const Bytes& bytes)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> l (s.lock);
    int dest = -1;

    for (auto& [port, client] : s.sourceOfPort)
        if (client == sourceClient)
            dest = port;

    ASSERT_GE (dest, 0) << "no port of the framework is connected to client " << sourceClient;

    snd_seq_event_t ev{};
    ev.type = SND_SEQ_EVENT_SYSEX;
    ev.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
    ev.source.client = (unsigned char)sourceClient;
    ev.source.port = 0;
    ev.dest.port = (unsigned char)dest;
    s.queued.emplace_back (ev, bytes);
    const char one = 1;
    ASSERT_EQ (write (s.wake[1], &one, 1), 1);
}
} // namespace

extern "C"
{
    int snd_seq_open (snd_seq_t** handle, const char*, int, int)
    {
        auto& s = sequencer();

        if (s.wake[0] < 0 && pipe (s.wake) != 0)
            return -errno;

        *handle = reinterpret_cast<snd_seq_t*> (&s.handle);
        return 0;
    }

    int snd_seq_close (snd_seq_t*)
    {
        return 0;
    }
    int snd_seq_nonblock (snd_seq_t*, int)
    {
        return 0;
    }
    int snd_seq_set_client_name (snd_seq_t*, const char*)
    {
        return 0;
    }
    int snd_seq_client_id (snd_seq_t*)
    {
        return 128;
    }

    size_t snd_seq_system_info_sizeof()
    {
        return sizeof (int);
    }
    int snd_seq_system_info (snd_seq_t*, snd_seq_system_info_t*)
    {
        return 0;
    }
    int snd_seq_system_info_get_cur_clients (const snd_seq_system_info_t*)
    {
        return (int)std::size (sources);
    }

    size_t snd_seq_client_info_sizeof()
    {
        return sizeof (ClientInfo);
    }
    int snd_seq_client_info_get_client (const snd_seq_client_info_t* info)
    {
        return reinterpret_cast<const ClientInfo*> (info)->client;
    }
    int snd_seq_client_info_get_num_ports (const snd_seq_client_info_t* info)
    {
        return reinterpret_cast<const ClientInfo*> (info)->numPorts;
    }

    // The clients after the one the info holds, in order, as the sequencer's own query goes.
    int snd_seq_query_next_client (snd_seq_t*, snd_seq_client_info_t* info)
    {
        auto* ci = reinterpret_cast<ClientInfo*> (info);

        for (auto& s : sources)
        {
            if (s.client > ci->client)
            {
                *ci = { s.client, 1 };
                return 0;
            }
        }

        return -ENOENT;
    }

    size_t snd_seq_port_info_sizeof()
    {
        return sizeof (PortInfo);
    }
    void snd_seq_port_info_set_client (snd_seq_port_info_t* info, int client)
    {
        reinterpret_cast<PortInfo*> (info)->client = client;
    }
    void snd_seq_port_info_set_port (snd_seq_port_info_t* info, int port)
    {
        reinterpret_cast<PortInfo*> (info)->port = port;
    }
    int snd_seq_port_info_get_port (const snd_seq_port_info_t* info)
    {
        return reinterpret_cast<const PortInfo*> (info)->port;
    }
    const char* snd_seq_port_info_get_name (const snd_seq_port_info_t* info)
    {
        return reinterpret_cast<const PortInfo*> (info)->name;
    }
    unsigned int snd_seq_port_info_get_capability (const snd_seq_port_info_t*)
    {
        return SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    }

    // Each source has one port, number 0.
    int snd_seq_query_next_port (snd_seq_t*, snd_seq_port_info_t* info)
    {
        auto* pi = reinterpret_cast<PortInfo*> (info);
        const auto* source = findSource (pi->client);

        if (source == nullptr || pi->port >= 0)
            return -ENOENT;

        pi->port = 0;
        pi->name = source->name;
        return 0;
    }

    // The lowest number free, as the sequencer gives them: a port made after one deleted takes its number.
    int snd_seq_create_simple_port (snd_seq_t*, const char*, unsigned int, unsigned int)
    {
        auto& s = sequencer();
        const std::lock_guard<std::mutex> l (s.lock);
        int port = 0;

        while (s.sourceOfPort.count (port) != 0)
            ++port;

        s.sourceOfPort[port] = -1;
        return port;
    }

    int snd_seq_delete_simple_port (snd_seq_t*, int port)
    {
        auto& s = sequencer();
        const std::lock_guard<std::mutex> l (s.lock);
        s.sourceOfPort.erase (port);
        return 0;
    }

    int snd_seq_connect_from (snd_seq_t*, int port, int sourceClient, int)
    {
        auto& s = sequencer();
        const std::lock_guard<std::mutex> l (s.lock);
        s.sourceOfPort[port] = sourceClient;
        return 0;
    }

    int snd_seq_poll_descriptors_count (snd_seq_t*, short)
    {
        return 1;
    }
    int snd_seq_poll_descriptors (snd_seq_t*, struct pollfd* pfds, unsigned int space, short events)
    {
        if (space < 1)
            return 0;

        pfds[0] = { sequencer().wake[0], events, 0 };
        return 1;
    }

    // The event stays valid until the next is taken, as the library's own buffer does.
    int snd_seq_event_input (snd_seq_t*, snd_seq_event_t** ev)
    {
        auto& s = sequencer();
        const std::lock_guard<std::mutex> l (s.lock);

        if (s.queued.empty())
            return -EAGAIN;

        char byte = 0;

        if (read (s.wake[0], &byte, 1) != 1)
            return -EAGAIN;

        s.delivered = s.queued.front().first;
        s.delivering = std::move (s.queued.front().second);
        s.queued.pop_front();
        s.delivered.data.ext.len = (unsigned int)s.delivering.size();
        s.delivered.data.ext.ptr = s.delivering.data();
        *ev = &s.delivered;
        return 1;
    }

    int snd_seq_event_input_pending (snd_seq_t*, int)
    {
        auto& s = sequencer();
        const std::lock_guard<std::mutex> l (s.lock);
        return (int)s.queued.size();
    }

    int snd_seq_free_event (snd_seq_event_t*)
    {
        return 0;
    }

    int snd_midi_event_new (size_t, snd_midi_event_t** dev)
    {
        *dev = reinterpret_cast<snd_midi_event_t*> (new char (0));
        return 0;
    }

    void snd_midi_event_free (snd_midi_event_t* dev)
    {
        delete reinterpret_cast<char*> (dev);
    }
    void snd_midi_event_reset_decode (snd_midi_event_t*) {}

    // Every event here carries its bytes as they came from the wire.
    long snd_midi_event_decode (snd_midi_event_t*, unsigned char* buf, long count, const snd_seq_event_t* ev)
    {
        if ((long)ev->data.ext.len > count)
            return -ENOMEM;

        std::memcpy (buf, ev->data.ext.ptr, ev->data.ext.len);
        return (long)ev->data.ext.len;
    }
}

namespace
{
/** Sent last to every port: once it is in, all that was queued before it has been read. */
const Bytes endMark = { 0xf0, 0x7d, 0x55, 0xf7 };

/** What one opened input hands its callback: whole messages, in order. */
class Arrivals : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        const std::lock_guard<std::mutex> l (lock);
        Bytes bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());

        if (bytes == endMark)
            ended = true;
        else
            messages.push_back (std::move (bytes));

        arrived.notify_all();
    }

    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override
    {
        const std::lock_guard<std::mutex> l (lock);
        ++unfinished;
        arrived.notify_all();
    }

    /** The messages before the end mark, once it has come (within 5 s). */
    std::vector<Bytes> takeUntilEnd()
    {
        std::unique_lock<std::mutex> l (lock);
        arrived.wait_for (l, std::chrono::seconds (5), [this] { return ended; });
        EXPECT_TRUE (ended) << "the end mark never came";
        ended = false;
        return std::exchange (messages, {});
    }

    /** Waits (within 5 s) until the input has read the head of a message and holds it. */
    void waitUntilBegun()
    {
        std::unique_lock<std::mutex> l (lock);
        EXPECT_TRUE (arrived.wait_for (l, std::chrono::seconds (5), [this] { return unfinished > 0; }));
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Bytes> messages;
    bool ended = false;
    int unfinished = 0;
};

/** A pedal's reply to a cell read, 146 bytes, filled with one value: the replies of two pedals of one model differ
    only there. */
Bytes replyOf (juce::uint8 fill)
{
    Bytes bytes (146, fill);
    const Bytes head = { 0xf0, 0x52, 0x00, 0x58, 0x08, 0x00, 0x00, 0x03 };
    std::copy (head.begin(), head.end(), bytes.begin());
    bytes.back() = 0xf7;
    return bytes;
}

Bytes headOf (const Bytes& m)
{
    return Bytes (m.begin(), m.begin() + 64);
}
Bytes tailOf (const Bytes& m)
{
    return Bytes (m.begin() + 64, m.end());
}

/** Two inputs open and started at once, as the device manager keeps them while it opens a second pedal. */
struct TwoInputs
{
    TwoInputs()
    {
        a = juce::MidiInput::openDevice ("20-0", &toA);
        b = juce::MidiInput::openDevice ("24-0", &toB);

        if (a != nullptr && b != nullptr)
        {
            a->start();
            b->start();
        }
    }

    Arrivals toA, toB;
    std::unique_ptr<juce::MidiInput> a, b; // after the callbacks: closed before they go
};

struct Interleaving
{
    const char* name;
    std::vector<std::pair<int, Bytes>> events; // source client, bytes
    std::vector<Bytes> expectedA, expectedB;
};
} // namespace

TEST (AlsaMidiInput, TwoInputsThatReceiveAtOnceEachGetOnlyTheirOwnMessagesWhole)
{
    const auto fromA = replyOf (0x11);
    const auto fromB = replyOf (0x22);
    const Bytes shortReply = { 0xf0, 0x7e, 0x00, 0xf7 };
    const Bytes programChange = { 0xc0, 0x05 };

    const Interleaving cases[] = {
        { "two long messages, each in two events, their events alternating",
          { { 20, headOf (fromA) }, { 24, headOf (fromB) }, { 20, tailOf (fromA) }, { 24, tailOf (fromB) } },
          { fromA },
          { fromB } },
        { "a short message of the other port between the events of a long one",
          { { 20, headOf (fromA) }, { 24, shortReply }, { 20, tailOf (fromA) } },
          { fromA },
          { shortReply } },
        { "a program change of the other port between the events of a long message",
          { { 20, headOf (fromA) }, { 24, programChange }, { 20, tailOf (fromA) } },
          { fromA },
          { programChange } },
    };

    TwoInputs inputs;
    ASSERT_NE (inputs.a, nullptr);
    ASSERT_NE (inputs.b, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto& [source, bytes] : c.events)
            send (source, bytes);

        send (20, endMark);
        send (24, endMark);

        EXPECT_EQ (inputs.toA.takeUntilEnd(), c.expectedA);
        EXPECT_EQ (inputs.toB.takeUntilEnd(), c.expectedB);
    }
}

TEST (AlsaMidiInput, APortOpenedInTheNumberOfAClosedOneDoesNotFinishTheMessageThatOneHadBegun)
{
    // The first pedal stays open while a probe's port comes and goes beside it, as during an opening.
    Arrivals toA;
    auto a = juce::MidiInput::openDevice ("20-0", &toA);
    ASSERT_NE (a, nullptr);
    a->start();

    const auto fromB = replyOf (0x22);
    const auto fromC = replyOf (0x33);

    {
        Arrivals toB;
        auto b = juce::MidiInput::openDevice ("24-0", &toB);
        ASSERT_NE (b, nullptr);
        b->start();
        send (24, headOf (fromB));
        toB.waitUntilBegun();
    }

    Arrivals toC;
    auto c = juce::MidiInput::openDevice ("28-0", &toC);
    ASSERT_NE (c, nullptr);
    c->start();

    // The new port hears a pedal in the middle of a message: its tail alone is no message.
    send (28, tailOf (fromC));
    send (28, fromC);
    send (28, endMark);
    send (20, endMark);

    EXPECT_EQ (toC.takeUntilEnd(), std::vector<Bytes> ({ fromC }));
    EXPECT_EQ (toA.takeUntilEnd(), std::vector<Bytes>());
}
