// The bridge socket's start without a display: a start that cannot happen
// says why in the log (the pages then have no window.external, which is
// all the user sees), and a folder too long for a socket address gives way
// to the next one.
#include "webhost/gtk/bridge_host.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/log.h"
#include "tests/support/temp_dir.h"

namespace webhost {
namespace {

// One process, one bridge: the failed start comes first, then the one that
// succeeds, then a start that finds it running.
TEST(BridgeStart, AFailedStartIsLoggedWithItsReasonThenTheNextFolderServes) {
  testing_support::TempDir dir;
  const std::string missing = dir / "missing";
  const std::string tooLong = dir.path() + "/" + std::string(120, 'x');
  {
    platform::LogCapture log;
    const platform::Result<void> started = BridgeHost::Instance().StartIn({tooLong, missing});
    ASSERT_FALSE(started);
    EXPECT_NE(started.reason().find(tooLong + ": too long for a socket address"), std::string::npos)
        << started.reason();
    EXPECT_NE(started.reason().find(missing + ": " + g_strerror(ENOENT)), std::string::npos)
        << started.reason();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << "logged once";
    EXPECT_EQ(lines[0].level, G_LOG_LEVEL_WARNING);
    EXPECT_EQ(lines[0].domain, "Velto-Bridge");
    EXPECT_NE(lines[0].message.find(started.reason()), std::string::npos) << lines[0].message;
    EXPECT_TRUE(BridgeHost::Instance().SocketPath().empty());
  }
  platform::LogCapture log;
  ASSERT_TRUE(BridgeHost::Instance().StartIn({tooLong, dir.path()}));
  const std::string socket = BridgeHost::Instance().SocketPath();
  EXPECT_EQ(socket.rfind(dir.path() + "/velto-bridge-", 0), 0u) << socket;
  struct stat st {};
  ASSERT_EQ(::stat(BridgeHost::Instance().Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(log.Has(G_LOG_LEVEL_DEBUG, "Velto-Bridge", "bridge listening on " + socket));
  EXPECT_TRUE(BridgeHost::Instance().StartIn({missing}));
  EXPECT_EQ(BridgeHost::Instance().SocketPath(), socket) << "a running bridge is kept";
}

}  // namespace
}  // namespace webhost
