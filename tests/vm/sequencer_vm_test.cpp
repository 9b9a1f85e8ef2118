// The kernel's sequencer and a synthesizer, for real: what the programs on
// tonex_lib make heard on a Linux machine whose MIDI output device 0 is the
// sequencer's "Midi Through" port. The cases ran in one boot of a virtual
// machine (run-cases.sh, guest_cases.sh), the fixture vm_cases of CTest; each
// test here judges the facts one case left: what the loopback card's other
// side recorded, the program's output and status, and the sequencer's
// connections and the FluidSynth processes before, while the program held its
// note, and after it ended.
#include "recorded_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kCases = VM_RESULTS "/cases/";

std::string read_text(const std::string &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What aconnect -l, ps and the kernel's TCP table showed: who reads from each
// port, which process owns each client, the FluidSynth processes, and the
// listening TCP ports.
struct Snapshot {
    bool found = false;
    std::map<std::string, std::set<std::string>> readers; // "14:0" -> {"128:0"}
    std::map<int, int> client_pid;                        // 128 -> its process
    std::map<int, int> synth_parent;                      // FluidSynth pid -> parent pid
    std::map<int, int> synth_group;                       // FluidSynth pid -> process group
    std::vector<std::string> listening;
    std::string text;

    std::set<std::string> through_readers() const {
        auto at = readers.find("14:0");
        return at == readers.end() ? std::set<std::string>() : at->second;
    }
    // The port of the synthesizer run by process pid.
    std::string port_of(int pid) const {
        for (const auto &[client, owner] : client_pid)
            if (owner == pid)
                return std::to_string(client) + ":0";
        return "none";
    }
};

Snapshot read_snapshot(const std::string &path) {
    Snapshot snapshot;
    std::ifstream file(path);
    snapshot.found = file.good();
    static const std::regex client_line(R"(^client (\d+): '.*' \[type=\w+(,pid=(\d+))?)");
    static const std::regex port_line(R"(^    (\d+) ')");
    static const std::regex address(R"((\d+):(\d+))");
    std::string line, client, port, part = "sequencer";
    while (std::getline(file, line)) {
        snapshot.text += line + "\n";
        std::smatch match;
        if (line == "synthesizers:" || line == "listening:") {
            part = line;
        } else if (part == "listening:") {
            snapshot.listening.push_back(line);
        } else if (part == "synthesizers:") {
            std::istringstream fields(line);
            int pid = 0, parent = 0, group = 0;
            if (fields >> pid >> parent >> group) {
                snapshot.synth_parent[pid] = parent;
                snapshot.synth_group[pid] = group;
            }
        } else if (std::regex_search(line, match, client_line)) {
            client = match[1];
            if (match[3].matched)
                snapshot.client_pid[std::stoi(client)] = std::stoi(match[3]);
        } else if (std::regex_search(line, match, port_line)) {
            port = match[1];
        } else if (line.find("Connecting To:") != std::string::npos) {
            for (std::sregex_iterator it(line.begin(), line.end(), address), end; it != end; ++it)
                snapshot.readers[client + ":" + port].insert(it->str());
        }
    }
    return snapshot;
}

struct Facts {
    std::string name, out, err;
    int status = -1;
    int pid = 0; // the program's process, where the case noted it
    Snapshot before, during, after;
    Recording sound;
    std::vector<double> starts;

    // The FluidSynth processes that were not there before.
    std::set<int> new_synths(const Snapshot &snapshot) const {
        std::set<int> found;
        for (const auto &entry : snapshot.synth_parent)
            if (!before.synth_parent.count(entry.first))
                found.insert(entry.first);
        return found;
    }
};

Facts facts(const std::string &name) {
    Facts f;
    std::string dir = kCases + name + "/";
    f.name = name;
    f.out = read_text(dir + "stdout");
    f.err = read_text(dir + "stderr");
    std::string status = read_text(dir + "status");
    f.status = status.empty() ? -1 : std::stoi(status);
    std::string pid = read_text(dir + "pid");
    f.pid = pid.empty() ? 0 : std::stoi(pid);
    f.before = read_snapshot(dir + "before.txt");
    f.during = read_snapshot(dir + "during.txt");
    f.after = read_snapshot(dir + "after.txt");
    f.sound = read_recording(dir + "sound.wav");
    f.starts = note_starts(f.sound);
    EXPECT_TRUE(f.after.found && f.sound.rate > 0) << name << ": the case left no facts";
    return f;
}

// A note heard from `at` seconds on, for `length` seconds: loud enough, at
// the pitch of `note` within a fifth of a semitone.
void expect_note(const Facts &f, double at, int note, double length = 0.5) {
    double from = at + 0.05, to = at + length;
    EXPECT_GT(level_db(f.sound, from, to), kHeardLevelDb) << f.name << " at " << at << " s";
    EXPECT_NEAR(pitch_hz(f.sound, from, to), note_hz(note), note_hz(note) * 0.012)
        << f.name << " at " << at << " s";
}

void expect_silence(const Facts &f) {
    EXPECT_TRUE(f.starts.empty()) << f.name << ": a sound at " << f.starts[0] << " s";
}

// Nothing the program started or connected is left.
void expect_nothing_left(const Facts &f) {
    EXPECT_EQ(f.after.through_readers(), f.before.through_readers())
        << f.name << ": connections left\n"
        << f.after.text;
    EXPECT_TRUE(f.new_synths(f.after).empty()) << f.name << ": a synthesizer left\n"
                                               << f.after.text;
}

// While the program held its note: one synthesizer started for it, the one
// Midi Through goes to, and nothing else reads from Midi Through. The
// synthesizer leads a process group of its own (the terminal's Ctrl-C and
// Ctrl-Z pass it by), is no child of the program's, and listens on no
// network port.
void expect_own_synth_connected(const Facts &f) {
    std::set<int> started = f.new_synths(f.during);
    ASSERT_EQ(started.size(), 1u) << f.name << "\n" << f.during.text;
    int synth = *started.begin();
    EXPECT_EQ(f.during.through_readers(), std::set<std::string>{f.during.port_of(synth)})
        << f.name << "\n"
        << f.during.text;
    EXPECT_EQ(f.during.synth_group.at(synth), synth) << f.name << "\n" << f.during.text;
    if (f.pid) {
        EXPECT_NE(f.during.synth_parent.at(synth), f.pid) << f.name << "\n" << f.during.text;
    }
    EXPECT_TRUE(f.during.listening.empty()) << f.name << "\n" << f.during.text;
}

// The pitches of the notes heard, in order.
std::vector<int> notes_heard(const Facts &f) {
    std::vector<int> notes;
    for (double start : f.starts) {
        double hz = pitch_hz(f.sound, start + 0.05, start + 0.5);
        notes.push_back(hz > 0 ? (int)std::lround(69 + 12 * std::log2(hz / 440)) : 0);
    }
    return notes;
}

// The seconds midi_start took, from cue_notes' "opened in" lines.
std::vector<double> open_times(const std::string &out) {
    std::regex opened(R"(opened in ([0-9.]+))");
    std::vector<double> opens;
    for (std::sregex_iterator it(out.begin(), out.end(), opened), end; it != end; ++it)
        opens.push_back(std::stod((*it)[1]));
    return opens;
}

// While the program held its note: no synthesizer of its own, and Midi
// Through went to the user's synthesizer alone.
void expect_users_synth_connected(const Facts &f) {
    EXPECT_TRUE(f.new_synths(f.during).empty()) << f.name << "\n" << f.during.text;
    ASSERT_EQ(f.before.synth_parent.size(), 1u) << f.name << ": no synthesizer of the user's";
    int users = f.before.synth_parent.begin()->first;
    EXPECT_EQ(f.during.through_readers(), std::set<std::string>{f.before.port_of(users)})
        << f.name << "\n"
        << f.during.text;
}

TEST(SequencerVm, TheFirstLessonsNoteIsHeardFromASynthesizerStartedForIt) {
    Facts f = facts("first_lesson");
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.out + f.err, "");
    ASSERT_EQ(f.starts.size(), 1u);
    expect_note(f, f.starts[0], 60);
    EXPECT_TRUE(f.before.synth_parent.empty() && f.before.through_readers().empty());
    expect_nothing_left(f);
}

