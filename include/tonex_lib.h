/*
 * tonex_lib — MIDI, sound files and audio output streams, over PortMidi,
 * libsndfile and PortAudio.
 *
 * MIDI output, order of calls for one note:
 *     midi_start();                  open output device 0 (prints a line if it cannot)
 *     program_change(1, 60);         choose an instrument
 *     midi_note(60, 1, 64);          note on
 *     pause(1000);                   busy-wait one second
 *     midi_note(60, 1, 0);           velocity 0 ends the note
 *     midi_close();                  close the stream and shut PortMidi down
 *
 * Choosing MIDI devices at the console:
 *     initialiseMIDISystem();
 *     PortMidiStream *out;
 *     select_midi_out(&out);         lists, asks for an id, opens it
 *     ... Pm_WriteShort(out, ...) ...
 *     close_midi_out(out);
 *     terminateMIDISystem();
 *
 * Hearing the notes on Linux: there, MIDI output device 0 is mostly the
 * kernel sequencer's "Midi Through" port, which sounds only where something
 * reads from it. When midi_start or select_midi_out opens such a port and
 * nothing reads from it, the library connects it, for as long as the output
 * is open, to a synthesizer already running (any sequencer port of
 * synthesizer type), or else starts FluidSynth: sound to PulseAudio (or
 * PipeWire's) where its socket answers, else to ALSA's default device, with
 * the General MIDI soundfont /usr/share/sounds/sf2/default-GM.sf2 (or
 * sf3/default-GM.sf3); no server, no network port, nothing on the terminal.
 * The first open waits up to a second for it to be ready; one that is not
 * is ended. The connection and the synthesizer are shared by all of the
 * user's programs on the library, even those started at the same moment
 * (each note is heard once), and last while any of them has an output open;
 * they end once every one of those programs has ended, however it ended, and
 * no connection is left behind. Nothing the library starts is the program's
 * child: wait() and a SIGCHLD handler meet the program's own children alone.
 * A port already connected somewhere is left as it is. Without FluidSynth, a
 * sequencer or a device, nothing changes. In the environment,
 * TONEX_LIB_SYNTH=off (or OFF, 0, false, no) turns all of this off, and
 * TONEX_LIB_SYNTH_WAIT=milliseconds sets the wait, for a slow machine.
 *
 * Sound files, read whole into memory:
 *     SIGNAL sig;
 *     if (wavread("in.wav", &sig) == 0) {
 *         displaySndInfo(&sig);
 *         wavwrite("out.flac", &sig);  written in sig.format
 *         free(sig.data);              the samples are the caller's
 *     }
 * A format's header counts its sizes in a fixed number of bits, and a sound too
 * long for them is refused: wavwrite prints "System error : File too large."
 * and returns SF_ERR_SYSTEM before anything is written, and a file of that
 * name keeps what it held. WAV, AIFF, IFF, WVE and MAT5 files hold at most
 * 4 GiB - 1 byte, header included, and WAV and AIFF 2^32 - 1 frames; VOC
 * files 16 MiB - 1 byte, HTK files 2 GiB - 1 byte; MAT4, MAT5, AVR and XI
 * files 2^31 - 1 frames, MPC 2000 2^32 - 1, SDS 2^21 - 1, NIST on Windows
 * 2^31 - 1. RF64 (SF_FORMAT_RF64, WAV's 64-bit form), W64, CAF, FLAC, Ogg and
 * AU have no such limit. With a codec whose size depends on the samples
 * (ADPCM, GSM 6.10, G.72x, DWVW, MPEG) the size is known only as it is
 * written: there the writing stops with the same error before the bytes
 * that would not fit, and the file holds what came before.
 *
 * Audio output, samples made by a callback on PortAudio's own thread:
 *     // Writes frames x outChannels samples (interleaved, in the stream's
 *     // sampleFormat) into output. Returns paContinue for more, or paComplete
 *     // to end the stream once what it wrote has played.
 *     int callback(const void *input, void *output, unsigned long frames,
 *                  const PaStreamCallbackTimeInfo *time, PaStreamCallbackFlags status,
 *                  void *user_data);
 *
 *     AUDIOSTREAM s = {nullptr, 44100, 2, 0, paFloat32, 256};
 *     initialiseAudioSystem();
 *     openDefaultAudioStream(&s, callback, user_data);
 *     startAudioStream(&s);
 *     while (Pa_IsStreamActive(s.stream) == 1)   until paComplete has played
 *         Pa_Sleep(10);
 *     stopAudioStream(&s);
 *     closeAudioStream(&s);
 *     terminateAudioSystem();
 * Instead of polling, setAudioStreamFinishedCallback(&s, finished) before
 * startAudioStream has finished(user_data) called, on PortAudio's thread, once
 * the stream has ended. On Linux, initialiseAudioSystem keeps ALSA's and
 * JACK's own complaints about the devices they probe off the error stream, and
 * puts back whatever message handlers of theirs the program had set;
 * midi_start and initialiseMIDISystem do the same for ALSA's complaint about a
 * missing sequencer. (Windows' own sound and MIDI services print nothing.)
 * closeAudioStream sets the record's stream to none: a second close returns
 * paBadStreamPtr and touches no stream. A callback buffer holds at most 2 MiB
 * (framesPerBuffer x outChannels x the sample's size: 262144 frames of stereo
 * floats, about six seconds at 44.1 kHz), which PortAudio starts at once;
 * openDefaultAudioStream refuses a larger one with paBufferTooBig.
 *
 * Errors: nothing is thrown. MIDI: the result of the latest stream open is
 * kept in retval (0 = no error); a failed open prints one line. Writes to a
 * stream that is not open are dropped; the first before any midi_start of
 * the program also prints "In midi_note: You need to open the MIDI output
 * with function: midi_start" (or program_change), once. Sound files: the
 * calls return libsndfile's code (0 = no error) and print each failure as
 * one line through checkErr; a failed read or write leaves no made-up
 * samples behind. Audio streams: the calls return PortAudio's code and
 * print nothing; the one fatal case is a machine with no default output
 * device, where openDefaultAudioStream ends the process with status 1. An
 * openDefaultAudioStream before initialiseAudioSystem prints "In
 * openDefaultAudioStream: You need to initialise the audio system with
 * function: initialiseAudioSystem" and returns paNotInitialized.
 *
 * Version: TONEX_LIB_VERSION_MAJOR, _MINOR and _PATCH are the numbers of
 * the package these files came with, the version pkg-config (--modversion
 * tonex_lib) and CMake (find_package(tonex_lib 0.1)) know it by.
 *
 * Threads: call everything from one thread. Only an audio stream's callbacks
 * run elsewhere, on PortAudio's thread.
 */
