// The graphics library: every function declared in graphics_lib.h.
#include "graphics_lib.h"

#include <allegro5/allegro_primitives.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

COLOUR RGB;
COLOUR BACKGROUND_RGB;
ALLEGRO_DISPLAY *DISPLAY;
int GLOBAL_X, GLOBAL_Y;
ALLEGRO_FONT *GLOBAL_FONT;
ALLEGRO_EVENT_QUEUE *event_queue;
ALLEGRO_EVENT event;
int XMOUSE, YMOUSE, ZMOUSE;

// ---- Messages ---------------------------------------------------------------

// Every text the library writes, each a printf format. Those marked `fixed
// text` are relied on byte for byte by programs and their recorded
// transcripts, line ends and wording included: they stay as they stand. The
// library's own begin with a line end and, but for the lost X connection,
// "In <call>: "; a call made before the step it needs says "You need to
// <step> with function: <function>", the function that makes the step.
//
// In an unnamed namespace, as tonex_lib's table is: both are called Messages,
// and a program links both libraries.
namespace {

// A step a call may need first: what the step is, and the function that makes it.
struct Step {
    const char *what;
    const char *function;
};

struct Messages {
    // fixed text
    static constexpr char install_failed[] = "\nIn initwindow: al_init failed\n";
    // fixed text
    static constexpr char mouse_failed[] = "\nIn initmouse: al_install_mouse failed\n";
    // fixed text
    static constexpr char keyboard_failed[] = "\nIn initkeyboard: al_install_keyboard failed\n";
    // fixed text: without "In <call>: "
    static constexpr char no_event_queue[] =
        "\nYou need to create an event queue with function: create_event_queue\n";
    // fixed text: four writes as one, each part begun by a line end, the middle two not ended
    static constexpr char no_font[] =
        "\nFailed to load fixed_font.tga\n"
        "\nYou must be running programs with outtextxy outside Code::Blocks IDE"
        "\nouttextxy requires predefined fonts. You need to copy the data folder"
        "\ninto the folder where your .exe file is\n";
    // The library's own.
    static constexpr char missing_step[] = "\nIn %s: You need to %s with function: %s\n";
    static constexpr Step step_open_window = {"open a window", "initwindow"};
    static constexpr Step step_close_window = {"close the open window", "closegraph"};
    static constexpr Step step_load_bitmap = {"load the bitmap from a readable file",
                                              "load_bitmap"};
    static constexpr Step step_load_font = {"load the font", "initfont"};
    static constexpr Step step_install_mouse = {"install the mouse", "initmouse"};
    static constexpr Step step_install_keyboard = {"install the keyboard", "initkeyboard"};
    static constexpr Step step_create_event_queue = {"create an event queue", "create_event_queue"};
    static constexpr char window_size[] =
        "\nIn initwindow: A window of %d x %d pixels cannot be made: %s\n";
    static constexpr char side_too_short[] = "each side must be at least 1 pixel";
    static constexpr char side_too_long[] = "each side can be at most %d pixels here";
    static constexpr char no_x_display[] = "DISPLAY is not set, so there is no X server to show it";
    static constexpr char x_server_unreachable[] = "the X server %s cannot be reached";
    static constexpr char not_created_on_x_server[] =
        "Allegro could not create it on the X server %s";
    static constexpr char not_created[] = "Allegro could not create it";
    static constexpr char null_text[] = "\nIn outtextxy: The text cannot be drawn: it is a null "
                                        "pointer\n";
    static constexpr char null_file_name[] =
        "\nIn load_bitmap: The bitmap cannot be loaded: its file name is a null pointer\n";
    // Written with write(2) from Xlib's error handlers, not through stop().
    static constexpr char connection_lost[] = "\nThe connection to the X server was lost\n";
    static constexpr char window_destroyed[] = "\nThe window was destroyed by another program\n";
    static constexpr char request_refused[] = "\nThe X server refused a request: %s\n";
};

} // namespace

// Writes the message (none: nothing) to standard output and ends the process
// with status 1; exit runs the program's atexit handlers and Allegro's shut-down.
[[noreturn]] __attribute__((cold, noinline, format(printf, 1, 2))) static void
stop(const char *format, ...) {
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        vprintf(format, arguments);
        va_end(arguments);
    }
    fflush(stdout);
    exit(1);
}

