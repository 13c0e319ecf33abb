// The failure a host is handed: the run's Failure in the C struct's fields,
// and the process's last one as it is kept and copied out.
#include "run/last_failure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/messages.h"

namespace vqrvfy {
namespace {

TEST(LastFailure, TheRunsFailureInTheHostsFields) {
  Failure read = message::ReadFailed(FailedFile::kResult, 42, FileStatus::BadLength());
  VqrvfyFailure f = ToHostFailure(read);
  EXPECT_EQ(f.size, sizeof f);
  EXPECT_EQ(f.failure, VQRVFY_FAILURE_DATA_FILE_READ_FAILED);
  EXPECT_EQ(f.file, VQRVFY_FILE_RESULT);
  EXPECT_EQ(f.record, 42u);
  EXPECT_STREQ(f.status, "04");
  EXPECT_STREQ(f.reason, "");
  EXPECT_STREQ(f.message,
               "VERIFICATION ERROR: Reading record 42 of VQR Result file!\r\n\r\nReturn Code: 04");

  // The message as a dialog shows it: up to its NUL, trailing blanks gone;
  // texts too long for their fields cut, never unterminated.
  Failure long_one{Problem::kFolderLockFailed, FileStatus::Success(),
                   "message   " + std::string(1, '\0') + "after the NUL", FailedFile::kLock,
                   uint64_t(1) << 40, std::string(300, 'r')};
  f = ToHostFailure(long_one);
  EXPECT_STREQ(f.message, "message");
  EXPECT_EQ(std::string(f.reason), std::string(VQRVFY_FAILURE_REASON_SIZE - 1, 'r'));
  EXPECT_EQ(f.record, UINT32_MAX);
  long_one.text = std::string(3000, 'm');
  f = ToHostFailure(long_one);
  EXPECT_EQ(std::strlen(f.message), size_t(VQRVFY_FAILURE_MESSAGE_SIZE - 1));

  f = ToHostFailure(std::nullopt);
  EXPECT_EQ(f.failure, VQRVFY_FAILURE_NONE);
  EXPECT_EQ(f.file, VQRVFY_FILE_NONE);
  EXPECT_STREQ(f.status, "00");
}

TEST(LastFailure, KeptForTheProcessAndCopiedOut) {
  VqrvfyFailure f;
  std::memset(&f, 0, sizeof f);
  f.size = sizeof f;
  KeepOutOfMemory();
  EXPECT_EQ(CopyLastFailure(&f), VQRVFY_FAILURE_OUT_OF_MEMORY);
  EXPECT_STREQ(f.message, "");
  KeepLastFailure(message::UploadWriteFailed(FileStatus::DeviceFull()));
  EXPECT_EQ(CopyLastFailure(&f), VQRVFY_FAILURE_UPLOAD_WRITE_FAILED);
  EXPECT_STREQ(f.status, "34");
  KeepLastFailure(std::nullopt);
  EXPECT_EQ(CopyLastFailure(&f), VQRVFY_FAILURE_NONE);
  EXPECT_EQ(CopyLastFailure(nullptr), -1);
}

}  // namespace
}  // namespace vqrvfy
