// graphics_lib and its X server: a lost connection ends the program once and
// cleanly, and windows opened and closed again leave nothing behind. Each
// case has an X server of its own.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"
#include "private_display.h"
#include "proc_status.h"
#include "x_input.h"

#include <gtest/gtest.h>

#include <GL/glx.h> // after gtest, whose names X's macros would spoil
#include <allegro5/allegro_x.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

void say(const char *text) {
    ssize_t written = write(STDOUT_FILENO, text, strlen(text));
    (void)written;
}

// Shared-memory segments mapped into this process: the images through which
// Mesa's software renderer hands frames to the X server.
int shared_images() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line))
        count += line.find("/SYSV") != std::string::npos;
    return count;
}

void window_cycle() {
    initwindow(640, 480);
    cleardevice();
    circle(320, 240, 100, 2);
    update_display();
    closegraph();
}

// Takes events until the pointer's movement to (x, y) of the window.
bool take_movement_to(int x, int y) {
    double give_up = al_get_time() + 10;
    while (al_get_time() < give_up) {
        if (!check_if_event()) {
            al_rest(0.001);
            continue;
        }
        wait_for_event();
        if (event.type == ALLEGRO_EVENT_MOUSE_AXES && event.mouse.x == x && event.mouse.y == y)
            return true;
    }
    return false;
}

// A window with text and input, its calls in the header's order, the pointer
// moved across it and every movement taken from its queue. A program that
// opens many windows may keep the drivers installed between them.
void text_and_input_cycle(bool close_input) {
    initwindow(640, 480);
    initfont();
    initmouse();
    initkeyboard();
    create_event_queue();
    reg_display_events();
    reg_mouse_events();
    reg_keyboard_events();
    cleardevice();
    outtextxy(10, 10, "Score 100");
    update_display();
    for (int x = 100; x < 125; x++)
        if (!pointer_to(x, 100) || !take_movement_to(x, 100)) {
            say("a movement never came\n");
            exit(3);
        }
    if (close_input) {
        closemouse();
        closekeyboard();
    }
    closegraph();
}

// A program that draws on an X server of its own until a thread of its own
// kills that server, once frames are being drawn.
void draw_until_the_server_goes() {
    PrivateDisplay display = start_private_display();
    if (display.pid <= 0) {
        say("no X server\n");
        exit(2);
    }
    int drawing[2];
    if (pipe(drawing) != 0)
        abort();
    std::thread([&] {
        char byte;
        if (read(drawing[0], &byte, 1) == 1)
            kill_private_display(display);
    }).detach();
    setenv("DISPLAY", display.name.c_str(), 1);
    at_quick_exit([] { say("at_quick_exit handler\n"); });
    atexit([] { say("atexit handler\n"); });
    initwindow(640, 480);
    for (int frame = 0;; frame++) {
        cleardevice();
        circle(320, 240, frame % 200, 2);
        update_display();
        if (frame == 10 && write(drawing[1], "d", 1) != 1)
            abort();
    }
}

} // namespace

TEST(LostConnection, EndsTheProgramOnceWithStatusOneThroughQuickExit) {
    // The program's thread and Allegro's event thread may both meet the
    // break: the process still ends once, and only at_quick_exit handlers run.
    // All runs end before any is checked (see run_in_child).
    const int runs = 5;
    ChildResult result[runs];
    for (int run = 0; run < runs; run++)
        result[run] = run_in_child(draw_until_the_server_goes);
    for (int run = 0; run < runs; run++) {
        ASSERT_TRUE(result[run].exited)
            << "run " << run << ": ended by signal " << result[run].status;
        EXPECT_EQ(result[run].status, 1) << "run " << run;
        EXPECT_EQ(result[run].out,
                  "\nThe connection to the X server was lost\nat_quick_exit handler\n")
            << "run " << run;
    }
}

