/*
 * Dispatches this thread's window messages, either once or repeatedly until a condition holds or a
 * time limit passes. Between batches the thread blocks in MsgWaitForMultipleObjects, so it wakes
 * on new input or on an optional handle. RunWhilePumping builds on PumpUntil, passing the child
 * process handle so the wait also ends when the process exits.
 */
#include "mixer/model/tests/win32/MessagePump.h"

namespace krv5model::test {

void PumpPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The condition is checked after each batch of dispatching, so a change made by a dispatched
// message is seen at once and wins even at the deadline. Unsigned subtraction keeps `spent` right
// across a GetTickCount wrap. For example, with a 500 ms limit and 120 ms spent, the next wait
// lasts at most 380 ms.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds, HANDLE object)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (done()) {
            return true;
        }
        const DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds) {
            return false;
        }
        MsgWaitForMultipleObjects(object ? 1 : 0, object ? &object : nullptr, FALSE, milliseconds - spent,
                                  QS_ALLINPUT);
    }
}

// When the path has no separator, npos + 1 is 0, and only `name` is returned.
std::string ProgramBeside(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// The command line quotes the program path and passes a writable buffer. The thread handle is
// closed at once because it is never needed. After a timeout the process is ended, but `code`
// stays at -1, so -1 is returned rather than 99.
int RunWhilePumping(const std::string& program, const std::string& arguments, DWORD milliseconds)
{
    std::string commandLine = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    CloseHandle(process.hThread);
    const bool ended = PumpUntil(
        [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, milliseconds, process.hProcess);
    DWORD code = static_cast<DWORD>(-1);
    if (ended) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace krv5model::test
