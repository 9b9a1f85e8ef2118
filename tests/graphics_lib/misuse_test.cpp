// Calls made out of order, or with the none that a failed load returns: each
// ends its program with a message naming the call and the step it needs, and
// status 1, never by a signal or an assertion inside Allegro.
#include "child.h"
#include "graphics_lib.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

struct Call {
    const char *name;
    std::function<void()> make;
};

ALLEGRO_BITMAP *picture; // a real bitmap, made while a window was open

// Every call that needs the open window.
const Call kWindowCalls[] = {
    {"closegraph", closegraph},
    {"update_display", update_display},
    {"cleardevice", cleardevice},
    {"circle", [] { circle(50, 50, 10, 1); }},
    {"rectangle", [] { rectangle(1, 2, 30, 40, 1); }},
    {"ellipse", [] { ellipse(50, 50, 20, 10, 1); }},
    {"arc", [] { arc(50, 50, 20, 0, 90, 1); }},
    {"line", [] { line(1, 2, 30, 40, 1); }},
    {"lineto", [] { lineto(30, 40, 1); }},
    {"filled_circle", [] { filled_circle(50, 50, 10, 4); }},
    {"filled_rectangle", [] { filled_rectangle(1, 2, 30, 40, 4); }},
    {"filled_triangle", [] { filled_triangle(0, 0, 10, 0, 5, 8, 4); }},
    {"filled_ellipse", [] { filled_ellipse(50, 50, 20, 10, 4); }},
    {"initfont", initfont},
    {"outtextxy", [] { outtextxy(10, 10, "text"); }},
    {"initmouse", initmouse},
    {"initkeyboard", initkeyboard},
    {"hide_mouse_cursor", hide_mouse_cursor},
    {"create_event_queue", create_event_queue},
    {"load_bitmap", [] { load_bitmap("any.png"); }},
    {"draw_bitmap", [] { draw_bitmap(picture, 50, 50); }},
};

// With a queue to register into, the registrations too need the open window,
// and so do the event calls: no closed window sends the queue anything, so a
// wait would last for ever.
const Call kQueueCalls[] = {
    {"reg_display_events", reg_display_events},   {"reg_mouse_events", reg_mouse_events},
    {"reg_keyboard_events", reg_keyboard_events}, {"check_if_event", [] { check_if_event(); }},
    {"wait_for_event", wait_for_event},
};

// A window that had everything prepared, then was closed.
void open_prepare_and_close() {
    initwindow(100, 100);
    initmouse();
    initkeyboard();
    create_event_queue();
    picture = al_create_bitmap(4, 4);
    closegraph();
}

// Runs setup and then the call in a child, which must end with status 1 and
// exactly the message, before the call could return.
void expect_stopped(const std::function<void()> &setup, const Call &call,
                    const std::string &message) {
    ChildResult child = run_in_child([&] {
        setup();
        call.make();
        printf("%s returned\n", call.name);
    });
    EXPECT_TRUE(child.exited) << call.name << " ended by signal " << child.status << "\n"
                              << child.err;
    EXPECT_EQ(child.status, 1) << call.name;
    EXPECT_EQ(child.out, message) << call.name;
}

std::string needs_window(const char *call) {
    return std::string("\nIn ") + call + ": You need to open a window with function: initwindow\n";
}

TEST(CallsOutOfOrder, BeforeAnyWindowEachNamesInitwindow) {
    for (const Call &call : kWindowCalls)
        expect_stopped([] {}, call, needs_window(call.name));
}

// closegraph here is closegraph twice.
TEST(CallsOutOfOrder, AfterClosegraphEachNamesInitwindow) {
    for (const Call &call : kWindowCalls)
        expect_stopped(open_prepare_and_close, call, needs_window(call.name));
    for (const Call &call : kQueueCalls)
        expect_stopped(open_prepare_and_close, call, needs_window(call.name));
}

