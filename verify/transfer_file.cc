// The transfer file verification: reads the host's transfer file, inserts a
// missing header and generates a missing trailer, stamps the provider's
// identity into every record and writes the upload file ZELKIFTP.TRN.
#include <cstring>
#include <string>

#include "display/messages.h"
#include "layout/paths.h"
#include "verify/verification.h"

namespace vqrvfy {
namespace {

using namespace transfer_record;
constexpr FailedFile kData = FailedFile::kTransfer;

void Put(char* record, Field to, const SettingsRecord& s, Field from) {
  std::memcpy(record + to.offset, s.data() + from.offset, to.width);
}

void StampHeader(const SettingsRecord& s, char* r) {
  Put(r, kHeaderFein, s, settings::kProviderFein);
  Put(r, kHeaderSuffix, s, settings::kFeinSuffix);
  Put(r, kHeaderFtpId, s, settings::kProviderFtpId);
  Put(r, kHeaderCode, s, settings::kHeaderCode);
  Put(r, kHeaderText1, s, settings::kHeaderText1);
  Put(r, kHeaderText2, s, settings::kHeaderText2);
}

void StampTrailer(const SettingsRecord& s, char* r) {
  Put(r, kTrailerFein, s, settings::kProviderFein);
  Put(r, kTrailerSuffix, s, settings::kFeinSuffix);
  Put(r, kTrailerFtpId, s, settings::kProviderFtpId);
  Put(r, kTrailerCode, s, settings::kHeaderCode);
  Put(r, kTrailerText1, s, settings::kHeaderText1);
  Put(r, kTrailerText2, s, settings::kHeaderText2);
}

}  // namespace

Outcome TransferVerification::Open() {
  RecordFile& file = f_.transfer;
  BuildDataFilePath(v_.platform, v_.host, file.name());
  FileStatus s = file.OpenInput();
  if (!s.ok()) return message::TransferOpenFailed(s);
  file.marked_open = true;
  v_.tally.expected_record_count =
      ExpectedRecordCount(v_.host.file_size(), kBytesInFile);
  s = file.Read();
  if (!s.ok()) return message::TransferEmpty(s);
  return OpenUploadFile();
}

Outcome TransferVerification::Write(const SettingsRecord& settings) {
  char* record = f_.transfer.record();
  if (record[kType.offset] != 'H') {
    if (Outcome failed = InsertHeader(settings)) return failed;
  }
  FileStatus s;
  do {
    if (Outcome failed = HandleRecord(record, settings)) return failed;
    if (Outcome failed = HandleWholeLines(settings)) return failed;
    s = f_.transfer.Read();
  } while (s.ok());
  if (!s.eof()) {
    // A record that cannot be read whole would leave the upload file short.
    uint64_t read = v_.tally.record_count - (v_.tally.header_inserted ? 1 : 0);
    return message::ReadFailed(kData, read + 1, s);
  }
  if (!v_.tally.trailer_seen) {
    if (Outcome failed = GenerateTrailer(settings)) return failed;
  }
  // Every record must be in the file under its real name before it is
  // handed over, and before a count mismatch points the host at it.
  return CommitUploadFile();
}

// Adds one record to RecordCount; refuses a count past eight digits.
Outcome TransferVerification::CountRecord() {
  if (v_.tally.record_count >= kMaxRecordCount) return message::TooManyRecords(kData);
  ++v_.tally.record_count;
  return std::nullopt;
}

// A failed write ends the run, so the upload file is never reported ready
// when it is not whole.
Outcome TransferVerification::WriteUpload(const char* record) {
  FileStatus s = f_.upload.WriteFrom(record);
  if (s.ok()) return std::nullopt;
  return message::UploadWriteFailed(s);
}

// One record of the file, as read into the transfer file's record area:
// counted, stamped, written and shown.
Outcome TransferVerification::HandleRecord(char* record, const SettingsRecord& settings) {
  const char* out = nullptr;
  if (Outcome failed = CountAndStamp(record, settings, &out)) return failed;
  if (Outcome failed = WriteUpload(out)) return failed;
  ShowCount();
  return std::nullopt;
}

// Data records are stamped where they lie; headers and trailers go through
// their work records. *out: the record to write.
Outcome TransferVerification::CountAndStamp(char* record, const SettingsRecord& settings,
                                            const char** out) {
  if (Outcome failed = CountRecord()) return failed;
  *out = record;
  switch (record[kType.offset]) {
    case 'H':
      std::memcpy(f_.work.header.data(), record, kLength);
      StampHeader(settings, f_.work.header.data());
      *out = f_.work.header.data();
      break;
    case 'T':
      if (Outcome failed = TakeTrailer(record, settings)) return failed;
      *out = f_.work.trailer.data();
      break;
    default:
      ++v_.tally.data_record_count;
      DataStamp(settings).Put(record);
  }
  return std::nullopt;
}

void TransferVerification::ShowCount() {
  if (v_.tally.record_count % 10 == 0) v_.progress.Counted(v_.tally);
}

// The lines that lie whole in the transfer file's buffer, each as
// HandleRecord handles it, but without a copy: data records are stamped
// where they lie and written a run at a time, just as they are.
Outcome TransferVerification::HandleWholeLines(const SettingsRecord& settings) {
  const std::span<char> lines = f_.transfer.TakeWholeLines();
  char* const end = lines.data() + lines.size();
  const DataStamp stamp(settings);
  char* run = lines.data();  // stamped data records not yet written
  for (char* r = run; r != end;) {
    if (r[kType.offset] == 'H' || r[kType.offset] == 'T') {
      if (Outcome failed = WriteRun(run, r)) return failed;
      if (Outcome failed = HandleRecord(r, settings)) return failed;
      run = r += kBytesInFile;
      continue;
    }
    if (Outcome failed = StampDataRecords(stamp, &r, end)) return failed;
  }
  return WriteRun(run, end);
}

// The data records from *at up to the next header, trailer or `end`:
// counted and stamped as CountAndStamp would, with the counts in locals.
// Stores through the records would otherwise make the compiler reload the
// tally for every record.
Outcome TransferVerification::StampDataRecords(const DataStamp& stamp, char** at,
                                               char* end) {
  Tally& tally = v_.tally;
  uint64_t count = tally.record_count, data = tally.data_record_count;
  char* r = *at;
  Outcome failed;
  for (; r != end && r[kType.offset] != 'H' && r[kType.offset] != 'T'; r += kBytesInFile) {
    if (count >= kMaxRecordCount) {
      failed = message::TooManyRecords(kData);
      break;
    }
    ++count;
    ++data;
    stamp.Put(r);
    if (count % 10 == 0) {
      tally.record_count = count;
      tally.data_record_count = data;
      v_.progress.Counted(tally);
    }
  }
  tally.record_count = count;
  tally.data_record_count = data;
  *at = r;
  return failed;
}

// Whole lines in the upload file's shape, [from, to).
Outcome TransferVerification::WriteRun(const char* from, const char* to) {
  if (from == to) return std::nullopt;
  FileStatus s = f_.upload.WriteLines(from, size_t(to - from));
  if (s.ok()) return std::nullopt;
  return message::UploadWriteFailed(s);
}

// A trailer read from the file: its count becomes TrailerRecordCount, one
// higher when a header was inserted ahead of the records it counted.
Outcome TransferVerification::TakeTrailer(const char* record,
                                          const SettingsRecord& settings) {
  char* trailer = f_.work.trailer.data();
  std::memcpy(trailer, record, kLength);
  v_.tally.trailer_seen = true;
  char* count = trailer + kTrailerCount.offset;
  uint64_t stated;
  if (v_.tally.header_inserted && ParseDigits({count, kRecordCountWidth}, &stated)) {
    if (stated >= kMaxRecordCount) return message::TrailerCountTooLarge(kData);
    FormatDigits(stated + 1, count, kRecordCountWidth);
  }
  // A count that is not made of digits is left as it stands; it never
  // equals the records counted.
  std::memcpy(v_.tally.trailer_record_count.data(), count, kRecordCountWidth);
  StampTrailer(settings, trailer);
  v_.progress.TrailerRead(v_.tally.data_record_count);
  v_.tally.data_record_count = 0;
  return std::nullopt;
}

Outcome TransferVerification::InsertHeader(const SettingsRecord& settings) {
  char* header = f_.work.header.data();
  std::memset(header, ' ', kLength);
  header[kType.offset] = 'H';
  StampHeader(settings, header);
  if (Outcome failed = CountRecord()) return failed;
  if (Outcome failed = WriteUpload(header)) return failed;
  v_.tally.header_inserted = true;
  return std::nullopt;
}

Outcome TransferVerification::GenerateTrailer(const SettingsRecord& settings) {
  if (Outcome failed = CountRecord()) return failed;
  char* held = v_.tally.trailer_record_count.data();
  FormatDigits(v_.tally.record_count, held, kRecordCountWidth);
  char* trailer = f_.work.trailer.data();
  std::memset(trailer, ' ', kLength);
  trailer[kType.offset] = 'T';
  std::memcpy(trailer + kTrailerCount.offset, held, kRecordCountWidth);
  StampTrailer(settings, trailer);
  return WriteUpload(trailer);
}

Outcome TransferVerification::OpenUploadFile() {
  const char sep[2] = {v_.platform->PathSeparator(), '\0'};
  FieldBuilder name(f_.upload.name(), kPathFieldWidth);
  name.Add(f_.upload_folder).Add(sep).Add(kUploadFileName).Add(kWrittenMarker).Nul();
  if (name.cut()) {
    return message::DirectoryTooLong(kMaxDirectoryForUpload, f_.directory_length);
  }
  // The real name is removed now and the records go to a temporary that
  // takes its place only when whole; never wider open than the data.
  ReplaceOptions options;
  options.remove_first = true;
  FileInfo data;
  if (v_.platform->Inspect(f_.transfer.DiskPath(), true, &data).ok()) {
    options.mode = data.mode & 0666;
    options.expected_size = data.size;  // the upload file is about as long
  }
  FileStatus s = f_.upload.OpenOutput(options);
  f_.upload.marked_open = true;
  if (s.ok()) return std::nullopt;
  return message::UploadOpenFailed(s);
}

// Puts the upload file in place under its real name, or names the step
// that failed.
Outcome TransferVerification::CommitUploadFile() {
  FileStatus s = f_.upload.Commit();
  if (s.ok()) return std::nullopt;
  switch (f_.upload.failed_step()) {
    case ReplaceStep::kSync:
    case ReplaceStep::kClose: return message::UploadCloseFailed(s);
    case ReplaceStep::kRename: return message::UploadRenameFailed(s);
    default: return message::UploadWriteFailed(s);
  }
}

}  // namespace vqrvfy
