// The audio and MIDI library: every function declared in tonex_lib.h.
#include "tonex_lib.h"

#include <porttime.h> // no include guard: include it only here

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The header's globals. Beside them the library keeps two records of its own:
// MIDI_OUTPUT, whether a message with no stream to go to is worth a word
// (section "MIDI output"); and, on Linux only, SYNTH, the synthesizer it
// routes MIDI output to (tonex_lib_synth_linux.inc). Everything else it knows
// is kept by PortMidi, PortTime, PortAudio and libsndfile themselves, or by
// the caller's records.
PortMidiStream *mstream;
PmError retval;
SYSTEMSCOPE systemScope;

// ---- Messages ---------------------------------------------------------------

// Every text the library writes, each a printf format. Those marked `fixed
// text` are relied on byte for byte by programs and their recorded
// transcripts, typos, quotes and line ends included: they stay as they stand,
// "Devide", "Intreface" and "writting" too. The library's own name no file or
// value in quotes, and a call made before the step it needs says, as
// graphics_lib's do, "In <call>: You need to <step> with function: <function>".
//
// In an unnamed namespace, as graphics_lib's table is: both are called
// Messages, and a program links both libraries.
namespace {

// A step a call may need first: what the step is, and the function that makes it.
struct Step {
    const char *what;
    const char *function;
};

struct Messages {
    // ---- fixed text: MIDI output and the device dialogues
    static constexpr char midi_open_failed[] = "error: %s \n";
    static constexpr char midi_in_heading[] = "MIDI IN Devices\n----------------\n";
    static constexpr char midi_out_heading[] = "MIDI OUT Devices\n----------------\n";
    static constexpr char device_id[] = "Device ID: %d\n";
    static constexpr char device_names[] = "Intreface: %s\n     Name: %s\n";
    static constexpr char inputs_line[] = "   Inputs: %d\n";
    static constexpr char outputs_line[] = "  Outputs: %d\n";
    static constexpr char device_opened[] = "  Opened?: %s\n\n"; // "true" or "false"
    static constexpr char midi_in_prompt[] = "Select MIDI IN Devide ID: ";
    static constexpr char midi_out_prompt[] = "Select MIDI OUT Devide ID: ";
    static constexpr char echoed_id[] = "%d\n\n";
    static constexpr char device_open_failed[] = "error: %s \n\n";
    static constexpr char device_selected[] = "Selected device %d\n\n";

    // ---- fixed text: checkErr's lines, and the notes the sound-file calls give it
    static constexpr char audio_error[] = "Audio system: %s [%s]\n";
    static constexpr char midi_error[] = "MIDI system: %s [%s]\n";
    static constexpr char sound_file_error[] = "Sound File system: %.*s [%s]\n";
    static constexpr char unknown_scope[] = "Error: %d\n";
    static constexpr char wavread_opening[] = "wavread: opening file";
    static constexpr char wavread_reading[] = "wavread: reading audio data into buffer";
    static constexpr char wavread_closing[] = "wavread: closing file";
    static constexpr char wavwrite_opening[] = "wavwrite: opening file";
    static constexpr char wavwrite_writing[] = "wavwrite: writting data to file";
    static constexpr char wavwrite_closing[] = "wavwrite: closing file";

    // ---- fixed text: sound files and signals
    static constexpr char open_for_reading_failed[] = "Failed to open '%s' for reading!\n";
    static constexpr char open_for_writing_failed[] = "Failed to open %s for writting!\n";
    static constexpr char no_frames[] =
        "No frames were read from the file! The file is either corrupt or the operation "
        "failed!\n";
    static constexpr char signal_rule[] = "----------------------\n";
    static constexpr char signal_name[] = "%s Information\n";
    static constexpr char signal_frames[] = "Number of frames: %" PRId64 "\n";
    static constexpr char signal_rate[] = "Sample Rate: %d\n";
    static constexpr char signal_channels[] = "Number of channels: %d\n";
    static constexpr char signal_format[] = "Format: %08x\n";
    static constexpr char signal_sections[] = "Sections: %d\n";
    static constexpr char signal_seekable[] = "Seekable?: %d\n";
    static constexpr char comparison[] = "Max error: %f  Min error: %f  Mean: %f  Std Dev: %f\n";

    // ---- fixed text: the one fatal exit, a line on the error stream, then one unended
    static constexpr char no_output_device[] = "Error: No default output device.\n";
    static constexpr char will_exit[] = "Application will exit.";

    // ---- The library's own
    static constexpr char missing_step[] = "\nIn %s: You need to %s with function: %s\n";
    static constexpr Step step_initialise_audio = {"initialise the audio system",
                                                   "initialiseAudioSystem"};
    static constexpr Step step_open_midi_output = {"open the MIDI output", "midi_start"};
    static constexpr char end_of_input[] = "\n"; // leaves the console on a fresh line
    static constexpr char unnamed_signal[] = "(unnamed)";
    static constexpr char wavread_allocating[] = "wavread: allocating the sample buffer";
    // After the fixed "Sound File system: ", as libsndfile words a failed open.
    static constexpr char system_error[] = "System error : %s.";
    static constexpr char null_file_name[] = "\nIn %s: The file cannot be %s: its name is a null "
                                             "pointer\n";
};

} // namespace