// A call made before the step it needs: say which call, and which function
// makes that step, and stop, rather than crash inside Allegro.
[[noreturn]] __attribute__((cold, noinline)) static void missing_step(const char *call,
                                                                      const Step &step) {
    stop(Messages::missing_step, call, step.what, step.function);
}

// Every drawing call needs the open window; one pointer test keeps it cheap.
static inline void require_window(const char *call) {
    if (__builtin_expect(!DISPLAY, 0))
        missing_step(call, Messages::step_open_window);
}

// The none that load_bitmap gives for a file it cannot read, passed on untested.
static void require_bitmap(const char *call, ALLEGRO_BITMAP *image) {
    if (!image)
        missing_step(call, Messages::step_load_bitmap);
}

// ---- Colours ----------------------------------------------------------------

static const COLOUR PALETTE[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {255, 0, 255},   {139, 69, 19},   {200, 200, 200},
    {100, 100, 100}, {200, 200, 255}, {200, 255, 200}, {200, 255, 255},
    {255, 200, 200}, {255, 200, 255}, {255, 255, 0},   {255, 255, 255},
};

// Allegro's colour for a record; each component keeps its low eight bits.
static ALLEGRO_COLOR to_allegro(COLOUR c) {
    return al_map_rgb(c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
}

static ALLEGRO_COLOR current_colour() {
    return to_allegro(RGB);
}

static ALLEGRO_COLOR palette_colour(unsigned int colour) {
    return to_allegro(make_RGB(colour));
}

COLOUR make_RGB(unsigned int colour) {
    // Numbers outside the palette (including negatives passed by callers) are black.
    if (colour > 15)
        return COLOUR{0, 0, 0};
    return PALETTE[colour];
}

void setcolor(unsigned int x) {
    RGB = make_RGB(x);
}

void setbkcolor(unsigned int colour) {
    BACKGROUND_RGB = make_RGB(colour);
}

// ---- Platform: the X server (Linux), or Windows ------------------------------
// Everything that differs between the platforms, each platform's in a file of
// its own included here, so that this file stays the library's one source to
// compile. Each gives:
//   hold_display_server()      before Allegro is installed, and
//   let_go_of_display_server() after: what Allegro needs to connect, kept meanwhile
//   why_no_window()            why Allegro made no window, for initwindow's message
//   prepare_for_window()       before a window is created
//   note_new_window()          after it is created
//   finish_closing_window()    after it is destroyed
//   program_folder()           the folder of the program's own file, with a
//                              trailing separator; empty if unknown
//   load_image()               al_load_bitmap, leaving nothing behind when it fails
//   sleep_milliseconds(ms)     a pause before Allegro is there to rest

#ifdef _WIN32
#include "graphics_lib_windows.inc"
#else
#include "graphics_lib_x11.inc"
#endif

// ---- What earlier windows leave ---------------------------------------------

// What the library keeps from one window to the next, beside its header's
// globals (the X11 part keeps its own, in graphics_lib_x11.inc).
struct GraphicsState {
    // The queues create_event_queue has made since the last initwindow. A
    // queue lives on after its window, registered with the mouse and keyboard
    // (which outlive windows too), and keeps every event they send it: nothing
    // reads a queue that initwindow has forgotten, so it would grow for as long
    // as the program runs. Destroyed when forgotten, not at closegraph, so that
    // event_queue stays a valid queue until then.
    std::vector<ALLEGRO_EVENT_QUEUE *> made_queues;
    // The font the first initfont loaded, which every later initfont reuses:
    // one loaded afresh for each window would keep one copy more per window
    // (about 100 kB), since GLOBAL_FONT stays valid after closegraph and
    // nothing frees it. Allegro turns it into a memory bitmap when its window
    // closes and back into a video bitmap of the next window when that opens.
    ALLEGRO_FONT *loaded_font = nullptr;
};
static GraphicsState GRAPHICS;

// At initwindow. If Allegro has been shut down since the last window (by the
// program, through al_uninstall_system), the shut-down destroyed the queues
// and the font itself, and they are only forgotten.
static void forget_earlier_windows() {
    bool still_installed = al_is_system_installed();
    if (still_installed)
        for (ALLEGRO_EVENT_QUEUE *queue : GRAPHICS.made_queues)
            al_destroy_event_queue(queue);
    GRAPHICS.made_queues.clear();
    event_queue = nullptr;
    if (!still_installed)
        GRAPHICS.loaded_font = nullptr;
}

// ---- Window -----------------------------------------------------------------

// A window that cannot be had: say which and why, and stop.
[[noreturn]] static void refuse_window(int x, int y, const char *why) {
    stop(Messages::window_size, x, y, why);
}

// The longest side a window can have once it exists: its back buffer is a
// bitmap, and Allegro says how large a bitmap the display can draw; the X
// protocol carries a side in 16 bits and Xlib cuts anything longer silently.
static int longest_window_side() {
    const int x_protocol_limit = 65535;
    int bitmap_limit = al_get_display_option(DISPLAY, ALLEGRO_MAX_BITMAP_SIZE);
    return bitmap_limit > 0 && bitmap_limit < x_protocol_limit ? bitmap_limit : x_protocol_limit;
}

// Allegro makes a window of any size it is asked for, and the first
// update_display then dies in Xlib; a size the display cannot draw ends here.
static void require_drawable_size(int x, int y) {
    int longest = longest_window_side();
    if (x <= longest && y <= longest)
        return;
    al_destroy_display(DISPLAY);
    DISPLAY = nullptr;
    char why[80];
    snprintf(why, sizeof why, Messages::side_too_long, longest);
    refuse_window(x, y, why);
}

// Each step's place in the order has a reason, given with it; the window
// tests (window_test, x_connection_test) fail when one of them moves.
void initwindow(int x, int y) {
    // A second window would replace the first in DISPLAY and leave it on the screen.
    if (DISPLAY)
        missing_step("initwindow", Messages::step_close_window);
    GLOBAL_X = 0;
    GLOBAL_Y = 0;
    // Before Allegro is installed: whether it still is tells whether the
    // program shut it down since the last window, and the queues and the font
    // with it. Once it is installed again that cannot be told, and they would
    // be destroyed a second time.
    forget_earlier_windows();
    DISPLAY = nullptr;
    if (x < 1 || y < 1)
        refuse_window(x, y, Messages::side_too_short);

    // Allegro connects to the X server as it is installed.
    hold_display_server();
    bool installed = al_install_system(ALLEGRO_VERSION_INT, atexit);
    let_go_of_display_server();
    if (!installed)
        stop(Messages::install_failed);
    al_init_image_addon();
    al_init_primitives_addon();
    // Once Allegro is installed (its configuration is there to be set) and
    // before the display is made: Allegro chooses the window's visual as it
    // makes it, and X11's handlers of a lost connection, a refused request and
    // SIGPIPE are in place before it connects.
    prepare_for_window();

    DISPLAY = al_create_display(x, y);
    if (!DISPLAY)
        refuse_window(x, y, why_no_window().c_str());
    require_drawable_size(x, y);
    // After the display is made, and only once it is kept: X11's window id and
    // drawing connection come from it, and from the GL context that making it
    // left current on this thread. Until then the drawing connection is none,
    // and every SIGPIPE goes where the program had sent it.
    note_new_window();

    setcolor(15);
    setbkcolor(0);
}

void closegraph() {
    require_window("closegraph");
    al_destroy_display(DISPLAY);
    DISPLAY = nullptr; // a second closegraph or a late drawing call is then caught
    finish_closing_window();
}

// Allegro keeps its X connections, drivers and objects from one window to
// the next; a program that wants none of them between windows lets go here.
void shutdown_graphics() {
    if (DISPLAY)
        closegraph();
    if (al_is_system_installed())
        al_uninstall_system();
    forget_earlier_windows();
    GLOBAL_FONT = nullptr; // destroyed with the rest
}

void update_display() {
    require_window("update_display");
    al_flip_display();
}

void cleardevice() {
    require_window("cleardevice");
    al_clear_to_color(to_allegro(BACKGROUND_RGB));
    moveto(0, 0);
}

void moveto(int x, int y) {
    GLOBAL_X = x;
    GLOBAL_Y = y;
}

void pausefor(int time_in_milliseconds) {
    // Allegro sleeps only once installed; a pause before the first window is no mistake.
    if (al_is_system_installed())
        al_rest(time_in_milliseconds / 1000.0);
    else
        sleep_milliseconds(time_in_milliseconds);
}

int rand_number(int lower_range, int upper_range) {
    if (upper_range < lower_range) {
        int lower = upper_range;
        upper_range = lower_range;
        lower_range = lower;
    }
    // Worked in 64 bits: the width of a range wider than half of int's span
    // does not fit in an int, and the result still lies within the bounds.
    long long width = (long long)upper_range - lower_range + 1;
    return (int)(lower_range + rand() % width);
}

// ---- Outline shapes -----------------------------------------------------------

// A round shape with a negative radius has no points, and Allegro would end
// the program on an assertion for it: such a shape draws nothing (its call
// still moves the current position, as every shape call does).
static bool has_points(int radius_x, int radius_y) {
    return radius_x >= 0 && radius_y >= 0;
}

void circle(int x, int y, int radius, int thickness) {
    require_window("circle");
    if (has_points(radius, radius))
        al_draw_circle(x, y, radius, current_colour(), thickness);
    moveto(x, y);
}

void rectangle(int upper_left_x, int upper_left_y, int lower_right_x, int lower_right_y,
               int thickness) {
    require_window("rectangle");
    al_draw_rectangle(upper_left_x, upper_left_y, lower_right_x, lower_right_y, current_colour(),
                      thickness);
    moveto(lower_right_x, lower_right_y);
}

void ellipse(int centre_x, int centre_y, int radius_x, int radius_y, int thickness) {
    require_window("ellipse");
    if (has_points(radius_x, radius_y))
        al_draw_ellipse(centre_x, centre_y, radius_x, radius_y, current_colour(), thickness);
    moveto(centre_x, centre_y);
}

static double degrees_to_radians(double degrees) {
    return degrees * 6.283185307179586 / 360;
}

// An arc longer than a turn covers no pixel that one turn does not. Allegro
// counts its segments from the length, and for a thick arc of millions of
// turns that count overflows and it writes past its vertex buffer: a longer
// arc is drawn as one turn the same way round.
static double at_most_one_turn(double degrees) {
    return degrees > 360 ? 360 : degrees < -360 ? -360 : degrees;
}

void arc(int centre_x, int centre_y, int radius, double angle_start, double angle_end,
         int thickness) {
    require_window("arc");
    // Allegro takes a start angle and a length, so angle_end is the arc's length in degrees.
    if (has_points(radius, radius) && !std::isnan(angle_end))
        al_draw_arc(centre_x, centre_y, radius, degrees_to_radians(angle_start),
                    degrees_to_radians(at_most_one_turn(angle_end)), current_colour(), thickness);
    moveto(centre_x, centre_y);
}

static void draw_line(int xstart, int ystart, int xend, int yend, int thickness) {
    al_draw_line(xstart, ystart, xend, yend, current_colour(), thickness);
    moveto(xend, yend);
}

void line(int xstart, int ystart, int xend, int yend, int thickness) {
    require_window("line");
    draw_line(xstart, ystart, xend, yend, thickness);
}

void lineto(int x, int y, int thickness) {
    require_window("lineto");
    draw_line(GLOBAL_X, GLOBAL_Y, x, y, thickness);
}

// ---- Filled shapes --------------------------------------------------------------

void filled_circle(int x, int y, int radius, unsigned int fillcolour) {
    require_window("filled_circle");
    if (has_points(radius, radius))
        al_draw_filled_circle(x, y, radius, palette_colour(fillcolour));
    moveto(x, y);
}

void filled_rectangle(int upper_left_x, int upper_left_y, int lower_right_x, int lower_right_y,
                      unsigned int fillcolour) {
    require_window("filled_rectangle");
    al_draw_filled_rectangle(upper_left_x, upper_left_y, lower_right_x, lower_right_y,
                             palette_colour(fillcolour));
    moveto(lower_right_x, lower_right_y);
}

void filled_triangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned int color) {
    require_window("filled_triangle");
    al_draw_filled_triangle(x1, y1, x2, y2, x3, y3, palette_colour(color));
    moveto(x3, y3);
}