TEST(SequencerVm, ThreeCuesOfOneProcessAreHeardFromOneSynthesizer) {
    Facts f = facts("three_cues");
    EXPECT_EQ(f.status, 0);
    ASSERT_EQ(f.starts.size(), 3u);
    const int notes[] = {60, 64, 67};
    for (int i = 0; i < 3; i++)
        expect_note(f, f.starts[i], notes[i]);
    // Only the first open starts a synthesizer and waits for it.
    std::vector<double> opens = open_times(f.out);
    ASSERT_EQ(opens.size(), 3u) << f.out;
    EXPECT_LT(opens[1], opens[0] / 2) << f.out;
    EXPECT_LT(opens[2], opens[0] / 2) << f.out;
    expect_nothing_left(f);
}

TEST(SequencerVm, AnOutputChosenAtTheConsoleIsHeardToo) {
    Facts f = facts("chosen_output");
    EXPECT_EQ(f.status, 0);
    EXPECT_NE(f.out.find("Selected device 0\n\n"), std::string::npos) << f.out;
    // The scale's notes, 0.3 s each, follow each other without a rest. Its
    // last one is not looked for: the program ends right after it, and the
    // synthesizer with it some 0.3 s later, while the loopback card here
    // still holds 0.37 s of sound.
    ASSERT_EQ(f.starts.size(), 1u);
    expect_note(f, f.starts[0], 60, 0.25);
    expect_note(f, f.starts[0] + 6 * 0.3, 71, 0.25);
    expect_nothing_left(f);
}

