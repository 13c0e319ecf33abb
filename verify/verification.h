// The two verifications of a data file (records in layout/data_records.h):
// the transfer file (repaired, stamped and written to the upload file) and
// the result file (read and counted). Each returns what went wrong as a
// value; the run shows it.
#ifndef VQRVFY_VERIFY_VERIFICATION_H_
#define VQRVFY_VERIFY_VERIFICATION_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "failure/failure.h"
#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/host_view.h"
#include "layout/settings_record.h"
#include "platform/platform.h"
#include "recfile/record_file.h"

namespace vqrvfy {

// The counts of one verification. Counts are held as numbers and shown as
// digits; TrailerRecordCount keeps the trailer's own characters, which
// need not be digits.
struct Tally {
  uint64_t record_count = 0;
  uint64_t data_record_count = 0;
  uint64_t expected_record_count = 0;
  std::array<char, kRecordCountWidth> trailer_record_count;
  bool header_inserted = false;
  bool trailer_seen = false;
  Tally() { trailer_record_count.fill('0'); }
};

// The header and trailer work records of the transfer file verification.
struct WorkRecords {
  std::array<char, transfer_record::kLength> header;
  std::array<char, transfer_record::kLength> trailer;
  WorkRecords() {
    header.fill(' ');
    trailer.fill(' ');
  }
};

// What a verification tells the run as it goes.
class Progress {
 public:
  virtual ~Progress() = default;
  // Every tenth transfer record and fiftieth result record.
  virtual void Counted(const Tally& tally) = 0;
  // A trailer was read; data_records counts the data records since the
  // previous one.
  virtual void TrailerRead(uint64_t data_records) = 0;
};

// What both verifications work with.
struct Verification {
  Platform* platform;
  const HostView& host;
  Progress& progress;
  Tally& tally;
};

// What every data record of a transfer file is stamped with: the
// provider's FEIN and FTP ID, side by side at the record's end, put in as
// one piece.
class DataStamp {
 public:
  explicit DataStamp(const SettingsRecord& s) {
    using namespace transfer_record;
    static_assert(kDataFein.end() == kDataFtpId.offset);
    std::memcpy(bytes_.data(), s.data() + settings::kProviderFein.offset, kDataFein.width);
    std::memcpy(bytes_.data() + kDataFein.width, s.data() + settings::kProviderFtpId.offset,
                kDataFtpId.width);
  }
  void Put(char* record) const {
    std::memcpy(record + transfer_record::kDataFein.offset, bytes_.data(), bytes_.size());
  }

 private:
  std::array<char, transfer_record::kDataFein.width + transfer_record::kDataFtpId.width>
      bytes_;
};

// The transfer file verification, in the two parts that the FEIN check
// separates.
class TransferVerification {
 public:
  struct Files {
    RecordFile& transfer;
    RecordFile& upload;
    WorkRecords& work;
    std::string_view upload_folder;  // its field's text
    size_t directory_length;         // the current directory's, for messages
  };
  TransferVerification(const Verification& v, const Files& files)
      : v_(v), f_(files) {}
  // Opens the transfer file, reads its first record (it waits in the record
  // area through the FEIN check) and opens the upload file.
  Outcome Open();
  // Writes the header, every record and the trailer, stamped from the
  // settings record, and puts the upload file in place under its real name.
  Outcome Write(const SettingsRecord& settings);

 private:
  Outcome OpenUploadFile();
  Outcome CountRecord();
  Outcome WriteUpload(const char* record);
  Outcome HandleRecord(char* record, const SettingsRecord& settings);
  Outcome CountAndStamp(char* record, const SettingsRecord& settings, const char** out);
  void ShowCount();
  Outcome HandleWholeLines(const SettingsRecord& settings);
  Outcome StampDataRecords(const DataStamp& stamp, char** at, char* end);
  Outcome WriteRun(const char* from, const char* to);
  Outcome TakeTrailer(const char* record, const SettingsRecord& settings);
  Outcome InsertHeader(const SettingsRecord& settings);
  Outcome GenerateTrailer(const SettingsRecord& settings);
  Outcome CommitUploadFile();

  Verification v_;
  Files f_;
};

// Reads and counts the result file, summing its trailers' counts.
Outcome VerifyResultFile(const Verification& v, RecordFile& file);

// The trailers' count against the records counted: a transfer run's
// mismatch has its message, a result run's none.
Outcome CompareCounts(char mode, const Tally& tally);

// Fills a 100-character name field from Folder, the separator and FileName.
void BuildDataFilePath(Platform* platform, const HostView& host, char* field);
// ExpectedRecordCount from FileSize, rounded half up.
uint64_t ExpectedRecordCount(const char* file_size8, uint64_t bytes_per_record);

}  // namespace vqrvfy

#endif  // VQRVFY_VERIFY_VERIFICATION_H_