void filled_ellipse(int centre_x, int centre_y, int radius_x, int radius_y,
                    unsigned int fillcolour) {
    require_window("filled_ellipse");
    if (has_points(radius_x, radius_y))
        al_draw_filled_ellipse(centre_x, centre_y, radius_x, radius_y, palette_colour(fillcolour));
    moveto(centre_x, centre_y);
}

// ---- Text -------------------------------------------------------------------

// Where an installation keeps the font: set by the build, these defaults serve
// a build without it.
#ifndef GRAPHICS_LIB_DATADIR
#define GRAPHICS_LIB_DATADIR "/usr/local/share/graphics_lib"
#endif
#ifndef GRAPHICS_LIB_DATADIR_FROM_BINDIR
#define GRAPHICS_LIB_DATADIR_FROM_BINDIR "../share/graphics_lib"
#endif

// The font from the first place that has it: data/ under the working directory;
// data/ beside the program's file; the data folder of the installation the
// program is part of, found from the program's own place, so that a copy
// unpacked anywhere works; the data folder the library was installed into;
// for a library built inside another project, its own source tree's.
static ALLEGRO_FONT *load_fixed_font() {
    std::vector<std::string> places = {"data/"};
    std::string folder = program_folder();
    if (!folder.empty()) {
        places.push_back(folder + "data/");
        places.push_back(folder + GRAPHICS_LIB_DATADIR_FROM_BINDIR "/");
    }
    places.push_back(GRAPHICS_LIB_DATADIR "/");
#ifdef GRAPHICS_LIB_SOURCE_DATADIR
    places.push_back(GRAPHICS_LIB_SOURCE_DATADIR "/");
#endif
    for (const std::string &place : places)
        if (ALLEGRO_FONT *font = al_load_font((place + "fixed_font.tga").c_str(), 0, 0))
            return font;
    return nullptr;
}

