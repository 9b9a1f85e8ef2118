// x_input.h for a Windows program under Wine: keys and buttons go through the
// X server with XTest (x_send.sh, a Linux process Wine starts), so that Wine
// takes them as it takes a real keyboard and mouse; positions are the
// window's own turned into the screen's, which are the X server's. The close
// box is the window message Windows itself sends for it.
#include "x_input.h"

#include "graphics_lib.h"

#include <allegro5/allegro_windows.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

const auto ARRIVAL_LIMIT = std::chrono::seconds(10);

// Window handles fit in 32 bits, as Windows promises, so unsigned long holds them.

// Runs xdotool with the arguments and waits for its exit status through the
// marker file; true when it succeeded.
bool xdotool(const std::string &arguments) {
    static int sent = 0;
    std::string marker = "/tmp/bastiona_x_send_" + std::to_string(GetCurrentProcessId()) + "_" +
                         std::to_string(sent++);
    std::string command = std::string("/bin/sh " X_SEND_SCRIPT " ") + marker + " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    std::string seen = "Z:" + marker; // the root of the Unix file system
    auto give_up = std::chrono::steady_clock::now() + ARRIVAL_LIMIT;
    while (!std::filesystem::exists(seen)) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = -1;
    std::ifstream(seen) >> status;
    std::error_code ignored;
    std::filesystem::remove(seen, ignored);
    return status == 0;
}

HWND library_window() {
    return DISPLAY ? al_get_win_window_handle(DISPLAY) : nullptr;
}

std::string hex(unsigned long keysym) {
    char text[16];
    snprintf(text, sizeof text, "0x%lx", keysym);
    return text;
}

} // namespace

bool pointer_into(unsigned long window, int x, int y) {
    POINT at = {x, y};
    if (!window || !ClientToScreen((HWND)(uintptr_t)window, &at))
        return false;
    return xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
}

bool pointer_to(int x, int y) {
    return pointer_into((unsigned long)(uintptr_t)library_window(), x, y);
}

bool press_key(unsigned long keysym) {
    return xdotool("keydown " + hex(keysym));
}

bool release_key(unsigned long keysym) {
    return xdotool("keyup " + hex(keysym));
}

bool tap_key(unsigned long keysym) {
    return xdotool("keydown " + hex(keysym) + " keyup " + hex(keysym));
}

bool press_button(int button) {
    return xdotool("mousedown " + std::to_string(button));
}

bool release_button(int button) {
    return xdotool("mouseup " + std::to_string(button));
}

bool request_close_of(unsigned long window) {
    return window && PostMessageW((HWND)(uintptr_t)window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool request_close() {
    return request_close_of((unsigned long)(uintptr_t)library_window());
}
