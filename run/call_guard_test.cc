// One call at a time: the guard, and what a refused call leaves in its own
// blocks (and only there).
#include "run/call_guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;

constexpr char kRefusal[] =
    "VERIFICATION ERROR: Another verification is running in this program!\r\n\r\n"
    "Try again when it has finished: the module takes one call at a time.\r\n\r\n"
    "Verification cannot be completed!\r\n";

TEST(CallGuard, HeldByOneCallAtATime) {
  {
    CallGuard running;
    ASSERT_TRUE(running.held());
    CallGuard overlapping;
    EXPECT_FALSE(overlapping.held());
    {
      CallGuard another;
      EXPECT_FALSE(another.held());
    }
    // A refused call going does not free the running call's hold.
    CallGuard still;
    EXPECT_FALSE(still.held());
  }
  CallGuard next;
  EXPECT_TRUE(next.held());
}

// ReportText before, and after the refusal (the buffer is 5000 bytes; "r"
// fills what the text does not use).
TEST(CallGuard, ARefusalIsWrittenOnlyIntoTheRefusedCallsBlocks) {
  const std::string refusal = kRefusal;
  const struct {
    const char* name;
    std::string before;
    std::string after;  // up to the NUL, or the whole buffer without one
  } cases[] = {
      {"empty", "", refusal},
      {"after the host's text", "host's text\r\n", "host's text\r\n" + refusal},
      {"cut where the buffer ends", std::string(4990, 'x'),
       std::string(4990, 'x') + refusal.substr(0, 10)},
      {"a full buffer is left as it is", std::string(5000, 'x'), std::string(5000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostBlocks b;
    std::memcpy(b.report.data(), c.before.data(), c.before.size());
    if (c.before.size() < b.report.size()) b.report[c.before.size()] = '\0';
    b.tc[VQRVFY_TC_LOG_COUNT] = 9;
    HostBlocks expected = b;
    RefuseOverlappingCall(b.view());
    const void* nul = std::memchr(b.report.data(), '\0', b.report.size());
    size_t end = nul ? size_t(static_cast<const char*>(nul) - b.report.data())
                     : b.report.size();
    EXPECT_EQ(std::string(b.report.data(), end), c.after);
    // Nothing else in the blocks: ResultCode and LogCount alone.
    expected.tc[VQRVFY_TC_RESULT_CODE] = 'E';
    expected.tc[VQRVFY_TC_LOG_COUNT] = 0;
    expected.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
    EXPECT_EQ(b.tc, expected.tc);
    EXPECT_EQ(b.hs, expected.hs);
    for (size_t i = c.after.size() + 1; i < b.report.size(); ++i) {
      ASSERT_EQ(b.report[i], expected.report[i]) << i;
    }
  }
}

}  // namespace
}  // namespace vqrvfy