void initfont() {
    require_window("initfont");
    al_init_font_addon();
    if (!GRAPHICS.loaded_font)
        GRAPHICS.loaded_font = load_fixed_font();
    GLOBAL_FONT = GRAPHICS.loaded_font;
    if (!GLOBAL_FONT)
        stop(Messages::no_font);
}

// The length of the well-formed UTF-8 sequence that starts at s, with *valid
// true; or, with *valid false, that of its longest start that could have begun
// one (at least 1 byte), which is replaced as one character. Never reads past
// the terminating NUL, which no sequence may hold.
static size_t utf8_sequence(const unsigned char *s, bool *valid) {
    unsigned char lead = s[0];
    *valid = lead < 0x80;
    // ASCII; or a byte that starts nothing: a continuation byte, the lead of
    // an overlong two-byte form (C0, C1), or one past U+10FFFF (F5-FF).
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The second byte's range rules out overlong forms, surrogates and code
    // points past U+10FFFF; later bytes are any continuation byte.
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (size_t i = 1; i < length; i++, low = 0x80, high = 0xBF)
        if (s[i] < low || s[i] > high)
            return i;
    *valid = true;
    return length;
}

// Allegro trusts text to be UTF-8: it stops drawing at some ill-formed bytes,
// and a sequence for a code point past U+10FFFF makes it draw the same
// character for ever, its buffers growing until memory runs out. So text that
// is not well-formed is drawn from a copy in which each ill-formed part
// becomes U+FFFD, which a font without that glyph shows as Allegro's
// missing-glyph mark. Well-formed text, the usual case, is drawn as it is.
static const char *well_formed(const char *text, std::string &repaired) {
    const unsigned char *s = (const unsigned char *)text;
    size_t at = 0;
    bool valid = true;
    while (s[at]) {
        size_t n = utf8_sequence(s + at, &valid);
        if (!valid)
            break;
        at += n;
    }
    if (valid)
        return text;
    repaired.assign(text, at);
    while (s[at]) {
        size_t n = utf8_sequence(s + at, &valid);
        if (valid)
            repaired.append(text + at, n);
        else
            repaired += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
        at += n;
    }
    return repaired.c_str();
}