#ifndef TONEX_LIB_H
#define TONEX_LIB_H

#define TONEX_LIB_VERSION_MAJOR 0
#define TONEX_LIB_VERSION_MINOR 1
#define TONEX_LIB_VERSION_PATCH 0

#include <portaudio.h>
#include <portmidi.h>
#include <sndfile.h>

/* ---- Global state ---------------------------------------------------- */

extern PortMidiStream *mstream; /* output stream of midi_start, or none */
extern PmError retval;          /* result of the latest stream open */

/* Which library an error code comes from, for checkErr. */
enum SYSTEMSCOPE {
    kAudioSystem,  /* PortAudio (PaError) */
    kMIDISystem,   /* PortMidi (PmError) */
    kSndFileSystem /* libsndfile (SfError) */
};
extern SYSTEMSCOPE systemScope; /* for the caller's own use; the library never touches it */

/* ---- Records ----------------------------------------------------------- */

typedef int SfError; /* a libsndfile error code, 0 = no error */

/* A sound file in memory. The fields from frames to seekable are libsndfile's SF_INFO. */
struct SIGNAL {
    const char *name;  /* file it was read from; not copied, not freed */
    sf_count_t frames; /* number of frames */
    int samplerate;    /* frames per second */
    int channels;      /* samples per frame */
    int format;        /* libsndfile's SF_FORMAT_* code */
    int sections;
    int seekable;
    float *data; /* frames x channels samples, interleaved; the caller frees it */
};

/* One audio output stream; the caller fills the settings and keeps the record
   until the stream is closed. */
struct AUDIOSTREAM {
    PaStream *stream;              /* set by openDefaultAudioStream */
    float sampleRate;              /* frames per second */
    int outChannels;               /* output channels */
    int inChannels;                /* unused: streams are output-only */
    PaSampleFormat sampleFormat;   /* e.g. paFloat32 */
    unsigned long framesPerBuffer; /* frames per callback */
};

/* ---- MIDI output and timing ------------------------------------------ */

void midi_start(); /* initialise PortMidi, start the clock, open device 0 */
void midi_close(); /* close the stream, terminate PortMidi */
/* Message bytes, with C's truncating %: status 0x90 | (channel % 16 + 1),
   then pitch, then velocity % 128. Each byte keeps its low eight bits. */
void midi_note(int pitch, int channel, int velocity);
/* Status 0xC0 | (channel % 16 + 1), then instrument % 128 + 1. */
void program_change(int channel, int instrument);
void initialiseMIDISystem(); /* PortMidi initialise only, no stream */
void terminateMIDISystem();  /* PortMidi terminate only */
/* Busy-wait on the PortTime millisecond clock. An overload of its own, so
   the system's pause() stays callable beside it. */
void pause(int time_in_milliseconds);

/* ---- MIDI device selection --------------------------------------------- */

/* Console dialogues: list the devices of one direction, ask for an id on
   standard input and open it into *instream / *outstream, asking again until
   an open succeeds. retval holds the last open's result. Text that is not a
   number is skipped with the rest of its line; at the end of input the
   dialogue returns with retval = pmInvalidDeviceId and the handle untouched.
   PortMidi must be initialised (initialiseMIDISystem). */
