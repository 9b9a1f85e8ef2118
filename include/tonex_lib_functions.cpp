// The audio and MIDI library: every function declared in tonex_lib.h.
#include "tonex_lib.h"

#include <porttime.h> // no include guard: include it only here

#include <sys/stat.h>

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PortMidiStream *mstream;
PmError retval;
decltype(systemScope) systemScope;

// ---- MIDI output -------------------------------------------------------------

// One short message: status in bits 0-7, data bytes in 8-15 and 16-23.
static PmMessage short_message(int status, int data1, int data2) {
    return (PmMessage)((status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16);
}

// Messages go only to an open stream; after a failed open or a close they are dropped.
static void send_short(PmMessage message) {
    if (mstream)
        Pm_WriteShort(mstream, 0, message);
}

void midi_start() {
    Pm_Initialize();
    Pt_Start(1, nullptr, nullptr);
    mstream = nullptr;
    retval = Pm_OpenOutput(&mstream, 0, nullptr, 512, nullptr, nullptr, 0);
    if (retval != 0) {
        mstream = nullptr;
        printf("error: %s \n", Pm_GetErrorText(retval));
        return;
    }
    program_change(1, 1);
}

void midi_close() {
    if (mstream)
        Pm_Close(mstream);
    mstream = nullptr;
    Pm_Terminate();
}

void midi_note(int pitch, int channel, int velocity) {
    send_short(short_message(0x90 | (channel % 16 + 1), pitch, velocity % 128));
}

void program_change(int channel, int instrument) {
    send_short(short_message(0xC0 | (channel % 16 + 1), instrument % 128 + 1, 0));
}

void initialiseMIDISystem() {
    Pm_Initialize();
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

enum IdReading { kIdRead, kIdNotANumber, kIdEndOfInput };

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
    long value = has_digit ? strtol(text, nullptr, 10) : 0;
    if (has_digit && fits && value >= INT_MIN && value <= INT_MAX) {
        if (c != EOF)
            ungetc(c, stdin); // the rest of the line stays for the next read, as with "%d"
        *id = (int)value;
        return kIdRead;
    }
    while (c != '\n' && c != EOF)
        c = getchar();
    return c == EOF && n == 0 ? kIdEndOfInput : kIdNotANumber;
}

// What differs between the input and the output dialogue.
struct MidiDirection {
    const char *heading;
    const char *count_line;
    const char *prompt;
    bool echo;
    bool output;
};

static const MidiDirection kMidiIn = {"MIDI IN Devices\n----------------", "   Inputs: %d\n",
                                      "Select MIDI IN Devide ID: ", true, false};
static const MidiDirection kMidiOut = {"MIDI OUT Devices\n----------------", "  Outputs: %d\n",
                                       "Select MIDI OUT Devide ID: ", false, true};

static void list_midi_devices(const MidiDirection &direction) {
    puts(direction.heading);
    int nod = Pm_CountDevices();
    for (int i = 0; i < nod; i++) {
        const PmDeviceInfo *info = Pm_GetDeviceInfo(i);
        int count = !info ? 0 : direction.output ? info->output : info->input;
        if (count <= 0)
            continue;
        printf("Device ID: %d\n", i);
        printf("Intreface: %s\n     Name: %s\n", info->interf, info->name);
        printf(direction.count_line, count);
        printf("  Opened?: %s\n\n", info->opened ? "true" : "false");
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
        printf("%s", direction.prompt);
        fflush(stdout);
        int id = 0;
        IdReading reading = read_device_id(&id);
        if (reading == kIdEndOfInput) {
            putchar('\n'); // leave the console on a fresh line
            retval = pmInvalidDeviceId;
            return;
        }
        if (reading == kIdNotANumber)
            continue;
        if (direction.echo)
            printf("%d\n\n", id);
        // Opened into a local handle, so a refused id leaves the caller's as it was.
        PortMidiStream *opened = nullptr;
        retval = open_midi_device(direction, &opened, id);
        if (retval != pmNoError) {
            printf("error: %s \n\n", Pm_GetErrorText(retval));
            continue;
        }
        *stream = opened;
        printf("Selected device %d\n\n", id);
        return;
    }
}

void select_midi_in(PortMidiStream **instream) {
    select_midi_device(kMidiIn, instream);
}

void select_midi_out(PortMidiStream **outstream) {
    select_midi_device(kMidiOut, outstream);
}

void close_midi_in(PortMidiStream *in) {
    Pm_Close(in);
}

void close_midi_out(PortMidiStream *out) {
    Pm_Close(out);
}

// ---- Error reporting and random numbers --------------------------------------

// The header names the scope systemScope; here that name is the global's.
int checkErr(int err, int scope, const char *message) {
    switch (scope) {
    case kAudioSystem:
        if (err != 0)
            printf("Audio system: %s [%s]\n", Pa_GetErrorText(err), message);
        break;
    case kMIDISystem:
        if (err != 0)
            printf("MIDI system: %s [%s]\n", Pm_GetErrorText((PmError)err), message);
        break;
    case kSndFileSystem:
        if (err != 0)
            printf("Sound File system: %s [%s]\n", sf_error_number(err), message);
        break;
    default:
        printf("Error: %d\n", err);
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

// No format that libsndfile reads decodes more samples than this from one byte
// of file (a losslessly packed block of silence comes closest); a header that
// claims more is damaged or hostile, and is not allowed to size the buffer.
static const sf_count_t kMaxSamplesPerFileByte = 65536;

static sf_count_t file_size(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode) ? (sf_count_t)st.st_size : -1;
}

// The number of samples a file's description asks for, or -1 when it is one
// that no buffer should be made for.
static sf_count_t claimed_samples(const char *name, const SF_INFO &info) {
    if (info.frames < 0 || info.channels < 1 || info.frames > SF_COUNT_MAX / info.channels)
        return -1;
    sf_count_t samples = info.frames * info.channels;
    if ((unsigned long long)samples > SIZE_MAX / sizeof(float))
        return -1;
    sf_count_t bytes = file_size(name);
    if (bytes >= 0 && samples / kMaxSamplesPerFileByte > bytes)
        return -1;
    return samples;
}

SfError wavread(const char *inputFileName, SIGNAL *input) {
    SF_INFO info = {};
    SNDFILE *file = sf_open(inputFileName, SFM_READ, &info);
    if (!file) {
        printf("Failed to open '%s' for reading!\n", inputFileName);
        return checkErr(sf_error(nullptr), kSndFileSystem, "wavread: opening file");
    }

    sf_count_t samples = claimed_samples(inputFileName, info);
    // At least one sample, so that a file of no frames still gives a buffer to free.
    float *buffer = samples < 0 ? nullptr : (float *)calloc((size_t)samples + 1, sizeof(float));
    if (!buffer) {
        SfError code = samples < 0 ? SF_ERR_MALFORMED_FILE : SF_ERR_SYSTEM;
        checkErr(code, kSndFileSystem, "wavread: allocating the sample buffer");
        sf_close(file);
        return code;
    }

    // calloc leaves whatever a short read does not reach at zero.
    if (sf_readf_float(file, buffer, info.frames) == 0)
        puts("No frames were read from the file! The file is either corrupt or the operation "
             "failed!");
    checkErr(sf_error(file), kSndFileSystem, "wavread: reading audio data into buffer");
    SfError closed = checkErr(sf_close(file), kSndFileSystem, "wavread: closing file");

    input->name = inputFileName;
    input->frames = info.frames;
    input->samplerate = info.samplerate;
    input->channels = info.channels;
    input->format = info.format;
    input->sections = info.sections;
    input->seekable = info.seekable;
    input->data = buffer;
    return closed;
}

SfError wavwrite(const char *outputFileName, SIGNAL *output) {
    SF_INFO info = {};
    info.samplerate = output->samplerate;
    info.channels = output->channels;
    info.format = output->format;
    SNDFILE *file = sf_open(outputFileName, SFM_WRITE, &info);
    if (!file) {
        printf("Failed to open %s for writting!\n", outputFileName);
        return checkErr(sf_error(nullptr), kSndFileSystem, "wavwrite: opening file");
    }
    if (sf_writef_float(file, output->data, output->frames) != output->frames)
        checkErr(sf_error(file), kSndFileSystem, "wavwrite: writting data to file");
    return checkErr(sf_close(file), kSndFileSystem, "wavwrite: closing file");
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
    static const char rule[] = "----------------------";
    puts(rule);
    printf("%s Information\n", sig->name ? sig->name : "(unnamed)");
    printf("Number of frames: %" PRId64 "\n", (int64_t)sig->frames);
    printf("Sample Rate: %d\n", sig->samplerate);
    printf("Number of channels: %d\n", sig->channels);
    printf("Format: %08x\n", (unsigned)sig->format);
    printf("Sections: %d\n", sig->sections);
    printf("Seekable?: %d\n", sig->seekable);
    puts(rule);
}

void compare(SIGNAL *original, SIGNAL *processed) {
    const float *_original = original->data;
    const float *_processed = processed->data;
    sf_count_t length = original->frames;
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
    printf("Max error: %f  Min error: %f  Mean: %f  Std Dev: %f\n", max, min, mean,
           sqrt((double)sd_radicand));
}

// ---- Audio streams -----------------------------------------------------------

PaError initialiseAudioSystem() {
    return Pa_Initialize();
}

PaError terminateAudioSystem() {
    return Pa_Terminate();
}

PaError openDefaultAudioStream(AUDIOSTREAM *audioStream, PaStreamCallback *streamCallback,
                               void *userData) {
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        fprintf(stderr, "Error: No default output device.\n");
        printf("Application will exit.");
        exit(1);
    }
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    if (!info)
        return paInvalidDevice;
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

PaError closeAudioStream(AUDIOSTREAM *stream) {
    return Pa_CloseStream(stream->stream);
}