// The code point of a sequence utf8_sequence has read; U+FFFD for an
// ill-formed part, as well_formed replaces it.
static int code_point(const unsigned char *s, size_t length, bool valid) {
    if (!valid)
        return 0xFFFD;
    if (length == 1)
        return s[0];
    int point = s[0] & (0x7F >> length);
    for (size_t i = 1; i < length; i++)
        point = point << 6 | (s[i] & 0x3F);
    return point;
}

// One character of a text, as Allegro will draw it.
struct Character {
    const unsigned char *at;
    size_t length;
    bool valid;
    int point;
};

static Character character_at(const unsigned char *s) {
    Character c = {s, 0, true, ALLEGRO_NO_KERNING};
    if (*s) {
        c.length = utf8_sequence(s, &c.valid);
        c.point = code_point(s, c.length, c.valid);
    }
    return c;
}

// Allegro lays out and draws every character of a text, shown or not, and
// holds them all in memory while it does: a text of a million characters
// cost 300 MB, and longer ones crashed in the GL driver. A text this long
// or longer is cut first to the characters that can show.
static const size_t LONG_TEXT = 512;

// The characters of text that reach into the target's clipping rectangle,
// from the first to the last, well-formed as well_formed makes them; *x
// becomes where the first one starts. Each is placed where Allegro would
// place it in the whole text (advance and kerning), and counted in by the box
// its pixels lie in, so that the part draws the same pixels as the whole. The
// walk stops at the first character beyond the rectangle's right edge.
static std::string visible_part(const ALLEGRO_FONT *font, const char *text, int *x) {
    int clip_x, clip_y, clip_w, clip_h;
    al_get_clipping_rectangle(&clip_x, &clip_y, &clip_w, &clip_h);
    std::string part;
    long long pen = *x;
    for (Character c = character_at((const unsigned char *)text); c.length > 0;) {
        Character next = character_at(c.at + c.length);
        int box_x = 0, box_y, box_w = 0, box_h;
        al_get_glyph_dimensions(font, c.point, &box_x, &box_y, &box_w, &box_h);
        if (pen + box_x >= clip_x + clip_w)
            break;
        bool started = !part.empty();
        if (!started && pen + box_x + box_w > clip_x) {
            *x = (int)pen;
            started = true;
        }
        if (started && c.valid)
            part.append((const char *)c.at, c.length);
        else if (started)
            part += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
        pen += al_get_glyph_advance(font, c.point, next.point);
        c = next;
    }
    return part;
}

