// The choices tonex_lib makes on Linux before it connects the sequencer's
// pass-through port to a synthesizer, made from a sequencer listing and the
// environment given as data: which pass-through port an output stands on,
// whether something reads from it already, which synthesizer to use, and the
// synthesizer's command line. (These machines have no sequencer: the real one
// is tested in a virtual machine, tests/vm.)
//
// The seam: the choices are static functions of the library's one source
// file. This test compiles that very file into itself, as the game's rules
// test does with the game, so that it calls the real functions; it is linked
// with the recording PortMidi in place of the real one.
#include "tonex_lib_functions.cpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const int kOurs = 4242; // this process, as the listing shows it

const unsigned kSynthType =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTHESIZER | SND_SEQ_PORT_TYPE_APPLICATION;
const unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
const unsigned kThroughCaps = kWritable | SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

SequencerPort kernel_port(int client, int port, const char *name) {
    return {{client, port}, name, true, -1, SND_SEQ_PORT_TYPE_MIDI_GENERIC, kThroughCaps, {}};
}

SequencerPort user_port(int client, int port, const char *name, int pid, unsigned type,
                        unsigned capability) {
    return {{client, port}, name, false, pid, type, capability, {}};
}

// What a machine with a sequencer shows once PortMidi has opened output
// device 0 in this process: Midi Through (14:0) and PortMidi's port (129:0)
// sending to it.
SequencerListing opened_on_midi_through() {
    SequencerListing listing = {
        kernel_port(0, 0, "System"), kernel_port(14, 0, "Midi Through"),
        user_port(129, 0, "Client-129", kOurs,
                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION, kThroughCaps)};
    listing[2].readers = {{14, 0}};
    return listing;
}

std::string address_of(const SequencerPort *port) {
    if (!port)
        return "none";
    return std::to_string(port->address.client) + ":" + std::to_string(port->address.port);
}

