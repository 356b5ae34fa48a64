/*
 * Runs `openssl s_client` as a child process, with one pipe into its standard input and one out of
 * its standard output and error. start() sets up both pipes and the process. output() and
 * hasExited() return at once, so a test can poll them while its own loop keeps running.
 */
#include "OpenSslClient.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace nimbletrace::testing {

std::unique_ptr<OpenSslClient> OpenSslClient::start(const std::vector<std::string>& args) {
    // Writing to a client that has already quit must fail the write, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    // Index 0 is the reading end, 1 the writing end. Close-on-exec keeps the original descriptors
    // out of openssl, while the dup2 copies stay open. If the child kept toChild[1], it would
    // never see end of input after closeInput().
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        return nullptr;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return nullptr;
    }
    std::vector<std::string> command{"openssl", "s_client"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        dup2(fromChild[1], STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return nullptr;
    }
    fcntl(fromChild[0], F_SETFL, fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<OpenSslClient>(new OpenSslClient(pid, toChild[1], fromChild[0]));
}

OpenSslClient::OpenSslClient(pid_t pid, int input, int output)
    : pid_(pid), input_(input), output_(output) {}

OpenSslClient::~OpenSslClient() {
    closeInput();
    close(output_);
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void OpenSslClient::write(const std::string& text) {
    if (input_ >= 0) {
        [[maybe_unused]] auto written = ::write(input_, text.data(), text.size());
    }
}

void OpenSslClient::closeInput() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

const std::string& OpenSslClient::output() {
    char chunk[4096];
    // Drains what is there now: read() gives -1 when the pipe is empty for the moment and 0 once
    // the writing end is closed.
    for (;;) {
        const auto count = read(output_, chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        printed_.append(chunk, static_cast<std::size_t>(count));
    }
    return printed_;
}

bool OpenSslClient::hasExited() {
    // A successful waitpid() reaps the child and frees its pid, so exited_ must be remembered to
    // keep the destructor from killing an unrelated process.
    if (!exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_) {
        exited_ = true;
    }
    return exited_;
}

}  // namespace nimbletrace::testing
