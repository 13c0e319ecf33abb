/*
 * Checks what the record, log and terminal displays write for a panel, and how ShowPanel ends the
 * process on one event code. The tests build a dialog, put a message in its data area with
 * SetMessage and pass it to ShowPanel, or ask RecordLine for the JSON alone. Output is read back
 * from a file or a pipe. With a pipe, the write end has to be closed before reading to the end, or
 * the read would wait forever.
 */
#include "display/displays.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::ReadFile;
using test::ScratchFolder;

// Blanks the whole data area before copying, so nothing of an earlier message remains. No NUL is
// added: the message ends at its trailing blanks unless the text brings its own NUL. The text must
// not be longer than the data area.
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
  // This panel has none of the recorded fields, so even its title is left out.
  EXPECT_EQ(RecordLine(PanelView{types.block.data(), types.definition.data(),
                                 types.work.data(), types.data.data()}),
            "{\"panel\":\"FTPTYPES\",\"mode\":0}");
}

// The record display's own rule for each byte: printable ASCII as itself,
// the four JSON escapes, every other byte (0x80-0xFF read as Latin-1) as
// \u00XX. It never writes invalid UTF-8 and never throws.
TEST(RecordDisplay, EveryByteHasOneSpelling) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0x01, "\\u0001"}, {0x09, "\\u0009"}, {0x0A, "\\n"},
      {0x0D, "\\r"},     {0x1A, "\\u001A"}, {0x1F, "\\u001F"}, {0x20, " "},
      {0x22, "\\\""},   {0x2F, "/"},        {0x5C, "\\\\"},   {0x7E, "~"},
      {0x7F, "\\u007F"}, {0x80, "\\u0080"}, {0xA0, "\\u00A0"}, {0xC3, "\\u00C3"},
      {0xFF, "\\u00FF"},
  };
  Panel error = MakeErrorDialog();
  // The view points into the dialog's own buffers, so it shows each new message without being
  // built again.
  const PanelView view{error.block.data(), error.definition.data(), error.work.data(),
                       error.data.data()};
  for (const auto& [byte, spelled] : cases) {
    // The bar keeps the tested byte away from the end, where a blank would be removed as trailing
    // space.
    SetMessage(error, std::string(1, char(byte)) + "|");
    EXPECT_EQ(RecordLine(view),
              std::string("{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\","
                          "\"message\":\"") + spelled + "|\"}")
        << int(byte);
  }
  // A NUL ends the message.
  SetMessage(error, std::string("a\0|", 3));
  // The string is built with its length, 3, so the NUL and the bar after it really reach the
  // panel; only the "a" may come out.
  EXPECT_NE(RecordLine(view).find("\"message\":\"a\"}"), std::string::npos);
  // Every one of the 256 bytes gives plain ASCII.
  for (int b = 0; b < 256; ++b) {
    SetMessage(error, std::string(1, char(b)));
    for (unsigned char c : RecordLine(view)) EXPECT_LT(c, 0x80) << b;
  }
}

TEST(RecordDisplay, AppendsOneLinePerCallAndNeverTruncates) {
  ScratchFolder folder;
  test::WriteFile("rec.jsonl", "{\"earlier\":1}\n");
  auto display = MakeRecordDisplay("rec.jsonl");
  Panel error = MakeErrorDialog();
  for (const char* text : {"first", "second"}) {
    SetMessage(error, text);
    // Plants a nonzero event code, so the 0 checked below has to come from the display.
    error.block[panel_block::kEventCode.offset] = 0x55;
    ShowPanel(display.get(), error);
    PanelView view{error.block.data(), error.definition.data(),
                   error.work.data(), error.data.data()};
    EXPECT_EQ(view.event_code(), 0);
  }
  // The display is still open here, so each line must have reached the file by the time its call
  // returned.
  EXPECT_EQ(ReadFile("rec.jsonl"),
            "{\"earlier\":1}\n"
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"first\"}\n"
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"second\"}\n");
}

