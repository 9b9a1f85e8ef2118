// The game on a Wayland desktop, as a player meets it: a compositor of the
// test's own (sway, headless, with Xwayland for the game's window), the real
// program in a native Wayland terminal (foot), keys typed with wtype, and the
// focus read from the compositor. foot is no X client: there is no terminal
// window to give the focus back to, so the game window takes it and the game
// must take its keys from there.
//
// sway refuses to run as root; a test run as root runs the desktop as nobody.
// Every wtype call makes a virtual keyboard with a keymap of its own, and the
// game's window reads its keymap once, when its keyboard is installed; so
// every call here lists the same keys first, in the same order, and one call
// stands for the whole test with that keymap.
#include "desktop.h"
#include "session.h"
#include "temp_dir.h"
#include "winning_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every key typed here: every wtype call lists them first, in this order, so
// that all of them make the same keymap.
const char *const KEYS[] = {"Up", "Down", "Left", "Right", "space", "Return", "1", "2", "3"};

// wtype with that keymap (each key released, which types nothing).
std::vector<std::string> wtype_with_keymap() {
    std::vector<std::string> command = {"wtype"};
    for (const char *key : KEYS)
        command.insert(command.end(), {"-p", key});
    return command;
}

class WaylandDesktop : public TempDirTest {
  protected:
    std::string home;    // the desktop's files: the game, its transcript, the config
    std::string runtime; // XDG_RUNTIME_DIR, private to the desktop's user
    std::string wayland_socket;
    pid_t compositor = -1, keyboard = -1;
    Transcript log;

    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(start_compositor());
        std::vector<std::string> standing = wtype_with_keymap();
        standing.insert(standing.end(), {"-s", "3600000"});
        keyboard = spawn(as_desktop_user(standing), home + "/wtype.out");
    }

    void TearDown() override {
        end(keyboard);
        end(compositor); // the terminal, and the game in it, go with it
        TempDirTest::TearDown();
    }

    static bool as_root() {
        return geteuid() == 0;
    }

    // A home the desktop's user owns, inside the test's folder, which that
    // user may pass through.
    void prepare_home() {
        home = dir + "/desktop";
        runtime = home + "/run";
        fs::create_directories(runtime);
        fs::copy_file(game_path(), home + "/bastiona");
        write_file(home + "/sway.conf", "output HEADLESS-1 resolution 1280x800\n"
                                        "xwayland force\n");
        log.path = home + "/game.log";
        ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
        ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
        if (as_root()) {
            struct passwd *nobody = getpwnam("nobody");
            ASSERT_NE(nobody, nullptr);
            for (const std::string &path : {home, runtime, home + "/bastiona"})
                ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
    }

    static void write_file(const std::string &path, const std::string &text) {
        FILE *file = fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs(text.c_str(), file);
        fclose(file);
    }

    // The command with the desktop's environment, run as its user, in its home:
    // the test's own folder may be one that only root can enter (a checkout
    // made by mktemp -d), and a terminal started there shows nothing.
    std::vector<std::string> as_desktop_user(const std::vector<std::string> &command) const {
        std::vector<std::string> full;
        if (as_root())
            full = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        full.insert(full.end(), {"env", "-i", "--chdir=" + home});
        for (const char *setting : {"PATH=/usr/bin:/bin", "WLR_BACKENDS=headless",
                                    "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"})
            full.push_back(setting);
        full.push_back("HOME=" + home);
        full.push_back("XDG_RUNTIME_DIR=" + runtime);
        if (!wayland_socket.empty())
            full.push_back("WAYLAND_DISPLAY=" + wayland_socket);
        for (const std::string &word : command)
            full.push_back(word);
        return full;
    }

    // As root, the desktop gets mounts and a network of its own, so that
    // Xwayland's sockets stay off every other X display on the machine, and
    // processes of its own: when the shell that is their first process ends,
    // with the test, every program of the desktop ends with it.
    void start_compositor() {
        std::vector<std::string> sway = as_desktop_user({"sway", "-c", home + "/sway.conf"});
        if (as_root()) {
            std::string command = "mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix &&";
            for (const std::string &word : sway)
                command += " '" + word + "'";
            fs::create_directories("/tmp/.X11-unix");
            sway = {"unshare",      "--mount",      "--net", "--pid", "--fork",
                    "--mount-proc", "--kill-child", "sh",    "-c",    command};
        }
        compositor = spawn(sway, home + "/sway.out");
        ASSERT_GT(compositor, 0);
        ASSERT_TRUE(wait_until([&] {
            return !(wayland_socket = socket_named("wayland-")).empty();
        })) << read_file(home + "/sway.out");
        ASSERT_TRUE(wait_until([&] { return !socket_named("sway-ipc.").empty(); }));
    }

    // The socket in the runtime folder whose name starts so, or "".
    std::string socket_named(const std::string &start) const {
        for (const auto &entry : fs::directory_iterator(runtime)) {
            std::string name = entry.path().filename();
            if (name.rfind(start, 0) == 0 && entry.is_socket())
                return name;
        }
        return "";
    }

    std::string swaymsg(const std::vector<std::string> &words) {
        std::vector<std::string> command = {"swaymsg", "-s",
                                            runtime + "/" + socket_named("sway-ipc.")};
        command.insert(command.end(), words.begin(), words.end());
        return output_of(as_desktop_user(command));
    }

    // The focused window's shell: "xdg_shell" for foot, "xwayland" for the game.
    std::string focused_shell() {
        std::string tree = swaymsg({"-t", "get_tree"});
        size_t focused = tree.find("\"focused\": true");
        size_t shell = tree.find("\"shell\": \"", focused);
        if (focused == std::string::npos || shell == std::string::npos)
            return "";
        shell += 10;
        return tree.substr(shell, tree.find('"', shell) - shell);
    }

    // Keys typed on the desktop's keyboard, into whatever has the focus.
    bool type(const std::string &names) {
        std::vector<std::string> command = wtype_with_keymap();
        std::istringstream keys(names);
        command.insert(command.end(), {"-s", "100"});
        for (std::string key; keys >> key;)
            command.insert(command.end(), {"-k", key});
        bool typed = false;
        output_of(as_desktop_user(command), &typed);
        return typed;
    }

    // The game in foot, its output also in the transcript, its exit status after it.
    void start_game() {
        std::string game = home + "/bastiona";
        std::string inside =
            game + " | tee " + log.path + "; echo \"exit status ${PIPESTATUS[0]}\" >> " + log.path;
        std::string shown = swaymsg({"exec", "foot -- bash -c '" + inside + "'"});
        ASSERT_NE(shown.find("\"success\": true"), std::string::npos) << shown;
        ASSERT_TRUE(log.wait_for(OPTIONS_PROMPT));
        ASSERT_TRUE(wait_until([&] { return focused_shell() == "xdg_shell"; }));
    }
};