// Where x and y are the target's own pixels: no transformation of the
// program's own moves or scales what is drawn.
static bool drawn_untransformed() {
    ALLEGRO_TRANSFORM identity;
    al_identity_transform(&identity);
    const ALLEGRO_TRANSFORM *current = al_get_current_transform();
    return current && memcmp(current->m, identity.m, sizeof identity.m) == 0;
}

void outtextxy(int x, int y, const char *text) {
    require_window("outtextxy");
    if (!text)
        stop(Messages::null_text);
    if (!GLOBAL_FONT)
        missing_step("outtextxy", Messages::step_load_font);
    std::string repaired;
    const char *drawn;
    if (strnlen(text, LONG_TEXT) == LONG_TEXT && drawn_untransformed()) {
        repaired = visible_part(GLOBAL_FONT, text, &x);
        drawn = repaired.c_str();
    } else {
        drawn = well_formed(text, repaired);
    }
    // al_draw_text, not al_draw_textf: a '%' in the text is drawn as it stands.
    al_draw_text(GLOBAL_FONT, current_colour(), x, y, ALLEGRO_ALIGN_LEFT, drawn);
}

// ---- Input drivers ----------------------------------------------------------

void initmouse() {
    require_window("initmouse");
    if (!al_install_mouse())
        stop(Messages::mouse_failed);
}

void closemouse() {
    al_uninstall_mouse();
}

void initkeyboard() {
    require_window("initkeyboard");
    if (!al_install_keyboard())
        stop(Messages::keyboard_failed);
}

void closekeyboard() {
    al_uninstall_keyboard();
}

void hide_mouse_cursor() {
    require_window("hide_mouse_cursor");
    al_hide_mouse_cursor(DISPLAY);
}

// ---- The event queue --------------------------------------------------------

void create_event_queue() {
    // Without a window Allegro is not installed, and the next initwindow would forget the queue.
    require_window("create_event_queue");
    event_queue = al_create_event_queue();
    if (event_queue)
        GRAPHICS.made_queues.push_back(event_queue);
}

// Registering into no queue is a step the caller skipped: say which, and stop.
static void require_event_queue() {
    if (!event_queue)
        stop(Messages::no_event_queue);
}

