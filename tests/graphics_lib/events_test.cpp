// Events from real input: keys, pointer movements, buttons and close requests
// sent through the X server (XTest) to the library's window under Xvfb.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"
#include "x_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// How long input may take to arrive: far more than it does on a loaded
// machine, and only ever waited in full when it never comes.
static const double ARRIVAL_SECONDS = 10;

// Takes the next event with the library's calls. Gives up after a while, so
// that input which never arrives fails the test rather than hanging it.
static bool take_event() {
    double give_up = al_get_time() + ARRIVAL_SECONDS;
    while (!check_if_event()) {
        if (al_get_time() > give_up)
            return false;
        al_rest(0.001);
    }
    wait_for_event();
    return true;
}

// Takes events until one of the given type.
static bool take_event_of_type(ALLEGRO_EVENT_TYPE type) {
    while (take_event())
        if (event.type == type)
            return true;
    return false;
}

// Takes events until the pointer's own movement to (x, y) of the window.
static bool take_movement_to(int x, int y) {
    while (take_event_of_type(ALLEGRO_EVENT_MOUSE_AXES))
        if (event.mouse.x == x && event.mouse.y == y)
            return true;
    return false;
}

// Brings the pointer into the window at (x, y) from outside it, so that it
// moves even if an earlier test left it there, and takes events up to that
// movement: whatever came before it is gone.
static bool pointer_into(int x, int y) {
    return pointer_to(al_get_display_width(DISPLAY) + 20, al_get_display_height(DISPLAY) + 20) &&
           pointer_to(x, y) && take_movement_to(x, y);
}

// Every predicate about the type of the last event, in one row.
static std::vector<int> type_answers() {
    return {event_close_display(), event_mouse_position_changed(), event_mouse_button_down(),
            event_key_down(), event_key_up()};
}
static const std::vector<int> KEY_PRESS{0, 0, 0, 1, 0}, KEY_RELEASE{0, 0, 0, 0, 1},
    NO_TYPE{0, 0, 0, 0, 0}, BUTTON_PRESS{0, 0, 1, 0, 0}, MOVEMENT{0, 1, 0, 0, 0},
    CLOSE{1, 0, 0, 0, 0};

static std::vector<int> arrow_answers() {
    return {event_key_up_arrow(), event_key_down_arrow(), event_key_left_arrow(),
            event_key_right_arrow()};
}

static std::vector<int> button_answers() {
    return {event_mouse_left_button_down(), event_mouse_right_button_down(),
            event_mouse_scroll_button_down()};
}

static std::string row(const std::vector<int> &answers) {
    std::string text;
    for (int a : answers)
        text += std::to_string(a);
    return text;
}

TEST(EventsBeforeAny, EveryPredicateIsNoAndTheMouseGlobalsStay) {
    // In a process of its own: earlier tests in this one have taken events.
    ChildResult child = run_in_child([] {
        XMOUSE = 5, YMOUSE = 6, ZMOUSE = 7;
        get_mouse_coordinates();
        printf("types %s, arrows %s, buttons %s, key a %d, mouse %d %d %d",
               row(type_answers()).c_str(), row(arrow_answers()).c_str(),
               row(button_answers()).c_str(), event_key('a'), XMOUSE, YMOUSE, ZMOUSE);
    });
    EXPECT_EQ(child.out, "types 00000, arrows 0000, buttons 000, key a 0, mouse 5 6 7");
    EXPECT_TRUE(child.exited && child.status == 0) << child.status << child.err;
}

class Events : public ::testing::Test {
  protected:
    void SetUp() override {
        initwindow(200, 150);
        cleardevice();
        update_display();
        initkeyboard();
        initmouse();
        create_event_queue();
        ASSERT_NE(event_queue, nullptr);
    }
    void TearDown() override {
        closemouse();
        closekeyboard();
        closegraph();
    }
    // Keys reach the window only while the pointer is over it.
    void keyboard_only() {
        reg_keyboard_events();
        ASSERT_TRUE(pointer_to(100, 75));
    }
};

TEST_F(Events, AnArrowKeyGivesPressCharacterAndReleaseEachNamingTheArrow) {
    keyboard_only();
    struct Case {
        unsigned long keysym;
        std::vector<int> arrows;
    } cases[] = {{XK_Up, {1, 0, 0, 0}},
                 {XK_Down, {0, 1, 0, 0}},
                 {XK_Left, {0, 0, 1, 0}},
                 {XK_Right, {0, 0, 0, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "keysym " << c.keysym);
        ASSERT_TRUE(tap_key(c.keysym));
        const std::vector<int> expected_types[] = {KEY_PRESS, NO_TYPE, KEY_RELEASE};
        const int allegro_types[] = {ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_EVENT_KEY_CHAR,
                                     ALLEGRO_EVENT_KEY_UP};
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(take_event()) << "event " << i;
            EXPECT_EQ((int)event.type, allegro_types[i]);
            EXPECT_EQ(type_answers(), expected_types[i]) << "event " << i;
            EXPECT_EQ(arrow_answers(), c.arrows) << "event " << i;
        }
    }
}

