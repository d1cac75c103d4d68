/*
 * Runs a card host program as a child process and learns its address from the program's output.
 * Start makes a temporary folder for the settings file and forks with the child's standard output
 * sent into a pipe. The child runs the program listening on loopback port 0, and the parent reads
 * lines until the one that announces the address. Stop, which the destructor also runs, ends and
 * reaps the child, closes the pipe and removes the folder. CpuSeconds adds up the child's
 * per-thread CPU time from /proc.
 */
#include "mixer/model/bench/CardHostProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kListening[] = "krv5-card: listening on ";

} // namespace

CardHostProcess::~CardHostProcess()
{
    Stop();
}

bool CardHostProcess::Start(const std::string& program, std::string* error)
{
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char folder[] = "/tmp/krv5-mixer-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        *error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    folder_ = folder;
    const std::string settings = folder_ + "/settings.reg";
    int out[2];
    if (pipe(out) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Port 0 lets the system pick a free port, which the child then names in its output.
        execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--settings", settings.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the parent's stdio buffers and exit handlers
        // alone in the child.
        std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(127);
    }
    // The parent drops its write end so that fgets sees end of file if the child exits without
    // announcing itself.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // It names the address once its cards have started. The pipe stays open until
    // it has stopped, so that its last lines do not meet a closed pipe.
    output_ = fdopen(out[0], "r");
    if (!output_) {
        close(out[0]);
    }
    char line[256] = {};
    bool got = false;
    // Lines before the announcement are skipped; each read takes at most 255 characters.
    while (output_ && !got && std::fgets(line, sizeof line, output_)) {
        got = std::strncmp(line, kListening, sizeof kListening - 1) == 0;
    }
    if (!got || std::strncmp(line, kListening, sizeof kListening - 1) != 0) {
        *error = program + " did not start (see its messages above)";
        Stop();
        return false;
    }
    // The address is the text after the prefix, up to the first space.
    std::string text(line + sizeof kListening - 1);
    text = text.substr(0, text.find(' '));
    const auto address = transport::ParseCardAddress(text, error);
    if (!address) {
        Stop();
        return false;
    }
    address_ = *address;
    return true;
}

void CardHostProcess::Stop()
{
    if (pid_ > 0) {
        // Sends SIGTERM, then waits without a timeout, which also reaps the child.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (output_) {
        std::fclose(output_);
        output_ = nullptr;
    }
    if (!folder_.empty()) {
        // The settings file is removed first, since rmdir removes only an empty folder.
        std::remove((folder_ + "/settings.reg").c_str());
        rmdir(folder_.c_str());
        folder_.clear();
    }
}

double CardHostProcess::CpuSeconds() const
{
    // schedstat's first field is each thread's time on a CPU in nanoseconds.
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    // Without a child (pid_ is -1) the path does not exist, and the result is 0.
    DIR* folder = opendir(tasks.c_str());
    if (!folder) {
        return 0.0;
    }
    double total = 0.0;
    while (const dirent* entry = readdir(folder)) {
        // Skips the . and .. entries.
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (stat >> nanoseconds) {
            total += static_cast<double>(nanoseconds) * 1e-9;
        }
    }
    closedir(folder);
    return total;
}
