/*
 * Runs update downloads over real loopback sockets. ProxyVariables clears the proxy variables for
 * its lifetime and restores them afterwards. SilentServer accepts TCP connections on a background
 * thread and never writes to them. LoopbackUpdateServer makes a throw-away authority and server
 * certificate with openssl in a temporary folder, then starts node with that folder and reads the
 * ports it reports. Tests steer it through files in that folder: set_routes and put_file before a
 * request, requests() afterwards.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/update/minisign_peer.hpp"
#include "tests/test_files.hpp"

// Passed to posix_spawnp so node inherits the test process's environment as ProxyVariables left
// it.
extern char** environ;

// The loopback update source (update_server.mjs) with a throw-away certificate authority.
namespace tormelbrook::update::test_support {

// The proxy variables of the machine running the tests must not steer these requests.
class ProxyVariables {
 public:
  // Only variables that were set are saved, with their values, so an empty value comes back as
  // empty and an unset one stays unset.
  ProxyVariables() {
    for (const char* name : NAMES) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  // Unsetting every name first also drops variables a test set meanwhile, such as https_proxy,
  // before the saved values return.
  ~ProxyVariables() {
    for (const char* name : NAMES) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* NAMES[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                          "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

// A server on 127.0.0.1 that accepts every connection and never says a word: as an update source
// or a proxy that hangs. Its connections end when it goes.
class SilentServer {
 public:
  // The zeroed address leaves sin_port at 0, so bind takes a free loopback port chosen by the
  // system; getsockname then writes that port back into the same struct.
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 128) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the silent server could not listen");
    }
    port_ = ntohs(address.sin_port);
    // Accepted sockets are only stored, never read or written, so a client holds an open
    // connection that gets no bytes until the server is destroyed.
    acceptor_ = std::thread([this] {
      for (;;) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;  // the listener was shut down
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
      }
    });
  }
  // shutdown has to come before join: it makes the blocked accept4 fail, which ends the thread.
  // After the join no lock is needed for the connection list.
  ~SilentServer() {
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    for (int connection : connections_) ::close(connection);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::size_t connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<int> connections_;
};

class LoopbackUpdateServer {
 public:
  LoopbackUpdateServer() {
    make_certificates();
    start();
  }
  ~LoopbackUpdateServer() {
    if (stdin_fd_ >= 0) ::close(stdin_fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  LoopbackUpdateServer(const LoopbackUpdateServer&) = delete;
  LoopbackUpdateServer& operator=(const LoopbackUpdateServer&) = delete;

  // A made-up host that the certificate also names; reached through the server's proxy.
  static constexpr const char* TEST_HOST = "updates.tormelbrook.test";

  std::string ca_bundle() const { return (folder_.path() / "ca.crt").string(); }
  std::string proxy_url() const { return "http://127.0.0.1:" + std::to_string(http_port_); }
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::string https_url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(https_port_) + path; }
  std::string http_url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(http_port_) + path; }
  int https_port() const { return https_port_; }
  int http_port() const { return http_port_; }

  // The answers, by path; see update_server.mjs.
  void set_routes(const nlohmann::json& routes) const {
    // Writing under a temporary name and renaming over routes.json means a reader finds the old
    // routes or all of the new ones. The unnamed stream is flushed and closed at the end of its
    // statement, before the rename.
    std::ofstream(folder_.path() / "routes.json.tmp") << routes.dump();
    std::filesystem::rename(folder_.path() / "routes.json.tmp", folder_.path() / "routes.json");
  }
  void put_file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(folder_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Every request the servers received, oldest first.
  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> entries;
    std::ifstream in(folder_.path() / "requests.jsonl");
    // One JSON object per line; parse throws on a line that is not JSON.
    for (std::string line; std::getline(in, line);) entries.push_back(nlohmann::json::parse(line));
    return entries;
  }

 private:
  void make_certificates() {
    const std::string dir = shell_quote(folder_.path().string());
    std::ofstream(folder_.path() / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:" << TEST_HOST << "\n"
                                                    "basicConstraints=CA:FALSE\n"
                                                    "keyUsage=digitalSignature\n"
                                                    "extendedKeyUsage=serverAuth\n";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run_or_throw("cd " + dir + " && openssl req -x509" + ec +
                 " -keyout ca.key -out ca.crt -days 2 -subj '/CN=Tormelbrook Test CA'"
                 " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    run_or_throw("cd " + dir + " && openssl req" + ec + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'");
    run_or_throw("cd " + dir +
                 " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial"
                 " -out server.crt -days 2 -extfile server.ext");
  }

  void start() {
    int to_child[2];
    int from_child[2];
    // Node gets the read end of one pipe as stdin and the write end of the other as stdout. The
    // child closes the ends the parent keeps. posix_spawnp looks node up on PATH.
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::string node = "node";
    std::string script = TORMELBROOK_TEST_SOURCE_DIR "/tests/update/update_server.mjs";
    std::string folder = folder_.path().string();
    char* argv[] = {node.data(), script.data(), folder.data(), nullptr};
    int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    // Only the write end of node's stdin is kept; the destructor closes it, then waits for the
    // process.
    stdin_fd_ = to_child[1];
    if (spawned != 0) {
      ::close(from_child[0]);
      // No child exists, so the destructor must not wait for one.
      pid_ = -1;
      throw std::runtime_error("node could not be started");
    }
    // The first line on node's stdout is read one byte at a time up to the newline or end of
    // output, so nothing after it is taken.
    std::string line;
    char c;
    while (::read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(from_child[0]);
    // With exceptions off, text that is not JSON parses to a discarded value and is quoted in the
    // thrown message. A valid line must hold integer https and http ports.
    auto ports = nlohmann::json::parse(line, nullptr, false);
    if (ports.is_discarded()) throw std::runtime_error("the update server did not start: " + line);
    https_port_ = ports["https"].get<int>();
    http_port_ = ports["http"].get<int>();
  }

  test_files::TemporaryFolder folder_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int https_port_ = 0;
  int http_port_ = 0;
};

}  // namespace tormelbrook::update::test_support
