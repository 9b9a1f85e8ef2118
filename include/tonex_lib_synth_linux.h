// The choices of tonex_lib's Linux MIDI routing (tonex_lib_synth_linux.inc)
// that are made from data alone: the sequencer's listing, the environment,
// what a synthesizer said. Private to the library and its tests: not
// installed, and in a namespace of its own so that no program's names meet
// them.
#ifndef TONEX_LIB_SYNTH_LINUX_H
#define TONEX_LIB_SYNTH_LINUX_H

#include <cstddef>
#include <string>
#include <vector>

namespace tonex_synth {

// One port of the sequencer, with what the choices below look at.
struct SequencerAddress {
    int client, port;
};

struct SequencerPort {
    SequencerAddress address;
    std::string client_name;
    bool kernel_client;
    int pid;                               // the process of a user client, else -1
    unsigned type;                         // SND_SEQ_PORT_TYPE_* flags
    unsigned capability;                   // SND_SEQ_PORT_CAP_* flags
    std::vector<SequencerAddress> readers; // the ports connected to what this one sends
};

typedef std::vector<SequencerPort> SequencerListing;

bool same_address(SequencerAddress a, SequencerAddress b);

// The kernel's pass-through port ("Midi Through") behind output device
// `device` that PortMidi opened in process `pid`, or none.
const SequencerPort *pass_through_behind(const SequencerListing &listing, int pid, int device);

// A synthesizer to connect to: a port of synthesizer type that may be written
// to and connected by a third party, the one of process `preferred` first.
// None when there is none.
const SequencerPort *synthesizer_in(const SequencerListing &listing, int preferred);

// True when the sound server a program's own sound would reach (PulseAudio,
// or PipeWire's) answers: on the sockets PULSE_SERVER names, else on the one
// in the runtime folder.
bool sound_server_answers(const char *pulse_server, const char *runtime_dir);

// The synthesizer's command line for a soundfont, its sound going to the
// sound server or else to ALSA.
std::vector<std::string> synthesizer_command(bool to_sound_server, const std::string &soundfont);

// What the synthesizer said last, kept as its last three characters (no
// allocation: the keeper keeps it), from SAID_AT_FIRST on; and whether that
// ends in its prompt, "> " at the start of a line.
const char SAID_AT_FIRST[3] = {'\n', '\n', '\n'}; // the start of its output starts a line
void note_said(char tail[3], const char *text, size_t length);
bool prompt_shown(const char tail[3]);

// The program `name` in the first of PATH's folders that holds it as an
// executable file; empty when there is none.
std::string find_program(const char *name);

// Starts the program at `path` with the arguments `argv` and the environment
// `envp`: its standard input from `input`, its output to `output`, its errors
// to /dev/null, no other descriptor, in a process group of its own. It is the
// caller's child. Safe in a process forked from one with other threads: it
// makes only system calls. Returns its process, or 0 when it cannot be made.
int start_program(const char *path, char *const *argv, char *const *envp, int input, int output);

// TONEX_LIB_SYNTH: true when its value turns the routing off.
bool routing_turned_off(const char *value);

// TONEX_LIB_SYNTH_WAIT: the milliseconds its value asks for, else the default.
int synth_wait_ms(const char *value);

// The name the keeper of a pass-through port's routing is found by, for one
// user: an abstract Unix socket's, its first byte 0.
std::string keeper_name(unsigned uid, SequencerAddress through);

} // namespace tonex_synth

#endif
