#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace nimbletrace::testing {

/// An `openssl s_client` child process: the independent TLS peer of the transport tests. Its
/// standard input stays open until closeInput(); the destructor kills it.
class OpenSslClient {
  public:
    /// Starts `openssl s_client` with args; nothing when the process cannot be started.
    static std::unique_ptr<OpenSslClient> start(const std::vector<std::string>& args);
    ~OpenSslClient();
    OpenSslClient(const OpenSslClient&) = delete;
    OpenSslClient& operator=(const OpenSslClient&) = delete;

    void write(const std::string& text);
    void closeInput();

    /// Everything the client has printed so far (standard output and error together).
    const std::string& output();

    /// True once the process has ended.
    bool hasExited();

  private:
    OpenSslClient(pid_t pid, int input, int output);

    pid_t pid_;
    int input_;
    int output_;
    bool exited_ = false;
    std::string printed_;
};

}  // namespace nimbletrace::testing
