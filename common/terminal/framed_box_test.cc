// The framed box, line by line.
#include "common/terminal/framed_box.h"

#include <string>

#include <gtest/gtest.h>

namespace vqrvfy {
namespace {

TEST(FramedBoxTest, Boxes) {
  struct Case {
    std::string title, message;
    size_t room;
    bool utf8;
    std::string want;
  };
  const Case cases[] = {
      {"Error!", "Return Code: 35", 80, false,
       "+-- Error! -------+\r\n"
       "| Return Code: 35 |\r\n"
       "+-----------------+\r\n"},
      // Line breaks of every kind, an empty line kept.
      {"Error!", "one\r\ntwo\rthree\n\nfour", 80, false,
       "+-- Error! --+\r\n"
       "| one        |\r\n"
       "| two        |\r\n"
       "| three      |\r\n"
       "|            |\r\n"
       "| four       |\r\n"
       "+------------+\r\n"},
      // Wrapped at a blank to the room; a word longer than a line is cut.
      {"E", "aaa bbb ccc ddd eee fff 0123456789abcdefghij", 20, false,
       "+-- E -------------+\r\n"
       "| aaa bbb ccc ddd  |\r\n"
       "| eee fff          |\r\n"
       "| 0123456789abcdef |\r\n"
       "| ghij             |\r\n"
       "+------------------+\r\n"},
      // No room below 20 columns.
      {"E", "aaa bbb ccc ddd eee", 5, false,
       "+-- E ------------+\r\n"
       "| aaa bbb ccc ddd |\r\n"
       "| eee             |\r\n"
       "+-----------------+\r\n"},
      // Control characters shown, the border whole around them.
      {"E\x07!", "x\x1b[2J\x9b", 80, false,
       "+-- E\\x07! ----+\r\n"
       "| x\\x1B[2J\\x9B |\r\n"
       "+--------------+\r\n"},
      {"E\x07!", "x", 80, false,
       "+-- E\\x07! --+\r\n"
       "| x          |\r\n"
       "+------------+\r\n"},
      // A title longer than the box is cut.
      {"A title far longer than the box", "x", 20, false,
       "+-- A title far  --+\r\n"
       "| x                |\r\n"
       "+------------------+\r\n"},
      // Latin-1 in UTF-8 where the terminal takes it.
      {"Caf\xe9", "caf\xe9", 80, true,
       "+-- Caf\xc3\xa9 --+\r\n"
       "| caf\xc3\xa9     |\r\n"
       "+----------+\r\n"},
      {"Caf\xe9", "caf\xe9", 80, false,
       "+-- Caf\xe9 --+\r\n"
       "| caf\xe9     |\r\n"
       "+----------+\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.message));
    EXPECT_EQ(FramedBox(c.title, c.message, c.room, c.utf8), c.want);
  }
}

}  // namespace
}  // namespace vqrvfy
