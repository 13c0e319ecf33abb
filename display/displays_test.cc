#include "display/displays.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::ReadFile;
using test::ScratchFolder;

void SetMessage(Panel& p, std::string_view text) {
  std::memset(p.data.data(), ' ', p.data.size());
  std::memcpy(p.data.data(), text.data(), text.size());
}

TEST(RecordDisplay, LinesForKnownAndUnknownPanels) {
  Panel error = MakeErrorDialog();
  SetMessage(error, "Quote \" back\\slash\ttab \xA0\x01 end\r\nnext");
  EXPECT_EQ(RecordLine(PanelView{error.block.data(), error.definition.data(),
                                 error.work.data(), error.data.data()}),
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":"
            "\"Quote \\\" back\\\\slash\\u0009tab \\u00A0\\u0001 end\\r\\nnext\"}");

  Panel types = MakeFileTypesDialog();
  EXPECT_EQ(RecordLine(PanelView{types.block.data(), types.definition.data(),
                                 types.work.data(), types.data.data()}),
            "{\"panel\":\"FTPTYPES\",\"mode\":0}");
}

TEST(RecordDisplay, AppendsOneLinePerCallAndNeverTruncates) {
  ScratchFolder folder;
  test::WriteFile("rec.jsonl", "{\"earlier\":1}\n");
  auto display = MakeRecordDisplay("rec.jsonl");
  Panel error = MakeErrorDialog();
  for (const char* text : {"first", "second"}) {
    SetMessage(error, text);
    error.block[panel_block::kEventCode.offset] = 0x55;
    ShowPanel(display.get(), error);
    PanelView view{error.block.data(), error.definition.data(),
                   error.work.data(), error.data.data()};
    EXPECT_EQ(view.event_code(), 0);
  }
  EXPECT_EQ(ReadFile("rec.jsonl"),
            "{\"earlier\":1}\n"
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"first\"}\n"
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"second\"}\n");
}

TEST(LogDisplay, WritesErrorDialogsOnlyAsLines) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto display = MakeLogDisplay(fds[1]);
  Panel progress = MakeTransferDialog();
  ShowPanel(display.get(), progress);
  Panel error = MakeErrorDialog();
  const char text[] =
      "Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)\0tail";
  SetMessage(error, std::string(text, sizeof text - 1));
  ShowPanel(display.get(), error);
  ::close(fds[1]);
  char buf[512];
  ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)),
            "Error!\nUpload Folder could not be created!\n\n"
            "(Possible Network Rights issue...)\n");
}

TEST(LogDisplay, SurvivesAClosedPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  auto display = MakeLogDisplay(fds[1]);
  Panel error = MakeErrorDialog();
  SetMessage(error, "nobody reads this");
  ShowPanel(display.get(), error);  // no SIGPIPE may end the process
  ::close(fds[1]);
  SUCCEED();
}

class EndingDisplay final : public Display {
 public:
  void Show(const PanelView& panel) override {
    panel.set_event_code(kEndProcessEvent);
  }
};

TEST(ShowPanelDeathTest, EventMinus8010EndsTheProcessWithStatus3) {
  Panel progress = MakeTransferDialog();
  EndingDisplay display;
  EXPECT_EXIT(ShowPanel(&display, progress), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vqrvfy