TEST(SynthChoice, TheOutputStandsOnMidiThroughOnlyWhenThisProcessesPortForThatDeviceSendsThere) {
    struct Case {
        const char *what;
        SequencerListing listing;
        int device;
        const char *expected;
    };
    SequencerListing other_process = opened_on_midi_through();
    other_process[2].pid = kOurs + 1;
    SequencerListing to_a_synth = opened_on_midi_through();
    to_a_synth.push_back(user_port(128, 0, "FLUID Synth (7)", 7, kSynthType, kWritable));
    to_a_synth[2].readers = {{128, 0}};
    SequencerListing look_alike = opened_on_midi_through(); // a user client of that name
    look_alike[1].kernel_client = false;
    SequencerListing second_port = opened_on_midi_through(); // 14:1, with snd-seq-dummy ports=2
    second_port.push_back(kernel_port(14, 1, "Midi Through"));
    second_port.push_back(user_port(129, 3, "Client-129", kOurs, 0, kThroughCaps));
    second_port.back().readers = {{14, 1}};
    const Case cases[] = {
        {"device 0 on Midi Through", opened_on_midi_through(), 0, "14:0"},
        {"another device id", opened_on_midi_through(), 1, "none"},
        {"another process's output", other_process, 0, "none"},
        {"an output straight to a synthesizer", to_a_synth, 0, "none"},
        {"a user client named Midi Through", look_alike, 0, "none"},
        {"device 3 on the second pass-through port", second_port, 3, "14:1"},
        {"no sequencer ports at all", {}, 0, "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(address_of(pass_through_behind(c.listing, kOurs, c.device)), c.expected)
            << c.what;
}

TEST(SynthChoice, TheSynthesizerIsAWritableSynthesizerPortTheLibrarysOwnFirst) {
    struct Case {
        const char *what;
        std::vector<SequencerPort> ports;
        int preferred;
        const char *expected;
    };
    const unsigned generic = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE;
    const Case cases[] = {
        {"none running", {}, 0, "none"},
        {"one running",
         {user_port(128, 0, "FLUID Synth (7)", 7, kSynthType, kWritable)},
         0,
         "128:0"},
        {"a MIDI port to an outside device is no synthesizer",
         {user_port(20, 0, "USB MIDI", -1, generic, kWritable)},
         0,
         "none"},
        {"one that cannot be connected by another program",
         {user_port(128, 0, "private", 7, kSynthType, kWritable | SND_SEQ_PORT_CAP_NO_EXPORT)},
         0,
         "none"},
        {"one that takes no connection",
         {user_port(128, 0, "read only", 7, kSynthType, SND_SEQ_PORT_CAP_WRITE)},
         0,
         "none"},
        {"the first of two",
         {user_port(128, 0, "TiMidity", 7, kSynthType, kWritable),
          user_port(130, 0, "FLUID Synth (9)", 9, kSynthType, kWritable)},
         0,
         "128:0"},
        {"the library's own, before another listed first",
         {user_port(128, 0, "TiMidity", 7, kSynthType, kWritable),
          user_port(130, 0, "FLUID Synth (9)", 9, kSynthType, kWritable)},
         9,
         "130:0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(address_of(synthesizer_in(c.ports, c.preferred)), c.expected) << c.what;
}

// The machine the command line is chosen on: which sockets answer, which files exist.
std::set<std::string> answering, existing;
bool answers(const std::string &path) {
    return answering.count(path) > 0;
}
bool exists(const std::string &path) {
    return existing.count(path) > 0;
}

TEST(SynthChoice, TheCommandLineSendsSoundToTheServerThatAnswersElseToAlsaAndStartsNoServer) {
    const std::string sf2 = "/usr/share/sounds/sf2/default-GM.sf2";
    const std::string sf3 = "/usr/share/sounds/sf3/default-GM.sf3";
    const std::string runtime_socket = "/run/user/1000/pulse/native";
    struct Case {
        const char *what;
        const char *pulse_server;
        const char *runtime_dir;
        std::set<std::string> sockets, files;
        const char *driver; // nullptr: no command at all
        std::string soundfont;
    };
    const Case cases[] = {
        {"a desktop's sound server",
         nullptr,
         "/run/user/1000",
         {runtime_socket},
         {sf2},
         "pulseaudio",
         sf2},
        {"a socket left by a server that has gone",
         nullptr,
         "/run/user/1000",
         {},
         {sf2},
         "alsa",
         sf2},
        {"no runtime folder", nullptr, nullptr, {runtime_socket}, {sf2}, "alsa", sf2},
        {"PULSE_SERVER's socket answers",
         "unix:/tmp/pulse.sock",
         nullptr,
         {"/tmp/pulse.sock"},
         {sf2},
         "pulseaudio",
         sf2},
        {"PULSE_SERVER names a socket that does not answer, the runtime one does",
         "/tmp/pulse.sock",
         "/run/user/1000",
         {runtime_socket},
         {sf2},
         "alsa",
         sf2},
        {"PULSE_SERVER's second server answers",
         "unix:/gone /tmp/pulse.sock",
         nullptr,
         {"/tmp/pulse.sock"},
         {sf2},
         "pulseaudio",
         sf2},
        {"PULSE_SERVER's server for this machine does not answer",
         "{0123abcd}unix:/tmp/pulse.sock",
         "/run/user/1000",
         {runtime_socket},
         {sf2},
         "alsa",
         sf2},
        {"PULSE_SERVER names a server over the network",
         "tcp:sound.example:4713",
         nullptr,
         {},
         {sf2},
         "pulseaudio",
         sf2},
        {"only the sf3 soundfont", nullptr, nullptr, {}, {sf3}, "alsa", sf3},
        {"no soundfont", nullptr, "/run/user/1000", {runtime_socket}, {}, nullptr, ""},
    };
    for (const Case &c : cases) {
        answering = c.sockets;
        existing = c.files;
        std::vector<std::string> command =
            synthesizer_command(c.pulse_server, c.runtime_dir, answers, exists);
        if (!c.driver) {
            EXPECT_TRUE(command.empty()) << c.what;
            continue;
        }
        std::vector<std::string> expected = {"fluidsynth", "-q",       "-a", c.driver,
                                             "-m",         "alsa_seq", "-o", "midi.autoconnect=0",
                                             c.soundfont};
        EXPECT_EQ(command, expected) << c.what;
    }
}

TEST(SynthChoice, TheSynthesizerIsReadyAtItsPromptOnALineOfItsOwn) {
    struct Case {
        std::string said;
        bool ready;
    };
    const Case cases[] = {
        {"> ", true},
        {"\n\n> ", true},
        {"Type 'help' for help topics.\n\n> ", true},
        {"", false},
        {"Type 'help' for help topics.\n", false},
        {"\n>", false},
        {"a -> ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(prompt_shown(c.said), c.ready) << "\"" << c.said << "\"";
}

} // namespace