void select_midi_in(PortMidiStream **instream);
void select_midi_out(PortMidiStream **outstream);
void close_midi_in(PortMidiStream *in);   /* Pm_Close; result ignored */
void close_midi_out(PortMidiStream *out); /* Pm_Close; result ignored */

/* ---- Error reporting and random numbers -------------------------------- */

/* Prints "<library>: <text> [message]" for a non-zero err of the scope, or
   "Error: <err>" for any code of an unknown scope, and returns err. */
int checkErr(int err, int systemScope, const char *message);
/* lower_range + rand() % (width of the range), bounds in either order, both
   included. rand() gives at most RAND_MAX, so values more than RAND_MAX above
   the lower bound never come (that is the formula, kept as it is). */
int random_number(int lower_range, int upper_range);

/* ---- Sound files and signals ------------------------------------------- */

/* Reads the whole file into *input. frames is the number of frames really
   decoded, whatever the file's header claims; data holds frames x channels
   floats (at least one), allocated with malloc, and the caller frees it.
   Returns 0; libsndfile's code with *input untouched for a failed open, a
   decoding error, or memory that cannot be had (SF_ERR_SYSTEM); or the code
   of a failed close, with *input filled. A failed open is printed with
   libsndfile's whole text for it, such as "System error : No such file or
   directory.". File names are UTF-8, on Windows too; "-" is standard input.
   A null name prints a line naming the call and returns SF_ERR_SYSTEM. */
SfError wavread(const char *inputFileName, SIGNAL *input);
/* Writes output's frames to a new file in output's samplerate, channels and
   format. Samples outside -1..1 are clipped to it, NaN written as 0, in every
   format but float and double, which store them as they are. Returns 0, or
   libsndfile's code for a failed open, for samples cut short, or for a failed
   close. Every write that fails is seen, also those the FLAC and Ogg encoders
   make while the file is closed: a full disk or a file-size limit gives
   SF_ERR_SYSTEM, and its line names the system's reason ("System error : No
   space left on device."), as does that of a file that cannot be created.
   The part written stays. A sound too long for its format's header is
   refused first, as the top of this file says. Names as for wavread; "-" is
   standard output, which stays open. A stream that cannot seek (a pipe, a
   FIFO) takes only formats written straight through, such as AU, RAW, Ogg
   and MPEG: those that go back to the file's start when it is closed (WAV,
   AIFF, FLAC, CAF and most others) are refused before anything is written,
   with libsndfile's code 28, "this file format does not support pipe write"
   (VOC, XI, HTK and WVE with codes of their own). */
SfError wavwrite(const char *outputFileName, SIGNAL *output);
/* Stores the arguments into *fd (fs into samplerate); name is left as it was. */
void Fill_SIGNAL(SIGNAL *fd, int frames, int fs, int channels, int format, int sections,
                 int seekable, float *data);
void displaySndInfo(SIGNAL *sig); /* prints the description, nine lines */
/* Prints max, min, mean and root mean square of original - processed over
   the first n interleaved values of both, n being the smaller of the two
   frames: neither is read past its end. n counts values, not frames x
   channels, so for c channels only the first n / c frames are compared (that
   is the formula, kept as it is). */
void compare(SIGNAL *original, SIGNAL *processed);

/* ---- Audio streams ------------------------------------------------------- */

PaError initialiseAudioSystem(); /* Pa_Initialize, without the back ends' chatter */
PaError terminateAudioSystem();  /* Pa_Terminate */
/* Opens an output-only stream on the default device with the record's
   settings, low latency and no clipping. With no default output device it
   prints why and ends the process with status 1. Before initialiseAudioSystem
   it says so and returns paNotInitialized, the record untouched. Settings
   that PortAudio would complain about on the error stream, or abort on, are
   refused first, quietly, with its code: a rate that is not a number
   (paInvalidSampleRate), more channels than the device has
   (paInvalidChannelCount), a custom sample format
   (paSampleFormatNotSupported), a callback buffer over 2 MiB, whose start
   would take seconds and then fail (paBufferTooBig), or larger than memory
   allows (paInsufficientMemory). */
PaError openDefaultAudioStream(AUDIOSTREAM *audioStream, PaStreamCallback *streamCallback,
                               void *userData);
PaError setAudioStreamFinishedCallback(AUDIOSTREAM *astream,
                                       PaStreamFinishedCallback *streamFinishedCallback);
PaError startAudioStream(AUDIOSTREAM *stream); /* Pa_StartStream */
PaError stopAudioStream(AUDIOSTREAM *stream);  /* Pa_StopStream: waits for queued buffers */
/* Pa_CloseStream, then the record's stream is none; with none, paBadStreamPtr */
PaError closeAudioStream(AUDIOSTREAM *stream);

#endif