TEST_F(WaylandDesktop, KeysPlayInTheGameWindowThatHasTheFocusAndInTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_TRUE(type("1 Return"));
    ASSERT_TRUE(log.wait_for("Level 1 started!"));
    ASSERT_TRUE(log.wait_for(LEVEL_STARTED));
    ASSERT_TRUE(wait_until([&] { return focused_shell() == "xwayland"; }))
        << "the game window should take the focus, as any window on sway";

    ASSERT_TRUE(type(key_names(winning_shot(1, announced_wind(read_file(log.path))))));
    ASSERT_TRUE(log.wait_for("Remaining Ammunition: 2"));
    ASSERT_TRUE(log.wait_for("Score: 300"));

    std::string focused = swaymsg({"[app_id=foot] focus"});
    ASSERT_NE(focused.find("\"success\": true"), std::string::npos) << focused;
    ASSERT_TRUE(wait_until([&] { return focused_shell() == "xdg_shell"; }));
    ASSERT_TRUE(log.wait_for(LEVEL_STARTED));
    ASSERT_TRUE(type(key_names(winning_shot(2, announced_wind(read_file(log.path))))));
    ASSERT_TRUE(log.wait_for("Remaining Ammunition: 2"));
    ASSERT_TRUE(log.wait_for("Score: 600"));
}

} // namespace