// A write to the lost server raises SIGPIPE before Xlib learns of the loss;
// that one must not end the program by the signal, whichever thread meets
// the loss first. To see it every time, the drawing connection alone is made
// to look lost: it is shut down both ways, as a server that has gone leaves
// it. A broken pipe of the program's own still ends it by the signal, as
// without a window.
TEST(LostConnection, ASigpipeFromTheLostServerIsNotTheEnd) {
    const struct {
        const char *what;
        bool drawing_connection; // else a pipe of the program's own
        bool exited;
        int status; // exit status, or signal
    } cases[] = {
        {"a write to the lost X server", true, true, 0},
        {"a write to a pipe nobody reads", false, false, SIGPIPE},
    };
    ChildResult result[2];
    for (int i = 0; i < 2; i++)
        result[i] = run_in_child([&] {
            PrivateDisplay display = start_private_display(); // ends with this process
            setenv("DISPLAY", display.name.c_str(), 1);
            initwindow(200, 200);
            int ends[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
                abort();
            close(ends[1]); // the peer has gone
            int fd = ends[0];
            if (cases[i].drawing_connection) {
                fd = ConnectionNumber(glXGetCurrentDisplay());
                shutdown(fd, SHUT_RDWR);
            }
            if (write(fd, "x", 1) < 0)
                say("the write failed\n");
            _exit(0); // not through Allegro's shut-down, on a connection no more
        });
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(result[i].exited, cases[i].exited) << cases[i].what;
        EXPECT_EQ(result[i].status, cases[i].status) << cases[i].what;
    }
    EXPECT_EQ(result[0].out, "the write failed\n");
}

// Another program destroys the window: the next requests on it fail, on the
// program's thread and on Allegro's, and Allegro's shut-down at exit would
// fail once more. The program ends once, with one line that says what
// happened and status 1, where Xlib alone printed two error reports.
TEST(LostConnection, AWindowDestroyedByAnotherProgramEndsTheProgramWithOneLine) {
    ChildResult child = run_in_child([] {
        PrivateDisplay display = start_private_display(); // ends with this process
        setenv("DISPLAY", display.name.c_str(), 1);
        initwindow(200, 200);
        Display *other = XOpenDisplay(display.name.c_str());
        XDestroyWindow(other, al_get_x_window_id(DISPLAY));
        XSync(other, False);
        for (int frame = 0; frame < 100; frame++) {
            cleardevice();
            circle(100, 100, 50, 2);
            update_display();
        }
        say("the window was drawn on\n");
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.status;
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "\nThe window was destroyed by another program\n");
    EXPECT_EQ(child.err, "");
}

// Once Allegro has let go of the X server, the number of its connection may
// be another file's: a pipe's, say. A broken pipe there is the program's own,
// and ends it by the signal as it would without the library, whether the
// library let go (shutdown_graphics) or the program called Allegro itself.
TEST(LostConnection, AfterAllegroLetsGoABrokenPipeOnTheSameNumberEndsTheProgram) {
    const struct {
        const char *what;
        void (*let_go)();
    } cases[] = {
        {"shutdown_graphics", shutdown_graphics},
        {"closegraph and al_uninstall_system",
         [] {
             closegraph();
             al_uninstall_system();
         }},
    };
    ChildResult result[2];
    for (int i = 0; i < 2; i++)
        result[i] = run_in_child([&] {
            PrivateDisplay display = start_private_display(); // ends with this process
            setenv("DISPLAY", display.name.c_str(), 1);
            initwindow(200, 200);
            int number = ConnectionNumber(glXGetCurrentDisplay());
            cases[i].let_go();
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], number) != number)
                abort();
            close(ends[0]); // nobody reads
            for (int n = 0; n < 4; n++)
                if (write(number, "x", 1) < 0)
                    say("the write failed\n");
        });
    for (int i = 0; i < 2; i++) {
        EXPECT_FALSE(result[i].exited) << cases[i].what << ": " << result[i].out;
        EXPECT_EQ(result[i].status, SIGPIPE) << cases[i].what;
    }
}