// Everything the library writes to standard output goes through here.
__attribute__((format(printf, 1, 2))) static void say(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
}

// The library's one fatal exit: a line to the error stream, a text to
// standard output, and the end of the process with status 1.
[[noreturn]] static void stop(const char *error_line, const char *text) {
    fputs(error_line, stderr);
    say("%s", text);
    fflush(stdout);
    exit(1);
}

// A call made before the step it needs: the same line as graphics_lib's, but
// the call goes on to return its error code, as every failure here does.
static void missing_step(const char *call, const Step &step) {
    say(Messages::missing_step, call, step.what, step.function);
}

// ---- Platform: the sound back ends' own messages, files, a synthesizer ----------
// The parts that differ between the platforms, each platform's in a file of
// its own included here, so that this file stays the library's one source to
// compile: silence_back_ends() and put_back(), around the start of PortAudio
// and PortMidi; the files of the sound-file calls, whose names are UTF-8 on
// every platform:
//   open_sound_file()      libsndfile's open for reading, "-" standard input
//   regular_file_size()    the size of a regular file by name; -1 for anything else
//   create_file()          a new, empty file for writing; -1 with errno
//   copy_standard_output() a descriptor of standard output of the file's own; -1 with errno
//   seek_file(), file_length(), write_file(), read_file(), close_file()
//                          on its descriptor, as lseek, fstat, write, read, close
// and connect_synthesizer() and disconnect_synthesizer(), after a MIDI output
// opens and after it closes.

#ifdef _WIN32
#include "tonex_lib_windows.inc"
#else
#include "tonex_lib_linux.inc"
#include "tonex_lib_synth_keeper_linux.inc"
#include "tonex_lib_synth_linux.inc"
#endif

// Pm_Initialize, without ALSA's complaint about a missing sequencer.
static void start_portmidi() {
    BackEndHandlers handlers = silence_back_ends();
    Pm_Initialize();
    put_back(handlers);
}

// ---- MIDI output -------------------------------------------------------------

