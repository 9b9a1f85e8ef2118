// Keeps a file of what a console shows, for tests that start the game in a
// console of its own under Wine, where nothing on the Linux side can read it:
// once a process of the given name runs, the lines of its console, from the
// top of the buffer to the cursor's with trailing spaces removed, are written
// to FILE every 50 ms (whole each time: written beside it, then renamed) until
// the process ends.
// Usage: console_screen PROGRAM.exe FILE
// Exit status: 0 once the process has ended; 1 when none ran within 60 s, or
// its console could not be read.
#include <windows.h>

#include <tlhelp32.h>

#include <string>
#include <vector>

static DWORD process_named(const char *name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, name) == 0)
            found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

// The text of the console this process is attached to, or false.
static bool read_screen(HANDLE screen, std::string *text) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info))
        return false;
    std::vector<char> line(info.dwSize.X);
    text->clear();
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; row++) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterA(screen, line.data(), (DWORD)line.size(), COORD{0, row},
                                         &read))
            return false;
        std::string shown(line.data(), read);
        shown.erase(shown.find_last_not_of(' ') + 1);
        *text += shown + "\n";
    }
    return true;
}

static void write_whole(const std::string &file, const std::string &text) {
    std::string part = file + ".part";
    HANDLE out = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(out, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(out);
    MoveFileExA(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Attached to the console of the process, once it has one; its screen buffer.
static HANDLE attach(DWORD id) {
    FreeConsole();
    if (!AttachConsole(id))
        return INVALID_HANDLE_VALUE;
    return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

int main(int argc, char **argv) {
    if (argc != 3)
        return 2;
    DWORD id = 0;
    HANDLE process = nullptr, screen = INVALID_HANDLE_VALUE;
    std::string text;
    // A process just started has its console a moment later.
    for (int tries = 0; tries < 1200 && !read_screen(screen, &text); tries++, Sleep(50)) {
        id = id ? id : process_named(argv[1]);
        process = id && !process ? OpenProcess(SYNCHRONIZE, FALSE, id) : process;
        if (screen != INVALID_HANDLE_VALUE)
            CloseHandle(screen);
        screen = process ? attach(id) : INVALID_HANDLE_VALUE;
    }
    if (!process || screen == INVALID_HANDLE_VALUE)
        return 1;
    do {
        write_whole(argv[2], text);
        if (WaitForSingleObject(process, 50) != WAIT_TIMEOUT)
            return 0;
    } while (read_screen(screen, &text));
    return WaitForSingleObject(process, 1000) == WAIT_OBJECT_0 ? 0 : 1;
}