// A closed window leaves nothing that grows: not a font of its own (about
// 100 kB), nor a queue that the mouse and keyboard would go on filling with
// every later window's input, nor, from the very first window on, an image
// shared with the X server (initwindow chooses the visual that frees it
// before it makes the window).
TEST(WindowCycles, ClosedWindowsLeaveNoMemoryBehind) {
    const struct {
        const char *what;
        void (*cycle)();
    } cases[] = {
        {"a window", window_cycle},
        {"text and input, the drivers closed", [] { text_and_input_cycle(true); }},
        {"text and input, the drivers kept", [] { text_and_input_cycle(false); }},
    };
    const int cycles = 40;
    const int count = sizeof cases / sizeof cases[0];
    PrivateDisplay display = start_private_display();
    ASSERT_GT(display.pid, 0) << "no X server";
    // All cases run before any is checked (see run_in_child).
    ChildResult result[count];
    for (int i = 0; i < count; i++)
        result[i] = run_in_child([&] {
            setenv("DISPLAY", display.name.c_str(), 1);
            if (chdir(SOURCE_ROOT) != 0) // the font's data/ folder
                exit(99);
            int images_before_any = shared_images();
            for (int n = 0; n < 10; n++) // drivers loaded, caches filled
                cases[i].cycle();
            long in_use = memory_in_use_kb();
            int images = shared_images();
            for (int n = 0; n < cycles; n++)
                cases[i].cycle();
            printf("%ld %d %d", memory_in_use_kb() - in_use, shared_images() - images,
                   images - images_before_any);
        });
    kill_private_display(display);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].what);
        long grew_kb = -1;
        int images = -1, images_first = -1;
        ASSERT_EQ(sscanf(result[i].out.c_str(), "%ld %d %d", &grew_kb, &images, &images_first), 3)
            << result[i].out;
        EXPECT_EQ(images, 0) << "shared-memory images kept by closed windows";
        EXPECT_EQ(images_first, 0) << "kept by the first windows, the very first among them";
        EXPECT_LT(grew_kb, cycles * 25)
            << "memory in use grew by " << grew_kb << " kB in " << cycles << " windows";
    }
}

// An X server left by its last client resets itself, unless told otherwise
// (Xvfb as xvfb-run starts it, a session of xinit without a window manager),
// and drops the connections that come while it does. A program that is its
// one client leaves it at every shutdown_graphics; the next initwindow came in
// the reset now and then, and Allegro, finding no server, made no window.
// Each window opens now and is shown. (Each cycle waits for a reset: about
// half a second on a busy machine.)
TEST(WindowCycles, AfterShutdownGraphicsEveryWindowOpensOnAServerThatResetsWhenLeft) {
    const int cycles = 100, time_limit_seconds = 150;
    PrivateDisplay display = start_private_display("800x600x24", RESET_WHEN_LEFT);
    ASSERT_GT(display.pid, 0) << "no X server";
    ChildResult child = run_in_child(
        [&] {
            setenv("DISPLAY", display.name.c_str(), 1);
            static int cycle = 0;
            atexit([] {
                if (cycle < cycles)
                    printf("ended in cycle %d\n", cycle);
            });
            int shown = 0;
            for (; cycle < cycles; cycle++) {
                initwindow(160, 80);
                cleardevice();
                filled_rectangle(10, 10, 30, 30, 4);
                update_display();
                shown += read_screen().at(20, 20) == Rgb{255, 0, 0};
                shutdown_graphics();
            }
            printf("%d windows shown\n", shown);
        },
        time_limit_seconds);
    kill_private_display(display);
    EXPECT_TRUE(child.exited && child.status == 0) << "ended with " << child.status;
    EXPECT_EQ(child.out, std::to_string(cycles) + " windows shown\n");
    EXPECT_EQ(child.err, "");
}
