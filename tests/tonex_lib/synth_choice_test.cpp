// The choices tonex_lib makes on Linux before it connects the sequencer's
// pass-through port to a synthesizer, made from a sequencer listing and the
// environment given as data: which pass-through port an output stands on,
// which synthesizer to use, the synthesizer's command line, its prompt, and
// the settings in the environment. (These machines have no sequencer: the real
// one, the keeper and the synthesizer are tested in a virtual machine, tests/vm.)
#include "temp_dir.h"
#include "tonex_lib_synth_linux.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tonex_synth;

namespace {

// Any number serves, since the listings are made up; it has only to be the same in the ports
// marked as ours and in the id handed to pass_through_behind.
const int kOurs = 4242; // this process, as the listing shows it

// The SYNTHESIZER bit is what tells these ports from the outside device's port in the synthesizer
// test, which has MIDI_GENERIC too but no SYNTHESIZER bit.
const unsigned kSynthType =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTHESIZER | SND_SEQ_PORT_TYPE_APPLICATION;
// Both bits are needed: WRITE lets events be sent to the port, SUBS_WRITE lets a connection to it
// be made. The "read only" case has WRITE alone and is expected to be passed over.
const unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
const unsigned kThroughCaps = kWritable | SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

SequencerPort kernel_port(int client, int port, const char *name) {
    // A kernel client belongs to no process, so its pid is -1 and can't equal kOurs. The last
    // member, the list of readers, starts empty.
    return {{client, port}, name, true, -1, SND_SEQ_PORT_TYPE_MIDI_GENERIC, kThroughCaps, {}};
}

SequencerPort user_port(int client, int port, const char *name, int pid, unsigned type,
                        unsigned capability) {
    // The readers start empty here too; a test that needs a connection sets them afterwards.
    return {{client, port}, name, false, pid, type, capability, {}};
}

// What a machine with a sequencer shows once PortMidi has opened output
// device 0 in this process: Midi Through (14:0) and PortMidi's port (129:0)
// sending to it.
SequencerListing opened_on_midi_through() {
    // The order matters: the tests change entry 1 (Midi Through) and entry 2 (this process's port)
    // by index, so new ports are to be added at the end.
    SequencerListing listing = {
        kernel_port(0, 0, "System"), kernel_port(14, 0, "Midi Through"),
        user_port(129, 0, "Client-129", kOurs,
                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION, kThroughCaps)};
    listing[2].readers = {{14, 0}};
    return listing;
}

// Turns a result into text such as "14:0", or "none" for a null pointer, so that a failed check
// prints addresses instead of pointers and finding nothing can be expected like any other answer.
std::string address_of(const SequencerPort *port) {
    if (!port)
        return "none";
    return std::to_string(port->address.client) + ":" + std::to_string(port->address.port);
}

// Each refused listing but the empty one differs from the accepted one in a single respect, the
// device asked for, the pid, the reader or the kind of client, so a failure points at the
// condition that was missed.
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
    // Added at the end, so that index 2 below is still this process's port. Its readers are then
    // replaced, not extended: Midi Through is still listed but nothing is sent to it.
    to_a_synth.push_back(user_port(128, 0, "FLUID Synth (7)", 7, kSynthType, kWritable));
    to_a_synth[2].readers = {{128, 0}};
    SequencerListing look_alike = opened_on_midi_through(); // a user client of that name
    look_alike[1].kernel_client = false;
    SequencerListing second_port = opened_on_midi_through(); // 14:1, with snd-seq-dummy ports=2
    second_port.push_back(kernel_port(14, 1, "Midi Through"));
    // The port number stands for the device id: 129:3 is device 3. Port 129:0 still sends to 14:0
    // in this listing, so the expected 14:1 shows that the device's own port is followed and not
    // the first one of this process.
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

// A port must have the synthesizer type, accept connections and not forbid them to other programs.
// Among those that qualify, the one whose pid is the preferred one wins, otherwise the first
// listed.
TEST(SynthChoice, TheSynthesizerIsAWritableSynthesizerPortTheLibrarysOwnFirst) {
    struct Case {
        const char *what;
        std::vector<SequencerPort> ports;
        // The pid of the synthesizer to prefer. 0 matches no port here, so listing order decides;
        // 9 picks 130:0 although 128:0 stands before it.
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

// A Unix socket at `path` that answers (it listens) or not (a file left by
// a server that has gone). Returns its descriptor, kept open while it answers.
int make_socket(const std::string &path, bool answering) {
    // bind creates the socket file but not the folders above it, and the runtime folder is deleted
    // before each case.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so can't be used in a
    // function that returns int. bind also fails if the path already exists, so the caller must
    // remove old files first.
    EXPECT_EQ(bind(fd, (sockaddr *)&address, sizeof address), 0) << path;
    if (answering) {
        // Listening is enough: the kernel completes a client's connect from the queue, with no
        // accept needed.
        EXPECT_EQ(listen(fd, 1), 0) << path;
        return fd;
    }
    // Closing doesn't remove the file from the folder, so the path stays but a connect to it is
    // refused, as after a server that has gone.
    close(fd);
    return -1;
}

class SoundServer : public TempDirTest {};

TEST_F(SoundServer, TheSynthesizersSoundGoesToTheServerThatAnswersElseToAlsa) {
    const std::string runtime = dir + "/run", pulse = dir + "/pulse.sock";
    struct Case {
        const char *what;
        std::string pulse_server;          // PULSE_SERVER; "-" for unset
        bool runtime_folder;               // XDG_RUNTIME_DIR set
        bool runtime_socket, pulse_socket; // each: absent, or there and answering
        // Counts only when runtime_socket is false, as both use the same path and runtime_socket
        // decides whether it listens.
        bool stale_runtime_socket;
        bool answers;
    };
    // When PULSE_SERVER is set it alone decides: two cases have an answering runtime socket and
    // still expect false. A list is tried past its first entry, and a network server is taken to
    // answer although none is there.
    const Case cases[] = {
        {"a desktop's sound server", "-", true, true, false, false, true},
        {"a socket left by a server that has gone", "-", true, false, false, true, false},
        {"no runtime folder", "-", false, true, false, false, false},
        {"PULSE_SERVER's socket answers", "unix:" + pulse, false, false, true, false, true},
        {"PULSE_SERVER names a socket that does not answer, the runtime one does", pulse, true,
         true, false, false, false},
        {"PULSE_SERVER's second server answers", "unix:" + dir + "/gone " + pulse, false, false,
         true, false, true},
        {"PULSE_SERVER's server for this machine does not answer", "{0123abcd}unix:" + pulse, true,
         true, false, false, false},
        {"PULSE_SERVER names a server over the network", "tcp:sound.example:4713", false, false,
         false, false, true},
    };
    for (const Case &c : cases) {
        // What an earlier case left would make bind fail, or would answer in a case that expects
        // no server.
        std::filesystem::remove_all(runtime);
        std::filesystem::remove(pulse);
        std::vector<int> sockets;
        if (c.runtime_socket || c.stale_runtime_socket)
            sockets.push_back(make_socket(runtime + "/pulse/native", c.runtime_socket));
        if (c.pulse_socket)
            sockets.push_back(make_socket(pulse, true));
        // "-" becomes a null pointer, the way an unset variable is passed. The sockets must stay
        // open until this call has returned.
        bool answers =
            sound_server_answers(c.pulse_server == "-" ? nullptr : c.pulse_server.c_str(),
                                 c.runtime_folder ? runtime.c_str() : nullptr);
        EXPECT_EQ(answers, c.answers) << c.what;
        for (int fd : sockets)
            if (fd >= 0)
                close(fd);
    }
}

// The whole vector is compared, so an option added, dropped or moved fails the test. Only the
// audio driver depends on the flag; autoconnect is off in both cases.
TEST(SynthChoice, TheCommandLineNamesTheDriverAndTheSoundfontAndStartsNoServer) {
    for (bool server : {true, false}) {
        std::vector<std::string> expected = {"fluidsynth",
                                             "-q",
                                             "-a",
                                             server ? "pulseaudio" : "alsa",
                                             "-m",
                                             "alsa_seq",
                                             "-o",
                                             "midi.autoconnect=0",
                                             "/usr/share/sounds/sf3/default-GM.sf3"};
        EXPECT_EQ(synthesizer_command(server, "/usr/share/sounds/sf3/default-GM.sf3"), expected);
    }
}

// Only the last three characters are kept between reads, so a prompt split over several reads is
// still found: after "\n", ">" and " " the tail is "\n> ". After "a -" and "> " it is "-> ", which
// is no prompt.
TEST(SynthChoice, TheSynthesizerIsReadyAtItsPromptOnALineOfItsOwn) {
    struct Case {
        std::vector<std::string> pieces; // as its output arrives, read by read
        bool ready;
    };
    const Case cases[] = {
        {{"> "}, true},
        {{"\n\n> "}, true},
        {{"Type 'help' for help topics.\n\n> "}, true},
        {{"Type 'help' for help topics.\n", "\n", ">", " "}, true},
        {{}, false},
        {{"Type 'help' for help topics.\n"}, false},
        {{"\n>"}, false},
        {{"a -> "}, false},
        {{"a -", "> "}, false},
    };
    for (const Case &c : cases) {
        char tail[3];
        // Set afresh for each case. The starting value must count as the beginning of a line,
        // since "> " alone is a prompt though it fills only two of the three places, yet must not
        // itself read as a prompt. The tail has no terminating zero.
        memcpy(tail, SAID_AT_FIRST, sizeof tail);
        std::string said;
        for (const std::string &piece : c.pieces) {
            note_said(tail, piece.data(), piece.size());
            said += piece;
        }
        EXPECT_EQ(prompt_shown(tail), c.ready) << "\"" << said << "\"";
    }
}

// The words are matched whole and in any case: "offline" starts with "off" but leaves routing on,
// as do an empty and an unset variable.
TEST(SynthChoice, TheEnvironmentTurnsTheRoutingOffAndSetsTheWait) {
    for (const char *off : {"off", "OFF", "Off", "0", "false", "FALSE", "no", "No"})
        EXPECT_TRUE(routing_turned_off(off)) << off;
    for (const char *on : {"on", "1", "", "offline", "yes"})
        EXPECT_FALSE(routing_turned_off(on)) << on;
    EXPECT_FALSE(routing_turned_off(nullptr));

    struct Wait {
        const char *value;
        int ms;
    };
    // A value that isn't accepted gives the default of 1000 and is neither cut nor clamped: "5s"
    // isn't read as 5, and 600001 isn't lowered to a limit. "0" is a valid wait, distinct from an
    // empty value.
    const Wait waits[] = {{nullptr, 1000}, {"5000", 5000}, {"0", 0},        {"", 1000},
                          {"-1", 1000},    {"5s", 1000},   {"600001", 1000}};
    for (const Wait &w : waits)
        EXPECT_EQ(synth_wait_ms(w.value), w.ms) << (w.value ? w.value : "unset");
}

} // namespace