TEST_F(Events, EventKeyNamesALetterInEitherCaseAndNothingElse) {
    keyboard_only();
    struct Case {
        unsigned long keysym;
        const char *yes, *no;
    } cases[] = {
        {XK_q, "qQ", "wW1 "},
        {XK_a, "aA", "bB@`"},
        {XK_z, "zZ", "yY[{"},
        // Allegro numbers the 0 key 27, one past Z: '[' and '{' must not reach it.
        {XK_0, "", "0[{@`)"},
        {XK_1, "", "1!aA"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(tap_key(c.keysym));
        ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_KEY_DOWN)) << "keysym " << c.keysym;
        for (const char *l = c.yes; *l; l++)
            EXPECT_EQ(event_key(*l), 1) << "'" << *l << "' for keysym " << c.keysym;
        for (const char *l = c.no; *l; l++)
            EXPECT_EQ(event_key(*l), 0) << "'" << *l << "' for keysym " << c.keysym;
        ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_KEY_UP)) << "keysym " << c.keysym;
    }
}

TEST_F(Events, CheckIfEventSaysYesUntilTheLastWaitingEventIsTaken) {
    keyboard_only();
    EXPECT_EQ(check_if_event(), 0);
    int last_type = event.type;
    ASSERT_TRUE(tap_key(XK_a));
    double give_up = al_get_time() + ARRIVAL_SECONDS;
    while (!check_if_event() && al_get_time() < give_up)
        al_rest(0.001);
    EXPECT_EQ(check_if_event(), 1);
    EXPECT_EQ(check_if_event(), 1) << "asking takes nothing out";
    EXPECT_EQ((int)event.type, last_type) << "asking leaves the last event alone";
    int taken = 0;
    while (take_event()) {
        taken++;
        if (event.type == ALLEGRO_EVENT_KEY_UP)
            break;
    }
    EXPECT_EQ(taken, 3) << "press, character, release";
    EXPECT_EQ(check_if_event(), 0) << "after the last one";
}

TEST_F(Events, AMovementSetsTheMouseGlobalsAndAButtonEventLeavesThem) {
    reg_mouse_events();
    ASSERT_TRUE(pointer_into(10, 10));
    ASSERT_TRUE(pointer_to(120, 45));
    ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_MOUSE_AXES));
    EXPECT_EQ(type_answers(), MOVEMENT);
    get_mouse_coordinates();
    EXPECT_EQ(XMOUSE, 120);
    EXPECT_EQ(YMOUSE, 45);

    ASSERT_TRUE(pointer_to(30, 100));
    ASSERT_TRUE(press_button(1));
    ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN));
    EXPECT_EQ(event.mouse.x, 30) << "the press happened elsewhere";
    get_mouse_coordinates();
    EXPECT_EQ(XMOUSE, 120);
    EXPECT_EQ(YMOUSE, 45);
    release_button(1);
}

TEST_F(Events, TheWheelIsPartOfTheMousePosition) {
    reg_mouse_events();
    ASSERT_TRUE(pointer_into(50, 50));
    ASSERT_TRUE(press_button(4)); // X reports a wheel step as button 4
    ASSERT_TRUE(release_button(4));
    ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_MOUSE_AXES));
    get_mouse_coordinates();
    EXPECT_EQ(ZMOUSE, 1);
    EXPECT_EQ(XMOUSE, 50);
}

// X numbers the buttons left 1, middle 2, right 3; Allegro left 1, right 2, middle 3.
TEST_F(Events, EachButtonIsNamedOnItsPressAndItsRelease) {
    reg_mouse_events();
    ASSERT_TRUE(pointer_into(60, 60));
    struct Case {
        int x_button;
        std::vector<int> named;
    } cases[] = {{1, {1, 0, 0}}, {3, {0, 1, 0}}, {2, {0, 0, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "X button " << c.x_button);
        ASSERT_TRUE(press_button(c.x_button));
        ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN));
        EXPECT_EQ(type_answers(), BUTTON_PRESS);
        EXPECT_EQ(button_answers(), c.named);
        ASSERT_TRUE(release_button(c.x_button));
        ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_MOUSE_BUTTON_UP));
        EXPECT_EQ(type_answers(), NO_TYPE) << "a release is not a press";
        EXPECT_EQ(button_answers(), c.named) << "the button field still names it";
    }
}

TEST_F(Events, TheCloseBoxIsAnEventAndTheWindowStaysOpen) {
    reg_display_events();
    ASSERT_TRUE(request_close());
    ASSERT_TRUE(take_event_of_type(ALLEGRO_EVENT_DISPLAY_CLOSE));
    EXPECT_EQ(type_answers(), CLOSE);

    setbkcolor(4);
    cleardevice();
    update_display();
    EXPECT_EQ(read_screen().count(Rgb{255, 0, 0}), 200 * 150) << "the window still shows";
}

// A registration with no queue to register into is a skipped step: it says so
// and ends the program with status 1.
TEST(EventRegistration, WithoutAQueueExitsWithOneAndTheMessage) {
    const std::function<void()> registrations[] = {reg_display_events, reg_mouse_events,
                                                   reg_keyboard_events};
    const std::function<void()> situations[] = {
        [] { initwindow(100, 100); },
        [] { // the queue of an earlier window is forgotten by the next initwindow
            initwindow(100, 100);
            create_event_queue();
            closegraph();
            initwindow(100, 100);
        },
    };
    for (int s = 0; s < 2; s++)
        for (int r = 0; r < 3; r++) {
            ChildResult child = run_in_child([&] {
                situations[s]();
                initmouse();
                initkeyboard();
                registrations[r]();
                printf("registered\n");
            });
            EXPECT_TRUE(child.exited) << "situation " << s << ", registration " << r;
            EXPECT_EQ(child.status, 1) << "situation " << s << ", registration " << r;
            EXPECT_EQ(child.out,
                      "\nYou need to create an event queue with function: create_event_queue\n")
                << "situation " << s << ", registration " << r;
        }
}
