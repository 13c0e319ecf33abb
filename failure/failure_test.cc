// The public numbers of failures and files never change: hosts keep them.
#include "failure/failure.h"

#include <gtest/gtest.h>

#include <set>

namespace vqrvfy {
namespace {

// Holds both enums to literal numbers written out here instead of to the macros that define them,
// so a macro edited in the public header fails the test rather than changing both sides at once. A
// new enumerator needs its own row, as the loops check only what the tables list.
TEST(FailureNumbers, AreTheOnesHostsWereGiven) {
  const std::pair<Problem, int32_t> problems[] = {
      {Problem::kFolderInUse, 1},           {Problem::kFolderLockFailed, 2},
      {Problem::kDirectoryUnreadable, 3},   {Problem::kDirectoryTooLong, 4},
      {Problem::kUploadFolderNotCreated, 5}, {Problem::kDataFileOpenFailed, 6},
      {Problem::kDataFileEmpty, 7},         {Problem::kDataFileReadFailed, 8},
      {Problem::kTooManyRecords, 9},        {Problem::kTrailerCountTooLarge, 10},
      {Problem::kUploadOpenFailed, 11},     {Problem::kUploadWriteFailed, 12},
      {Problem::kUploadCloseFailed, 13},    {Problem::kUploadRenameFailed, 14},
      {Problem::kSettingsTooLong, 15},      {Problem::kControlByteInValue, 16},
      {Problem::kFeinTableNotDownloaded, 17}, {Problem::kFeinTableNotOpened, 18},
      {Problem::kFeinTableNotRead, 19},     {Problem::kProviderNotFound, 20},
      {Problem::kCountsDiffer, 21},         {Problem::kSettingsTooShort, 22},
      {Problem::kDataFileIsRunFile, 23},    {Problem::kAnotherCallRunning, 24},
      {Problem::kOutOfMemory, 25},
  };
  // Starting with the no-failure number makes a problem that took it count as a duplicate.
  std::set<int32_t> seen = {VQRVFY_FAILURE_NONE};
  for (const auto& [problem, number] : problems) {
    EXPECT_EQ(int32_t(problem), number);
    // insert().second is false when the number is already in the set: a second problem numbered 7
    // would fail here.
    EXPECT_TRUE(seen.insert(int32_t(problem)).second) << number << " given twice";
  }
  // The set shows only that no problem shares this value; this line fixes the value itself.
  EXPECT_EQ(VQRVFY_FAILURE_NONE, 0);

  const std::pair<FailedFile, int32_t> files[] = {
      {FailedFile::kNone, 0},      {FailedFile::kTransfer, 1}, {FailedFile::kResult, 2},
      {FailedFile::kUpload, 3},    {FailedFile::kSettings, 4}, {FailedFile::kFeinTable, 5},
      {FailedFile::kLock, 6},      {FailedFile::kWorkingFolder, 7},
  };
  for (const auto& [file, number] : files) EXPECT_EQ(int32_t(file), number);
}

}  // namespace
}  // namespace vqrvfy