TEST(RecordDisplay, ARecordThatCannotBeWrittenIsSaidAndTheDialogsGoToStderr) {
  ScratchFolder folder;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Keeps the real stderr so it can be put back; meanwhile descriptor 2 leads into the pipe.
  int saved = ::dup(2);
  ::dup2(fds[1], 2);
  {
    // The inner block destroys the display while stderr still leads into the pipe.
    auto display = MakeRecordDisplay("no-such-folder/rec.jsonl");
    Panel progress = MakeTransferDialog();
    ShowPanel(display.get(), progress);
    Panel error = MakeErrorDialog();
    SetMessage(error, "VERIFICATION ERROR: Opening VQR Transfer file!");
    ShowPanel(display.get(), error);
  }
  ::dup2(saved, 2);
  ::close(saved);
  ::close(fds[1]);
  char buf[1024];
  ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  // The notice appears once although two panels were shown, and the progress panel leaves no line.
  // A failed read returns -1, which counts as empty here instead of becoming a huge size.
  EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)),
            "Error!\nThe dialog record no-such-folder/rec.jsonl cannot be written: "
            "No such file or directory.\nDialogs are shown here instead.\n"
            "Error!\nVERIFICATION ERROR: Opening VQR Transfer file!\n");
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
  // The size drops only the literal's closing NUL. The one before "tail" stays, and the log has to
  // stop there.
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

// What a terminal display writes for one error dialog.
std::string ShownOnce(std::unique_ptr<Display> (*make)(int), std::string_view text) {
  int fds[2];
  // EXPECT instead of ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(::pipe(fds), 0);
  auto display = make(fds[1]);
  Panel error = MakeErrorDialog();
  SetMessage(error, text);
  ShowPanel(display.get(), error);
  // Destroyed before the pipe is closed, so anything it writes on the way out is still caught.
  // Nobody reads until then, so the whole output has to fit in the pipe's buffer.
  display.reset();
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(fds[0]);
  return out;
}

// Gives the terminal display the one-argument form ShownOnce takes. Input -1 is no terminal, so
// the error box does not wait for Enter.
std::unique_ptr<Display> TtyOn(int fd) { return MakeTtyDisplay(fd, -1); }

TEST(TerminalDisplays, ControlBytesAreShownNeverObeyed) {
  // An FTP ID or a server's reply in a message may carry anything.
  const std::string text = "ID \"\x1b]0;owned\x07\x1b[2J\x7f\x9b\" tab\there\r\nnext";
  std::string log = ShownOnce(MakeLogDisplay, text);
  // The log spells out ESC, BEL, tab and DEL but passes 0x9B through unchanged; the terminal
  // display has to spell that byte too.
  EXPECT_EQ(log, "Error!\nID \"\\x1B]0;owned\\x07\\x1B[2J\\x7F\x9b\" tab\\x09here\nnext\n");
  std::string tty = ShownOnce(TtyOn, text);
  EXPECT_NE(tty.find("\\x1B]0;owned\\x07\\x1B[2J\\x7F\\x9B"), std::string::npos) << tty;
  EXPECT_NE(tty.find("tab\\x09here"), std::string::npos) << tty;
  EXPECT_EQ(tty.find("\x07"), std::string::npos);
  EXPECT_EQ(tty.find("\x9b"), std::string::npos);
  // Only ESC followed by ] is ruled out, not every ESC, which leaves the display free to send
  // control sequences of its own.
  EXPECT_EQ(tty.find("\x1b]"), std::string::npos);
}

TEST(LogDisplay, SurvivesAClosedPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // The read end is already closed, so a write fails with EPIPE and raises SIGPIPE, which by
  // default ends the process.
  auto display = MakeLogDisplay(fds[1]);
  Panel error = MakeErrorDialog();
  SetMessage(error, "nobody reads this");
  ShowPanel(display.get(), error);  // no SIGPIPE may end the process
  ::close(fds[1]);
  SUCCEED();
}

// Stands in for a display that asks for the process to end. The view is const but refers to the
// panel's block, so the event code set here is there for ShowPanel after Show returns.
class EndingDisplay final : public Display {
 public:
  void Show(const PanelView& panel) override {
    panel.set_event_code(kEndProcessEvent);
  }
};

TEST(ShowPanelDeathTest, EventMinus8010EndsTheProcessWithStatus3) {
  Panel progress = MakeTransferDialog();
  EndingDisplay display;
  // The call runs in a child process, so the test program survives the exit. The empty pattern
  // accepts whatever is on stderr.
  EXPECT_EXIT(ShowPanel(&display, progress), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vqrvfy