TEST(SequencerVm, TheGamesMenuCueAndOptionCueAreHeardAtTheGamesPitch) {
    Facts f = facts("game");
    Facts silent = facts("game_turned_off");
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.out, silent.out) << "the transcript changed";
    EXPECT_EQ(f.err, silent.err);
    // The option cue follows the menu cue's second at once, or after a rest
    // where opening the output takes long, as here.
    ASSERT_GE(f.starts.size(), 1u);
    ASSERT_LE(f.starts.size(), 2u);
    expect_note(f, f.starts[0], 60);
    expect_note(f, f.starts.size() == 2 ? f.starts[1] : f.starts[0] + 1.3, 60);
    expect_nothing_left(f);
    EXPECT_EQ(silent.status, 0);
    expect_silence(silent);
}

TEST(SequencerVm, WithoutFluidSynthNothingIsHeardAndTheOutputIsAsBefore) {
    Facts f = facts("no_fluidsynth");
    Facts off = facts("turned_off");
    for (const Facts *run : {&f, &off}) {
        EXPECT_EQ(run->status, 0) << run->name;
        EXPECT_EQ(run->out + run->err, "") << run->name;
        expect_silence(*run);
        expect_nothing_left(*run);
    }
}

TEST(SequencerVm, EveryWayOfSayingOffTurnsTheRoutingOff) {
    Facts f = facts("turned_off_values");
    EXPECT_EQ(read_text(kCases + "turned_off_values/statuses"), "OFF 0\n0 0\nfalse 0\nno 0\n");
    EXPECT_EQ(read_text(kCases + "turned_off_values/outputs"), "");
    expect_silence(f);
    expect_nothing_left(f);
}

// Neither the synthesizer nor anything else the library starts is the
// program's child: a wait() for every child ends, and a SIGCHLD handler
// reaps only the program's own.
TEST(SequencerVm, AProgramsWaitAndItsSigchldHandlerMeetOnlyItsOwnChildren) {
    Facts all = facts("wait_all");
    Facts handler = facts("sigchld");
    EXPECT_EQ(all.out, "reaped 7\nnone left: ECHILD\nchildren 0\n");
    EXPECT_EQ(handler.out, "reaped 7\nchildren 0\n");
    for (const Facts *f : {&all, &handler}) {
        EXPECT_EQ(f->status, 0) << f->name;
        EXPECT_EQ(notes_heard(*f), std::vector<int>{60}) << f->name;
        expect_nothing_left(*f);
    }
}

TEST(SequencerVm, WhatTheLibraryStartedEndsWithAProgramWhoseForkedChildLivesOn) {
    Facts f = facts("fork_no_exec");
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(read_text(kCases + "fork_no_exec/synth"), "ended while the child lived\n");
    EXPECT_EQ(read_text(kCases + "fork_no_exec/child"), "alive\n");
    EXPECT_EQ(f.during.through_readers(), f.before.through_readers()) << f.during.text;
    expect_nothing_left(f);
}