void reg_display_events() {
    require_event_queue();
    require_window("reg_display_events");
    al_register_event_source(event_queue, al_get_display_event_source(DISPLAY));
}

void reg_mouse_events() {
    require_event_queue();
    require_window("reg_mouse_events");
    if (!al_is_mouse_installed())
        missing_step("reg_mouse_events", Messages::step_install_mouse);
    al_register_event_source(event_queue, al_get_mouse_event_source());
}

void reg_keyboard_events() {
    require_event_queue();
    require_window("reg_keyboard_events");
    if (!al_is_keyboard_installed())
        missing_step("reg_keyboard_events", Messages::step_install_keyboard);
    al_register_event_source(event_queue, al_get_keyboard_event_source());
}

// The event calls name themselves; the registrations keep their own message.
static void require_event_queue_for(const char *call) {
    if (!event_queue)
        missing_step(call, Messages::step_create_event_queue);
}

// After closegraph the queue is still there, but nothing comes into it any
// more: a wait would last for ever.
int check_if_event() {
    require_event_queue_for("check_if_event");
    require_window("check_if_event");
    return !al_is_event_queue_empty(event_queue);
}

void wait_for_event() {
    require_event_queue_for("wait_for_event");
    require_window("wait_for_event");
    al_wait_for_event(event_queue, &event);
}

void get_mouse_coordinates() {
    if (!event_mouse_position_changed())
        return;
    XMOUSE = event.mouse.x;
    YMOUSE = event.mouse.y;
    ZMOUSE = event.mouse.z;
}

// ---- Questions about the last event -----------------------------------------

int event_close_display() {
    return event.type == ALLEGRO_EVENT_DISPLAY_CLOSE;
}

int event_mouse_position_changed() {
    return event.type == ALLEGRO_EVENT_MOUSE_AXES;
}

int event_mouse_button_down() {
    return event.type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
}

int event_mouse_left_button_down() {
    return event.mouse.button == 1;
}

int event_mouse_right_button_down() {
    return event.mouse.button == 2;
}

int event_mouse_scroll_button_down() {
    return event.mouse.button == 3;
}

int event_key_down() {
    return event.type == ALLEGRO_EVENT_KEY_DOWN;
}

int event_key_up() {
    return event.type == ALLEGRO_EVENT_KEY_UP;
}

int event_key_up_arrow() {
    return event.keyboard.keycode == ALLEGRO_KEY_UP;
}

int event_key_down_arrow() {
    return event.keyboard.keycode == ALLEGRO_KEY_DOWN;
}

int event_key_left_arrow() {
    return event.keyboard.keycode == ALLEGRO_KEY_LEFT;
}

int event_key_right_arrow() {
    return event.keyboard.keycode == ALLEGRO_KEY_RIGHT;
}

// Allegro numbers the letter keys 1 ('A') to 26 ('Z'); either case names the key.
static int letter_keycode(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a' + ALLEGRO_KEY_A;
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A' + ALLEGRO_KEY_A;
    return 0;
}

int event_key(char letter) {
    int keycode = letter_keycode(letter);
    return keycode != 0 && event.keyboard.keycode == keycode;
}

// ---- Bitmaps ----------------------------------------------------------------

ALLEGRO_BITMAP *init_bitmap() {
    return nullptr;
}

ALLEGRO_BITMAP *load_bitmap(const char *name) {
    require_window("load_bitmap"); // initwindow starts the image reader
    if (!name)
        stop(Messages::null_file_name);
    return load_image(name);
}

void make_image_background_transparent(ALLEGRO_BITMAP *image, int red, int green, int blue) {
    require_bitmap("make_image_background_transparent", image);
    al_convert_mask_to_alpha(image, al_map_rgb(red & 0xFF, green & 0xFF, blue & 0xFF));
}

void draw_bitmap(ALLEGRO_BITMAP *image, int x, int y) {
    require_window("draw_bitmap");
    require_bitmap("draw_bitmap", image);
    // Integer halving: an odd size puts the extra pixel right of and below the centre.
    int imageWidth = al_get_bitmap_width(image);
    int imageHeight = al_get_bitmap_height(image);
    al_draw_bitmap(image, x - imageWidth / 2, y - imageHeight / 2, 0);
}

void destroy_bitmap(ALLEGRO_BITMAP *image) {
    al_destroy_bitmap(image);
}