TEST(CallsOutOfOrder, EachOtherMissingStepIsNamed) {
    struct Case {
        std::function<void()> setup;
        Call call;
        const char *message;
    };
    auto window = [] { initwindow(100, 100); };
    auto window_and_queue = [] {
        initwindow(100, 100);
        create_event_queue();
    };
    const Case cases[] = {
        {window,
         {"initwindow", [] { initwindow(200, 100); }},
         "\nIn initwindow: You need to close the open window with function: closegraph\n"},
        {window,
         {"outtextxy", [] { outtextxy(10, 10, "text"); }},
         "\nIn outtextxy: You need to load the font with function: initfont\n"},
        {window,
         {"check_if_event", [] { check_if_event(); }},
         "\nIn check_if_event: You need to create an event queue with function: "
         "create_event_queue\n"},
        {window,
         {"wait_for_event", wait_for_event},
         "\nIn wait_for_event: You need to create an event queue with function: "
         "create_event_queue\n"},
        {window_and_queue,
         {"reg_mouse_events", reg_mouse_events},
         "\nIn reg_mouse_events: You need to install the mouse with function: initmouse\n"},
        {window_and_queue,
         {"reg_keyboard_events", reg_keyboard_events},
         "\nIn reg_keyboard_events: You need to install the keyboard with function: "
         "initkeyboard\n"},
        {[] {
             initwindow(100, 100);
             create_event_queue();
             initmouse();
             closemouse();
         },
         {"reg_mouse_events after closemouse", reg_mouse_events},
         "\nIn reg_mouse_events: You need to install the mouse with function: initmouse\n"},
        {window,
         {"draw_bitmap", [] { draw_bitmap(load_bitmap("/nonexistent/picture.png"), 50, 50); }},
         "\nIn draw_bitmap: You need to load the bitmap from a readable file with function: "
         "load_bitmap\n"},
        {window,
         {"make_image_background_transparent",
          [] { make_image_background_transparent(init_bitmap(), 255, 0, 255); }},
         "\nIn make_image_background_transparent: You need to load the bitmap from a readable "
         "file with function: load_bitmap\n"},
    };
    for (const Case &c : cases)
        expect_stopped(c.setup, c.call, c.message);
}

// A null pointer where a text or a file name belongs, as argv[1] is when the
// program was given no argument; the text with the font loaded, as it would be.
TEST(CallsWithNull, ATextOrFileNameThatIsNullIsNamed) {
    const struct {
        Call call;
        const char *message;
    } cases[] = {
        {{"outtextxy", [] { outtextxy(10, 10, nullptr); }},
         "\nIn outtextxy: The text cannot be drawn: it is a null pointer\n"},
        {{"load_bitmap", [] { load_bitmap(nullptr); }},
         "\nIn load_bitmap: The bitmap cannot be loaded: its file name is a null pointer\n"},
    };
    for (const auto &c : cases)
        expect_stopped(
            [] {
                if (chdir(SOURCE_ROOT) != 0) // the font's data/ folder
                    exit(99);
                initwindow(100, 100);
                initfont();
            },
            c.call, c.message);
}

// A program of both libraries, as the game is: each says its own message,
// though both keep their texts in a table of the same name. Linked with
// tonex_lib ahead of graphics_lib, as this program is.
TEST(CallsWithNull, InAProgramOfBothLibrariesEachSaysItsOwnMessage) {
    ChildResult child = run_in_child([] {
        SIGNAL sig = {};
        wavread(nullptr, &sig);
        initwindow(100, 100);
        load_bitmap(nullptr);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out,
              "\nIn wavread: The file cannot be read: its name is a null pointer\n"
              "\nIn load_bitmap: The bitmap cannot be loaded: its file name is a null pointer\n");
}

// Not mistakes: these work in any order.
TEST(CallsInAnyOrder, PausingBeforeAnyWindowAndFreeingNoneAreFine) {
    ChildResult child = run_in_child([] {
        auto start = std::chrono::steady_clock::now();
        pausefor(50);
        auto slept = std::chrono::steady_clock::now() - start;
        destroy_bitmap(init_bitmap());
        printf("slept %s\n", slept >= std::chrono::milliseconds(50) ? "enough" : "too little");
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "slept enough\n");
}

} // namespace