// One short message: status in bits 0-7, data bytes in 8-15 and 16-23.
static PmMessage short_message(int status, int data1, int data2) {
    return (PmMessage)((status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16);
}

// A message with no stream to go to. Before the program's first midi_start it
// is a step left out, which would otherwise look just like a machine without
// a MIDI device: said once. After a failed midi_start or a midi_close it is
// what programs expect (the game's cues go on without a device): dropped
// without a word.
struct MidiOutputState {
    bool start_called;       // midi_start, whatever came of its open
    bool missing_start_said; // the line of a call before any midi_start
};
static MidiOutputState MIDI_OUTPUT;

// Messages go only to an open stream.
static void send_short(const char *call, PmMessage message) {
    if (mstream) {
        Pm_WriteShort(mstream, 0, message);
        return;
    }
    if (MIDI_OUTPUT.start_called || MIDI_OUTPUT.missing_start_said)
        return;
    MIDI_OUTPUT.missing_start_said = true;
    missing_step(call, Messages::step_open_midi_output);
}

void midi_start() {
    MIDI_OUTPUT.start_called = true;
    start_portmidi();
    Pt_Start(1, nullptr, nullptr);
    mstream = nullptr;
    retval = Pm_OpenOutput(&mstream, 0, nullptr, 512, nullptr, nullptr, 0);
    if (retval != 0) {
        mstream = nullptr;
        say(Messages::midi_open_failed, Pm_GetErrorText(retval));
        return;
    }
    connect_synthesizer(mstream, 0); // before the first message, which it must hear
    program_change(1, 1);
}

void midi_close() {
    if (mstream) {
        Pm_Close(mstream);
        disconnect_synthesizer(mstream);
    }
    mstream = nullptr;
    Pm_Terminate();
}

void midi_note(int pitch, int channel, int velocity) {
    send_short("midi_note", short_message(0x90 | (channel % 16 + 1), pitch, velocity % 128));
}

void program_change(int channel, int instrument) {
    send_short("program_change", short_message(0xC0 | (channel % 16 + 1), instrument % 128 + 1, 0));
}

void initialiseMIDISystem() {
    start_portmidi();
}

void terminateMIDISystem() {
    Pm_Terminate();
}

// ---- Timing ----------------------------------------------------------------------

// Milliseconds from one clock reading to another, as a signed 32-bit difference
// (the clock's count wraps; unsigned subtraction keeps that well defined).
static int32_t clock_difference(PtTimestamp from, PtTimestamp to) {
    return (int32_t)((uint32_t)to - (uint32_t)from);
}

void pause(int time_in_milliseconds) {
    // The clock reads garbage until started; normally midi_start has done so.
    if (!Pt_Started())
        Pt_Start(1, nullptr, nullptr);

    PtTimestamp start = Pt_Time();
    PtTimestamp last = start;
    for (;;) {
        PtTimestamp now = Pt_Time();
        // The clock follows the wall clock and can be stepped back. Move the start
        // back with it, so that the time already waited still counts and the wait
        // does not last until the clock has caught up again.
        int32_t step = clock_difference(last, now);
        if (step < 0)
            start = (PtTimestamp)((uint32_t)start + (uint32_t)step);
        last = now;
        if (clock_difference(start, now) >= time_in_milliseconds)
            return;
    }
}

// ---- MIDI device selection ---------------------------------------------------

enum IdReading { ID_READ, ID_NOT_A_NUMBER, ID_END_OF_INPUT };

// The next character that is not white space, as "%d" skips it.
static int skip_white_space() {
    int c;
    do
        c = getchar();
    while (isspace(c));
    return c;
}

// Gathers an optional sign and the digits from c on into text (at most size
// - 1 characters; false if there were more). Returns the first character after them.
static int gather_number(int c, char *text, size_t size, bool *fits) {
    size_t n = 0;
    *fits = true;
    if (c == '+' || c == '-') {
        text[n++] = (char)c;
        c = getchar();
    }
    for (; isdigit(c); c = getchar()) {
        if (n < size - 1)
            text[n++] = (char)c;
        else
            *fits = false;
    }
    text[n] = '\0';
    return c;
}

// Reads a decimal int as "%d" would, but refuses a number out of int's range
// instead of making one up, and drops the rest of the line after text that is
// not a number, so that the next question reads new input.
static IdReading read_device_id(int *id) {
    char text[24];
    bool fits;
    int c = gather_number(skip_white_space(), text, sizeof text, &fits);
    size_t n = strlen(text);
    bool has_digit = n > 0 && isdigit((unsigned char)text[n - 1]);
    // long long: a long has only 32 bits on Windows, where strtol would give
    // INT_MAX for any larger number instead of showing it out of range.
    long long value = has_digit ? strtoll(text, nullptr, 10) : 0;
    if (has_digit && fits && value >= INT_MIN && value <= INT_MAX) {
        if (c != EOF)
            ungetc(c, stdin); // the rest of the line stays for the next read, as with "%d"
        *id = (int)value;
        return ID_READ;
    }
    while (c != '\n' && c != EOF)
        c = getchar();
    return c == EOF && n == 0 ? ID_END_OF_INPUT : ID_NOT_A_NUMBER;
}

// What differs between the input and the output dialogue.
struct MidiDirection {
    const char *heading;
    const char *count_line;
    const char *prompt;
    bool echo;
    bool output;
};

static const MidiDirection MIDI_IN = {Messages::midi_in_heading, Messages::inputs_line,
                                      Messages::midi_in_prompt, true, false};
static const MidiDirection MIDI_OUT = {Messages::midi_out_heading, Messages::outputs_line,
                                       Messages::midi_out_prompt, false, true};

static void list_midi_devices(const MidiDirection &direction) {
    say("%s", direction.heading);
    int nod = Pm_CountDevices();
    for (int i = 0; i < nod; i++) {
        const PmDeviceInfo *info = Pm_GetDeviceInfo(i);
        int count = !info ? 0 : direction.output ? info->output : info->input;
        if (count <= 0)
            continue;
        say(Messages::device_id, i);
        say(Messages::device_names, info->interf, info->name);
        say(direction.count_line, count);
        say(Messages::device_opened, info->opened ? "true" : "false");
    }
}

static PmError open_midi_device(const MidiDirection &direction, PortMidiStream **stream, int id) {
    if (direction.output)
        return Pm_OpenOutput(stream, id, nullptr, 512, nullptr, nullptr, 0);
    return Pm_OpenInput(stream, id, nullptr, 512, nullptr, nullptr);
}

static void select_midi_device(const MidiDirection &direction, PortMidiStream **stream) {
    list_midi_devices(direction);
    for (;;) {
        say("%s", direction.prompt);
        fflush(stdout);
        int id = 0;
        IdReading reading = read_device_id(&id);
        if (reading == ID_END_OF_INPUT) {
            say(Messages::end_of_input);
            retval = pmInvalidDeviceId;
            return;
        }
        if (reading == ID_NOT_A_NUMBER)
            continue;
        if (direction.echo)
            say(Messages::echoed_id, id);
        // Opened into a local handle, so a refused id leaves the caller's as it was.
        PortMidiStream *opened = nullptr;
        retval = open_midi_device(direction, &opened, id);
        if (retval != pmNoError) {
            say(Messages::device_open_failed, Pm_GetErrorText(retval));
            continue;
        }
        *stream = opened;
        if (direction.output)
            connect_synthesizer(opened, id);
        say(Messages::device_selected, id);
        return;
    }
}

void select_midi_in(PortMidiStream **instream) {
    select_midi_device(MIDI_IN, instream);
}

void select_midi_out(PortMidiStream **outstream) {
    select_midi_device(MIDI_OUT, outstream);
}

void close_midi_in(PortMidiStream *in) {
    Pm_Close(in);
}

void close_midi_out(PortMidiStream *out) {
    Pm_Close(out);
    disconnect_synthesizer(out);
}

// ---- Error reporting and random numbers --------------------------------------

// The header names the scope systemScope; here that name is the global's.
int checkErr(int err, int scope, const char *message) {
    switch (scope) {
    case kAudioSystem:
        if (err != 0)
            say(Messages::audio_error, Pa_GetErrorText(err), message);
        break;
    case kMIDISystem:
        if (err != 0)
            say(Messages::midi_error, Pm_GetErrorText((PmError)err), message);
        break;
    case kSndFileSystem:
        if (err != 0) {
            const char *text = sf_error_number(err);
            say(Messages::sound_file_error, (int)strlen(text), text, message);
        }
        break;
    default:
        say(Messages::unknown_scope, err);
        break;
    }
    return err;
}

int random_number(int lower_range, int upper_range) {
    if (upper_range < lower_range) {
        int x = lower_range;
        lower_range = upper_range;
        upper_range = x;
    }
    // Worked in 64 bits: the width of a range wider than half of int's span
    // does not fit in an int, and the result still lies within the bounds.
    long long width = (long long)upper_range - lower_range + 1;
    return (int)(lower_range + rand() % width);
}

// ---- Sound files and signals -------------------------------------------------

// A header's frame count is a claim, and a damaged or hostile file claims far
// more than it holds. So the room for the samples starts at what the file can
// plausibly hold and grows only as frames are really decoded.

// Frames to make room for first. A regular file: at most one frame per byte and
// channel, more than any PCM format of 8 bits or more stores, so that an honest
// file is read in one go and only a packed one grows. A stream (a FIFO, a pipe)
// tells no size, so it starts small.
static const sf_count_t STREAM_FIRST_FRAMES = 1 << 16;

static sf_count_t first_frames(const char *name, const SF_INFO &info) {
    long long size = regular_file_size(name);
    sf_count_t plausible = size >= 0 ? size / info.channels + 1 : STREAM_FIRST_FRAMES;
    return info.frames < plausible ? info.frames : plausible;
}

// The frames decoded so far, in room for capacity frames.
struct Samples {
    float *data;
    sf_count_t frames, capacity;
};

// Room for frames frames of channels samples, and for one sample at least, so
// that every buffer can be freed like any other. False when it cannot be had;
// the samples are then as they were.
static bool make_room(Samples *samples, sf_count_t frames, int channels) {
    size_t limit = SIZE_MAX / sizeof(float) / (size_t)channels;
    if (frames < 0 || (unsigned long long)frames > limit)
        return false;
    size_t count = (frames > 0 ? (size_t)frames : 1) * (size_t)channels;
    float *data = (float *)realloc(samples->data, count * sizeof(float));
    if (!data)
        return false;
    samples->data = data;
    samples->capacity = frames;
    return true;
}

// Decodes until the file ends or fails (sf_error tells which) or has given
// all the frames it claims. False when the room for them cannot be had.
static bool decode_all(SNDFILE *file, const SF_INFO &info, sf_count_t first, Samples *samples) {
    if (!make_room(samples, first, info.channels))
        return false;
    for (;;) {
        if (samples->frames == samples->capacity) {
            if (samples->frames >= info.frames)
                return true;
            // Twice the room, but never more than the header claims.
            sf_count_t more =
                samples->capacity > info.frames / 2 ? info.frames : 2 * samples->capacity + 1;
            if (!make_room(samples, more, info.channels))
                return false;
        }
        sf_count_t wanted = samples->capacity - samples->frames;
        float *at = samples->data + samples->frames * info.channels;
        sf_count_t got = sf_readf_float(file, at, wanted);
        if (got > 0)
            samples->frames += got;
        if (got < wanted)
            return true;
    }
}

static void fill_signal(SIGNAL *input, const char *name, const SF_INFO &info,
                        const Samples &samples) {
    input->name = name;
    input->frames = samples.frames;
    input->samplerate = info.samplerate;
    input->channels = info.channels;
    input->format = info.format;
    input->sections = info.sections;
    input->seekable = info.seekable;
    input->data = samples.data;
}

// checkErr's line for an sf_open that failed, with libsndfile's whole text for
// it: for a file that cannot be opened at all the code's own text is only
// "System error.", while sf_strerror names the cause as the system gave it.
// On Windows the system's text ends with a line end of its own, which would
// split the line: trailing white space is left out.
static SfError report_failed_open(const char *message) {
    SfError err = sf_error(nullptr);
    if (err == 0)
        return err;
    const char *text = sf_strerror(nullptr);
    int length = (int)strlen(text);
    while (length > 0 && isspace((unsigned char)text[length - 1]))
        length--;
    say(Messages::sound_file_error, length, text, message);
    return err;
}

// checkErr's line for a call to the system that failed with error_number, in
// the words libsndfile gives a failed open.
static SfError report_system_error(int error_number, const char *message) {
    char text[256];
    int length = snprintf(text, sizeof text, Messages::system_error, strerror(error_number));
    say(Messages::sound_file_error, length < (int)sizeof text ? length : (int)sizeof text - 1, text,
        message);
    return SF_ERR_SYSTEM;
}

// A null pointer for a file name, as argv[1] is when a program was given no
// argument: a line naming the call, and the code of a file that cannot be opened.
static SfError refuse_null_name(const char *call, const char *what) {
    say(Messages::null_file_name, call, what);
    return SF_ERR_SYSTEM;
}

SfError wavread(const char *inputFileName, SIGNAL *input) {
    if (!inputFileName)
        return refuse_null_name("wavread", "read");
    SF_INFO info = {};
    SNDFILE *file = open_sound_file(inputFileName, &info);
    if (!file) {
        say(Messages::open_for_reading_failed, inputFileName);
        return report_failed_open(Messages::wavread_opening);
    }

    Samples samples = {};
    if (!decode_all(file, info, first_frames(inputFileName, info), &samples)) {
        free(samples.data);
        checkErr(SF_ERR_SYSTEM, kSndFileSystem, Messages::wavread_allocating);
        sf_close(file);
        return SF_ERR_SYSTEM;
    }
    if (samples.frames == 0)
        say(Messages::no_frames);
    SfError decoding = checkErr(sf_error(file), kSndFileSystem, Messages::wavread_reading);
    SfError closed = checkErr(sf_close(file), kSndFileSystem, Messages::wavread_closing);
    if (decoding != 0) {
        free(samples.data);
        return decoding;
    }
    // Give back the room a short file did not fill; if that fails the larger buffer serves.
    if (samples.frames < samples.capacity)
        make_room(&samples, samples.frames, info.channels);
    fill_signal(input, inputFileName, info, samples);
    return closed;
}

// Integer formats hold samples from -1 to 1. libsndfile converts a float
// outside that range into whatever its integer wraps to (1.01 becomes about
// -0.99, +Inf 0), and its A-law and u-law encoders index their tables with
// it, out of bounds. So samples outside are clipped here, NaN written as 0.
// Even 1.0 itself becomes 2^31 on its way to a 32-bit integer and wraps; for
// that, libsndfile's own clipping is turned on, only when a chunk reaches -1
// or 1, since it makes every conversion a fifth slower. Float formats hold
// any float as it is.
static bool holds_floats(int format) {
    int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

static float clipped(float sample) {
    if (std::isnan(sample))
        return 0;
    return sample < -1 ? -1 : sample > 1 ? 1 : sample;
}

// True when every sample lies strictly between -1 and 1, which NaN does not.
// Blocks of eight and no early exit, so that the compiler vectorises the loop:
// this look at every sample costs a few percent of a write.
static bool strictly_within_range(const float *samples, size_t count) {
    int outside = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (int j = 0; j < 8; j++)
            outside |= !((samples[i + j] > -1.0f) & (samples[i + j] < 1.0f));
    for (; i < count; i++)
        outside |= !((samples[i] > -1.0f) & (samples[i] < 1.0f));
    return !outside;
}

// The file wavwrite writes, through libsndfile's virtual I/O: every write is
// the library's own, so that none that fails goes unseen, not even those the
// FLAC and Ogg encoders make inside sf_close, which reports none of them.
struct OutputFile {
    int fd;
    int failure;       // errno of the first write or seek that failed since it was last 0
    long long largest; // bytes the format's header can count, 0 for no limit to watch
};

static sf_count_t output_length(void *file) {
    return file_length(((OutputFile *)file)->fd);
}

static sf_count_t output_seek(sf_count_t offset, int whence, void *file) {
    OutputFile *out = (OutputFile *)file;
    long long at = seek_file(out->fd, offset, whence);
    if (at < 0 && !out->failure)
        out->failure = errno;
    return at;
}

static sf_count_t output_tell(void *file) {
    return seek_file(((OutputFile *)file)->fd, 0, SEEK_CUR);
}

// Nothing is read back in write mode; it is there for libsndfile's sake.
static sf_count_t output_read(void *data, sf_count_t count, void *file) {
    long got = read_file(((OutputFile *)file)->fd, data, (size_t)count);
    return got > 0 ? got : 0;
}

// All of count, as the system may take part of it at a time; less only when
// a write fails, which is recorded. None that would carry the file past what
// its header can count is made, so that its sizes are true when it is closed.
static sf_count_t output_write(const void *data, sf_count_t count, void *file) {
    OutputFile *out = (OutputFile *)file;
    if (out->largest > 0 && seek_file(out->fd, 0, SEEK_CUR) + count > out->largest) {
        if (!out->failure)
            out->failure = EFBIG;
        return 0;
    }
    sf_count_t done = 0;
    while (done < count) {
        long n = write_file(out->fd, (const char *)data + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!out->failure)
                out->failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

static bool can_seek(int fd) {
    return seek_file(fd, 0, SEEK_CUR) >= 0;
}

// The sound file on the descriptor. One that cannot seek (a pipe, a FIFO, a
// terminal) is left to libsndfile's own file layer, which writes such a
// stream differently.
static SNDFILE *open_output(OutputFile *out, SF_INFO *info) {
    if (!can_seek(out->fd))
        return sf_open_fd(out->fd, SFM_WRITE, info, SF_FALSE);
    static SF_VIRTUAL_IO calls = {output_length, output_seek, output_read, output_write,
                                  output_tell};
    return sf_open_virtual(&calls, SFM_WRITE, info, out);
}

// The descriptor a sound file is written to: a new file, or for "-" one of
// standard output's. libsndfile's own "-" would close standard output itself
// when it closes the file, or fails to open it, and the program's later lines,
// the report of that failure among them, would be lost.
static int output_descriptor(const char *name) {
    return strcmp(name, "-") == 0 ? copy_standard_output() : create_file(name);
}

// Formats that go back to the start of the file when it is closed, to write
// there what only the end knows, which libsndfile writes to a stream that
// cannot seek all the same: FLAC's stream information and SDS's sample count
// come out wrong, and the file cannot be read; an AIFF file is refused, but
// only after its header has gone out. Those it refuses before writing
// anything (WAV, CAF, W64, RF64, MAT, NIST, IFF; VOC, XI, HTK and WVE with
// codes of their own) need no help; AU, RAW, PAF, IRCAM, PVF, AVR, MPC 2000,
// Ogg and MPEG are written straight through.
static bool goes_back_at_close(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_AIFF:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_SDS:
        return true;
    default:
        return false;
    }
}

// libsndfile's code, and text, for a format it cannot write to a pipe
// (SFE_NO_PIPE_WRITE, which its public header does not name): the one it
// gives WAV.
static const SfError NO_PIPE_WRITE_CODE = 28;

// ---- How large a file each format's header can describe

// Many formats count their bytes or frames in 32 bits, or fewer, and libsndfile
// writes a larger count wrapped round without a word: a WAV file of 4.4 GB read
// back as 2.4 % of its frames. These are the formats wavwrite takes whose
// counts can wrap, measured with libsndfile's own reading. (AU marks a long
// file's size unknown; CAF, W64 and RF64 count in 64 bits, FLAC in 36 and
// then not at all; PAF, IRCAM, PVF, raw samples and Ogg do not count.)
struct FormatLimit {
    int format;               // major format
    long long largest_file;   // bytes, header included; 0 for no limit
    long long largest_frames; // 0 for no limit
};

static const FormatLimit FORMAT_LIMITS[] = {
    // The file's and the samples' sizes, and the frames of a compressed codec
    // (WAV's fact chunk, AIFF's COMM): unsigned 32 bits
    {SF_FORMAT_WAV, UINT32_MAX, UINT32_MAX},
    {SF_FORMAT_WAVEX, UINT32_MAX, UINT32_MAX},
    {SF_FORMAT_AIFF, UINT32_MAX, UINT32_MAX},
    {SF_FORMAT_SVX, UINT32_MAX, 0},
    {SF_FORMAT_WVE, UINT32_MAX, 0},
    // The data's size, unsigned, and the frames, a signed dimension
    {SF_FORMAT_MAT5, UINT32_MAX, INT32_MAX},
    // A block's size: 24 bits
    {SF_FORMAT_VOC, 0xFFFFFF, 0},
    // libsndfile reads a file of 2 GiB or more as damaged: it doubles the
    // sample count in an int
    {SF_FORMAT_HTK, INT32_MAX, 0},
    // The frames: signed 32 bits as libsndfile reads them, unsigned in MPC 2000's
    {SF_FORMAT_MAT4, 0, INT32_MAX},
    {SF_FORMAT_AVR, 0, INT32_MAX},
    {SF_FORMAT_XI, 0, INT32_MAX},
    {SF_FORMAT_MPC2K, 0, UINT32_MAX},
    // Three bytes of 7 bits
    {SF_FORMAT_SDS, 0, (1 << 21) - 1},
    // The count is written through a long, 32 bits on Windows
    {SF_FORMAT_NIST, 0, LONG_MAX},
};

static const FormatLimit *format_limit(int format) {
    for (const FormatLimit &limit : FORMAT_LIMITS)
        if (limit.format == (format & SF_FORMAT_TYPEMASK))
            return &limit;
    return nullptr;
}

// Bytes a sample of the codec takes, for the codecs whose samples all take the
// same; 0 for the others, whose size depends on the samples.
static int sample_bytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_DPCM_8:
        return 1;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_DPCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// A file that keeps nothing but its length.
struct CountedFile {
    sf_count_t position, length;
};

static sf_count_t counted_length(void *file) {
    return ((CountedFile *)file)->length;
}

static sf_count_t counted_seek(sf_count_t offset, int whence, void *file) {
    CountedFile *counted = (CountedFile *)file;
    sf_count_t from = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? counted->position
                                           : counted->length;
    counted->position = from + offset;
    return counted->position;
}

static sf_count_t counted_read(void *, sf_count_t, void *) {
    return 0;
}

static sf_count_t counted_write(const void *, sf_count_t count, void *file) {
    CountedFile *counted = (CountedFile *)file;
    counted->position += count;
    if (counted->position > counted->length)
        counted->length = counted->position;
    return count;
}

static sf_count_t counted_tell(void *file) {
    return ((CountedFile *)file)->position;
}

// The bytes a file of the format holds besides its samples (its header, and
// what it adds at the end), from one of no frames written where nothing is
// kept; -1 when libsndfile would not open it, which the real open then reports.
static long long bytes_around_samples(const SF_INFO &info) {
    static SF_VIRTUAL_IO calls = {counted_length, counted_seek, counted_read, counted_write,
                                  counted_tell};
    CountedFile counted = {0, 0};
    SF_INFO settings = info;
    SNDFILE *file = sf_open_virtual(&calls, SFM_WRITE, &settings, &counted);
    if (!file)
        return -1;
    sf_close(file);
    return counted.length;
}

// Whether frames frames of the format make a file larger than its header can
// describe, as far as that is known before it is written: the frames always,
// the bytes where each sample takes the same (every codec but the ADPCMs, GSM
// 6.10, G.72x, DWVW and MPEG, whose bytes output_write watches instead). RIFF
// and IFF files add a byte after samples of an odd length.
static bool too_large_for_format(const SF_INFO &info, sf_count_t frames) {
    const FormatLimit *limit = format_limit(info.format);
    if (!limit)
        return false;
    if (limit->largest_frames > 0 && frames > limit->largest_frames)
        return true;
    int width = sample_bytes(info.format);
    if (limit->largest_file == 0 || width == 0 || info.channels <= 0 || frames <= 0)
        return false;
    long long around = bytes_around_samples(info);
    long long samples;
    if (around < 0)
        return false;
    return __builtin_mul_overflow((long long)frames, (long long)info.channels * width, &samples) ||
           samples + (samples & 1) > limit->largest_file - around;
}

// The bytes output_write lets a file of the format reach: a limit only for the
// codecs whose size too_large_for_format could not know, the others being
// known to fit.
static long long bytes_to_watch(int format) {
    const FormatLimit *limit = format_limit(format);
    return limit && sample_bytes(format) == 0 ? limit->largest_file : 0;
}

// Writes the signal's frames, a bounded chunk at a time; a chunk that reaches
// the ends of the range goes through a clipped copy. Returns the frames
// written, which stop at the first chunk the output did not take whole.
static sf_count_t write_clipped(SNDFILE *file, int format, const SIGNAL *output,
                                const OutputFile &out) {
    if (holds_floats(format))
        return sf_writef_float(file, output->data, output->frames);
    size_t channels = (size_t)output->channels;
    sf_count_t chunk = channels < 65536 ? (sf_count_t)(65536 / channels) : 1;
    std::vector<float> copy; // made only when a chunk needs clipping
    sf_count_t written = 0;
    while (written < output->frames) {
        sf_count_t frames = output->frames - written < chunk ? output->frames - written : chunk;
        size_t count = (size_t)frames * channels;
        const float *samples = output->data + (size_t)written * channels;
        if (!strictly_within_range(samples, count)) {
            sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            copy.resize(count);
            for (size_t i = 0; i < count; i++)
                copy[i] = clipped(samples[i]);
            samples = copy.data();
        }
        sf_count_t done = sf_writef_float(file, samples, frames);
        written += done;
        if (done != frames || out.failure)
            break;
    }
    return written;
}

// The frames, then the close, each reported as its own step: libsndfile's code
// where it kept one, else the system's reason. The partial file stays as it is.
static SfError write_and_close(SNDFILE *file, const SF_INFO &info, const SIGNAL *output,
                               OutputFile *out) {
    SfError written = 0;
    bool whole = write_clipped(file, info.format, output, *out) == output->frames;
    if (out->failure)
        written = report_system_error(out->failure, Messages::wavwrite_writing);
    else if (!whole) { // an error even if libsndfile kept no code for it
        written = sf_error(file) != 0 ? sf_error(file) : SF_ERR_SYSTEM;
        checkErr(written, kSndFileSystem, Messages::wavwrite_writing);
    }
    out->failure = 0;
    SfError closed = checkErr(sf_close(file), kSndFileSystem, Messages::wavwrite_closing);
    if (out->fd >= 0 && close_file(out->fd) != 0 && !out->failure)
        out->failure = errno;
    if (out->failure && closed == 0)
        closed = report_system_error(out->failure, Messages::wavwrite_closing);
    return written != 0 ? written : closed;
}

SfError wavwrite(const char *outputFileName, SIGNAL *output) {
    if (!outputFileName)
        return refuse_null_name("wavwrite", "written");
    SF_INFO info = {};
    info.samplerate = output->samplerate;
    info.channels = output->channels;
    info.format = output->format;
    // Refused before the file is made: one already there keeps what it holds.
    if (too_large_for_format(info, output->frames)) {
        say(Messages::open_for_writing_failed, outputFileName);
        return report_system_error(EFBIG, Messages::wavwrite_opening);
    }
    OutputFile out = {output_descriptor(outputFileName), 0, bytes_to_watch(info.format)};
    SNDFILE *file = nullptr;
    SfError refused = 0; // libsndfile's code for a file it would not have written right
    if (out.fd < 0)
        out.failure = errno;
    else if (!can_seek(out.fd) && goes_back_at_close(info.format))
        refused = NO_PIPE_WRITE_CODE;
    else
        file = open_output(&out, &info);
    // The open writes the header: one that could not be written is a failed open.
    if (!file || out.failure) {
        say(Messages::open_for_writing_failed, outputFileName);
        SfError err = out.failure ? report_system_error(out.failure, Messages::wavwrite_opening)
                      : refused   ? checkErr(refused, kSndFileSystem, Messages::wavwrite_opening)
                                  : report_failed_open(Messages::wavwrite_opening);
        if (file)
            sf_close(file);
        if (out.fd >= 0)
            close_file(out.fd);
        return err;
    }
    return write_and_close(file, info, output, &out);
}

void Fill_SIGNAL(SIGNAL *fd, int frames, int fs, int channels, int format, int sections,
                 int seekable, float *data) {
    fd->frames = frames;
    fd->samplerate = fs;
    fd->channels = channels;
    fd->format = format;
    fd->sections = sections;
    fd->seekable = seekable;
    fd->data = data;
}

void displaySndInfo(SIGNAL *sig) {
    say(Messages::signal_rule);
    say(Messages::signal_name, sig->name ? sig->name : Messages::unnamed_signal);
    say(Messages::signal_frames, (int64_t)sig->frames);
    say(Messages::signal_rate, sig->samplerate);
    say(Messages::signal_channels, sig->channels);
    say(Messages::signal_format, (unsigned)sig->format);
    say(Messages::signal_sections, sig->sections);
    say(Messages::signal_seekable, sig->seekable);
    say(Messages::signal_rule);
}

void compare(SIGNAL *original, SIGNAL *processed) {
    const float *_original = original->data;
    const float *_processed = processed->data;
    // Over the frames both signals have, so that neither is read past its end.
    sf_count_t length = original->frames < processed->frames ? original->frames : processed->frames;
    float max = 0, min = 0, mean = 0, sd_radicand = 0;
    // With no frames there is no first sample to seed from: all four stay 0.
    if (length > 0) {
        float error = _original[0] - _processed[0];
        max = min = error;
        // Each term is divided by the length before it is added, in double,
        // and the sums are kept in float.
        double n = (double)length;
        for (sf_count_t i = 0; i < length; i++) {
            error = _original[i] - _processed[i];
            if (error > max)
                max = error;
            if (error < min)
                min = error;
            mean = (float)(mean + (double)error / n);
            sd_radicand = (float)(sd_radicand + (double)error * error / n);
        }
    }
    say(Messages::comparison, max, min, mean, sqrt((double)sd_radicand));
}

// ---- Audio streams -----------------------------------------------------------

PaError initialiseAudioSystem() {
    BackEndHandlers handlers = silence_back_ends();
    PaError result = Pa_Initialize();
    put_back(handlers);
    return result;
}

PaError terminateAudioSystem() {
    return Pa_Terminate();
}

// The largest callback buffer, frames x channels x sample size, that a stream
// opens with. Before a stream starts, PortAudio over ALSA fills the device's
// buffer, about two callback buffers, with silence, and gives up after a second,
// with a line on the error stream, when that takes longer: on a busy machine
// here at 32 MiB, where 2 MiB (262144 frames of stereo floats, about six
// seconds at 44.1 kHz) starts in a tenth of a second.
static const size_t LARGEST_CALLBACK_BUFFER_BYTES = (size_t)2 << 20;

// A callback buffer over that is refused at once. PortAudio makes one of the
// record's frames for the callback, and when it cannot have the memory it says
// so on the error stream before it returns paInsufficientMemory: so one that
// fits is asked for, and given back, first.
static PaError callback_buffer_refused(const AUDIOSTREAM *s, PaError sample_size) {
    size_t bytes;
    if (__builtin_mul_overflow(s->framesPerBuffer, (size_t)s->outChannels * sample_size, &bytes) ||
        bytes > LARGEST_CALLBACK_BUFFER_BYTES)
        return paBufferTooBig;
    void *room = malloc(bytes);
    free(room);
    return room || bytes == 0 ? 0 : paInsufficientMemory;
}

// A code for settings that PortAudio would refuse only after a complaint of
// its own on the error stream (too many channels, a callback buffer larger
// than memory, a custom sample format), end the process on (a rate that is
// not a number) or start only after a long wait and a complaint (a very large
// callback buffer); 0 for the rest, which it refuses quietly or takes.
static PaError settings_refused(const AUDIOSTREAM *s, const PaDeviceInfo *device) {
    if (std::isnan(s->sampleRate))
        return paInvalidSampleRate;
    if (s->outChannels > device->maxOutputChannels)
        return paInvalidChannelCount;
    if (s->outChannels <= 0) // refused quietly, before any buffer
        return 0;
    PaError sample_size = Pa_GetSampleSize(s->sampleFormat);
    if (sample_size < 0)
        return paSampleFormatNotSupported;
    return callback_buffer_refused(s, sample_size);
}

PaError openDefaultAudioStream(AUDIOSTREAM *audioStream, PaStreamCallback *streamCallback,
                               void *userData) {
    // Before Pa_Initialize PortAudio knows no device, and the message below
    // would send the user looking for one that is there.
    if (Pa_GetDeviceCount() == paNotInitialized) {
        missing_step("openDefaultAudioStream", Messages::step_initialise_audio);
        return paNotInitialized;
    }
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        stop(Messages::no_output_device, Messages::will_exit);
    }
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    if (!info)
        return paInvalidDevice;
    if (PaError refused = settings_refused(audioStream, info))
        return refused;
    PaStreamParameters output = {};
    output.device = device;
    output.channelCount = audioStream->outChannels;
    output.sampleFormat = audioStream->sampleFormat;
    output.suggestedLatency = info->defaultLowOutputLatency;
    output.hostApiSpecificStreamInfo = nullptr;
    return Pa_OpenStream(&audioStream->stream, nullptr, &output, (double)audioStream->sampleRate,
                         audioStream->framesPerBuffer, paClipOff, streamCallback, userData);
}

PaError setAudioStreamFinishedCallback(AUDIOSTREAM *astream,
                                       PaStreamFinishedCallback *streamFinishedCallback) {
    return Pa_SetStreamFinishedCallback(astream->stream, streamFinishedCallback);
}

PaError startAudioStream(AUDIOSTREAM *stream) {
    return Pa_StartStream(stream->stream);
}

PaError stopAudioStream(AUDIOSTREAM *stream) {
    return Pa_StopStream(stream->stream);
}

// A closed stream's memory is PortAudio's again, and a stream opened later may
// get the same address: the record forgets the stream, so that a second close
// is refused here rather than reaching a stream that is not its own.
PaError closeAudioStream(AUDIOSTREAM *stream) {
    if (!stream->stream)
        return paBadStreamPtr;
    PaError result = Pa_CloseStream(stream->stream);
    stream->stream = nullptr;
    return result;
}