// Two programs started at the same moment share one synthesizer: each note
// is heard once, as loud as a program's alone.
TEST(SequencerVm, TwoProgramsStartedTogetherShareOneSynthesizer) {
    Facts f = facts("two_together");
    Facts alone = facts("three_cues");
    std::set<int> started = f.new_synths(f.during);
    ASSERT_EQ(started.size(), 1u) << f.during.text;
    EXPECT_EQ(f.during.through_readers(), std::set<std::string>{f.during.port_of(*started.begin())})
        << f.during.text;
    ASSERT_EQ(notes_heard(f), (std::vector<int>{60, 67}));
    ASSERT_FALSE(alone.starts.empty());
    EXPECT_NEAR(level_db(f.sound, f.starts[0] + 0.1, f.starts[0] + 0.5),
                level_db(alone.sound, alone.starts[0] + 0.1, alone.starts[0] + 0.5), 3.0);
    expect_nothing_left(f);
}

// Program a starts the synthesizer, b uses it, a ends: b's later note is heard.
TEST(SequencerVm, AProgramsNotesStayHeardWhenTheProgramThatStartedTheSynthesizerEnds) {
    Facts f = facts("starter_ends_first");
    std::set<int> started = f.new_synths(f.during);
    ASSERT_EQ(started.size(), 1u) << f.during.text;
    EXPECT_EQ(f.during.through_readers(), std::set<std::string>{f.during.port_of(*started.begin())})
        << f.during.text;
    EXPECT_EQ(notes_heard(f), (std::vector<int>{60, 67}));
    expect_nothing_left(f);
}

// A synthesizer that never reads its input and ignores SIGTERM is ended with
// the program; one whose prompt never comes does not hold midi_start past
// its wait (20 s here), and is ended too.
TEST(SequencerVm, ASynthesizerThatIsStuckOrNeverReadyIsEnded) {
    Facts stuck = facts("stuck_synth");
    Facts closed = facts("closed_output");
    for (const Facts *f : {&stuck, &closed}) {
        EXPECT_EQ(f->status, 0) << f->name;
        ASSERT_EQ(open_times(f->out).size(), 1u) << f->name << ": " << f->out;
        expect_silence(*f);
        expect_nothing_left(*f);
    }
    EXPECT_LT(open_times(closed.out)[0], 20.0) << closed.out;
}

// The ends of first_lesson and three_cues were normal ends.
TEST(SequencerVm, AProgramEndedBySigintOrSigkillLeavesNothingBehind) {
    for (const char *name : {"interrupted", "killed"}) {
        Facts f = facts(name);
        EXPECT_EQ(f.status, std::string(name) == "killed" ? 128 + 9 : 128 + 2) << name;
        expect_own_synth_connected(f);
        expect_nothing_left(f);
    }
}

TEST(SequencerVm, ARunningSynthesizerIsUsedAndLeftRunningUnconnected) {
    Facts f = facts("users_synth");
    EXPECT_EQ(f.status, 0);
    ASSERT_EQ(f.starts.size(), 1u);
    expect_note(f, f.starts[0], 60);
    expect_users_synth_connected(f);
    expect_nothing_left(f);
    EXPECT_EQ(f.after.synth_parent, f.before.synth_parent) << "the user's synthesizer ended";
}

TEST(SequencerVm, AMidiThroughAlreadyConnectedIsLeftAsItIsAndHeardOnce) {
    Facts f = facts("already_connected");
    Facts alone = facts("users_synth");
    EXPECT_EQ(f.status, 0);
    ASSERT_EQ(f.before.through_readers().size(), 1u) << f.before.text;
    expect_users_synth_connected(f);
    EXPECT_EQ(f.after.through_readers(), f.before.through_readers());
    ASSERT_EQ(f.starts.size(), 1u);
    expect_note(f, f.starts[0], 60);
    // A second path to a synthesizer would play the note twice as loud.
    ASSERT_EQ(alone.starts.size(), 1u);
    EXPECT_NEAR(level_db(f.sound, f.starts[0] + 0.1, f.starts[0] + 0.5),
                level_db(alone.sound, alone.starts[0] + 0.1, alone.starts[0] + 0.5), 3.0);
}

TEST(SequencerVm, AConnectionToARunningSynthesizerGoesWithAKilledProgram) {
    Facts f = facts("users_synth_killed");
    EXPECT_EQ(f.status, 128 + 9);
    expect_users_synth_connected(f);
    expect_nothing_left(f);
    EXPECT_EQ(f.after.synth_parent, f.before.synth_parent) << "the user's synthesizer ended";
}

} // namespace
