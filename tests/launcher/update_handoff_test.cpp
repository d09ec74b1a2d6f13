/*
 * Runs EnsureUpdater against a real HTTP server on loopback and checks both its result and what is
 * left on disk. Each test puts files in the served folder, starts a StaticServer on it where a
 * server is needed, and asks for the updater to be placed in a separate program folder. An updater
 * already there ends the call early, so a test that expects a fetch must begin without one.
 * Refused downloads must leave the program folder empty.
 */
#include "launcher/update_handoff.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/release_signing.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using launcher::UpdaterFetch;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. The socket
// is closed so that the server can bind that port itself.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Python's static file server on loopback, serving `root`.
class StaticServer {
 public:
  // Returns once the server accepts a connection, or after 2400 tries with 25 ms pauses, about 60
  // s. Without the wait, a first fetch could be refused and look like a failed download.
  explicit StaticServer(const std::string& root) : port_(FreePort()) {
    const std::string port = std::to_string(port_);
    const char* argv[] = {"python3",     "-m",         "http.server", "--bind", "127.0.0.1",
                          "--directory", root.c_str(), port.c_str(),  nullptr};
    ::posix_spawnp(&pid_, "python3", nullptr, nullptr, const_cast<char**>(argv), environ);
    // Waits until it accepts connections (a guard: a busy machine starts
    // Python slowly).
    for (int i = 0; i < 2400; ++i) {
      // A fresh socket for each try, because one whose connect failed cannot be reliably reused.
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(fd);
      if (up) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  // Waits for the process after the signal, so no zombie or running server outlives the test.
  ~StaticServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

class UpdateHandoffTest : public ::testing::Test {
 protected:
  TempDir served, program;
  // Built from program, so it must stay declared after it.
  std::string updater = program / "Update";
};

TEST_F(UpdateHandoffTest, PresentUpdaterIsUsedWithoutAnyRequest) {
  WriteFile(updater, "old updater");
  // An address nobody listens on: any request would fail.
  EXPECT_EQ(launcher::EnsureUpdater(updater, "http://127.0.0.1:1/VeltoToolWeb/Update.exe"),
            UpdaterFetch::AlreadyPresent);
  EXPECT_EQ(ReadFile(updater), "old updater");
}

TEST_F(UpdateHandoffTest, MissingUpdaterIsFetchedAndMadeExecutable) {
  ::mkdir((served / "VeltoToolWeb").c_str(), 0755);
  const std::string body(300000, 'u');
  WriteFile(served / "VeltoToolWeb/Update.exe", body);
  StaticServer server(served.path());
  EXPECT_EQ(launcher::EnsureUpdater(updater, server.Url("/VeltoToolWeb/Update.exe")), UpdaterFetch::Fetched);
  EXPECT_EQ(ReadFile(updater), body);
  struct stat st {};
  ASSERT_EQ(::stat(updater.c_str(), &st), 0);
  // HTTP carries no file mode, so the execute bit can only come from EnsureUpdater.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(UpdateHandoffTest, FailedFetchLeavesNoFileBehind) {
  // The served folder is empty, so the server answers but has no updater to give.
  StaticServer server(served.path());
  struct Case {
    std::string url;
    const char* why;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1/VeltoToolWeb/Update.exe", "server unreachable"},
      {server.Url("/VeltoToolWeb/Update.exe"), "404"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher::EnsureUpdater(updater, c.url), UpdaterFetch::Failed) << c.why;
    EXPECT_FALSE(Exists(updater)) << c.why;
  }
  // Counts every entry in the folder, so a partial download under another name is noticed too.
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(program.path())) (void)e, ++leftovers;
  EXPECT_EQ(leftovers, 0) << "no partial file is kept";
}

// The same served bytes are refused under one digest and kept under another, so the pin alone
// decides, whatever the text says. Hex digits in upper case are accepted.
TEST_F(UpdateHandoffTest, PinnedDigestDecides) {
  WriteFile(served / "Update", "tampered");
  StaticServer server(served.path());
  EXPECT_EQ(launcher::EnsureUpdater(updater, server.Url("/Update"), std::string(64, '0')),
            UpdaterFetch::Failed);
  EXPECT_FALSE(Exists(updater));
  const std::string digest = "D121BE3103007B41EDF96F8262925F8C7D61894AFE9A041843B631F69445BC57";
  EXPECT_EQ(launcher::EnsureUpdater(updater, server.Url("/Update"), digest), UpdaterFetch::Fetched);
}

// With a release key the fetched updater is kept only when the ".sig"
// beside it verifies; a tampered file, a missing signature or one of another
// key leaves nothing behind.
TEST_F(UpdateHandoffTest, WithAKeyOnlyASignedUpdaterIsKept) {
  const testing_support::ReleaseKey signer, other;
  const common::PublicKey& key = signer.publicKey;
  const std::string good(200000, 'g');
  struct Case {
    const char* why;
    std::string served, signature;  // signature "": no .sig served
    // A signature that does not verify gives Unverified, while a wrong digest or a failed download
    // gives Failed.
    UpdaterFetch expected;
  };
  // The tampered body is 200001 bytes under a signature made for 200000. The last row is signed
  // with the right key but is still refused, because its signature names no version.
  const Case cases[] = {
      {"signed", good, signer.SignatureText(good, "V1.0.6"), UpdaterFetch::Fetched},
      {"tampered after signing", good + "x", signer.SignatureText(good, "V1.0.6"), UpdaterFetch::Unverified},
      {"no signature", good, "", UpdaterFetch::Unverified},
      {"signed with another key", good, other.SignatureText(good, "V1.0.6"), UpdaterFetch::Unverified},
      {"the old form, naming no version", good, signer.SignBytes(good), UpdaterFetch::Unverified},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left: an old signature would be served in the row that must
    // have none, and a kept updater would end the call as AlreadyPresent.
    std::filesystem::remove(served / "Update.sig");
    std::filesystem::remove(updater);
    WriteFile(served / "Update", c.served);
    if (!c.signature.empty()) WriteFile(served / "Update.sig", c.signature);
    StaticServer server(served.path());
    EXPECT_EQ(launcher::EnsureUpdater(updater, server.Url("/Update"), "", key), c.expected) << c.why;
    EXPECT_EQ(Exists(updater), c.expected == UpdaterFetch::Fetched) << c.why;
  }
  // Zero holds because the last case is refused; the updater kept by the signed case was removed
  // when the next one began. A case ending in Fetched must not come last.
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(program.path())) (void)e, ++leftovers;
  EXPECT_EQ(leftovers, 0) << "no partial file is kept";
}

}  // namespace
