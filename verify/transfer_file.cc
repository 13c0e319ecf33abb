// The transfer file verification: reads the host's transfer file, inserts a
// missing header and generates a missing trailer, stamps the provider's
// identity into every record and writes the upload file ZELKIFTP.TRN.
#include <cstring>
#include <string>

#include "display/dialogs.h"
#include "run/module.h"
#include "verify/data_records.h"

namespace vqrvfy {
namespace {

using namespace transfer_record;
constexpr std::string_view kKind = "Transfer";

void Put(char* record, Field to, Module& m, Field from) {
  std::memcpy(record + to.offset, m.settings(from), to.width);
}

void StampHeader(Module& m, char* r) {
  Put(r, kHeaderFein, m, settings::kProviderFein);
  Put(r, kHeaderSuffix, m, settings::kFeinSuffix);
  Put(r, kHeaderFtpId, m, settings::kProviderFtpId);
  Put(r, kHeaderCode, m, settings::kHeaderCode);
  Put(r, kHeaderText1, m, settings::kHeaderText1);
  Put(r, kHeaderText2, m, settings::kHeaderText2);
}

void StampTrailer(Module& m, char* r) {
  Put(r, kTrailerFein, m, settings::kProviderFein);
  Put(r, kTrailerSuffix, m, settings::kFeinSuffix);
  Put(r, kTrailerFtpId, m, settings::kProviderFtpId);
  Put(r, kTrailerCode, m, settings::kHeaderCode);
  Put(r, kTrailerText1, m, settings::kHeaderText1);
  Put(r, kTrailerText2, m, settings::kHeaderText2);
}

// Adds one record to RecordCount; refuses a count past eight digits.
Flow CountRecord(Module& m) {
  if (m.record_count >= kMaxRecordCount) {
    message::TooManyRecords(m, kKind);
    return AbortRun(m);
  }
  ++m.record_count;
  return Flow::kGoOn;
}

// Writes a record to the upload file; a failed write ends the run, so the
// upload file is never reported ready when it is not whole.
Flow WriteUpload(Module& m, const char* record) {
  FileStatus s = m.upload_file.WriteFrom(record);
  if (s.ok()) return Flow::kGoOn;
  message::UploadWriteFailed(m, s);
  return AbortRun(m);
}

// A trailer read from the file: its count becomes TrailerRecordCount, one
// higher when a header was inserted ahead of the records it counted.
Flow TakeTrailer(Module& m, const char* record) {
  std::memcpy(m.trailer_record.data(), record, kLength);
  m.trailer_seen = true;
  char* count = m.trailer_record.data() + kTrailerCount.offset;
  uint64_t stated;
  if (m.header_inserted && ParseDigits({count, kRecordCountWidth}, &stated)) {
    if (stated >= kMaxRecordCount) {
      message::TrailerCountTooLarge(m, kKind);
      return AbortRun(m);
    }
    FormatDigits(stated + 1, count, kRecordCountWidth);
  }
  // A count that is not made of digits is left as it stands; it never
  // equals the records counted.
  std::memcpy(m.trailer_record_count.data(), count, kRecordCountWidth);
  StampTrailer(m, m.trailer_record.data());
  AppendSummary(m);
  return Flow::kGoOn;
}

// One record of the file, as read into the transfer file's record area:
// counted, stamped and written. Data records are stamped where they lie;
// headers and trailers go through their work records.
Flow HandleRecord(Module& m, char* record) {
  if (CountRecord(m) == Flow::kEnded) return Flow::kEnded;
  const char* out = record;
  switch (record[kType.offset]) {
    case 'H':
      std::memcpy(m.header_record.data(), record, kLength);
      StampHeader(m, m.header_record.data());
      out = m.header_record.data();
      break;
    case 'T':
      if (TakeTrailer(m, record) == Flow::kEnded) return Flow::kEnded;
      out = m.trailer_record.data();
      break;
    default:
      ++m.data_record_count;
      Put(record, kDataFein, m, settings::kProviderFein);
      Put(record, kDataFtpId, m, settings::kProviderFtpId);
  }
  if (WriteUpload(m, out) == Flow::kEnded) return Flow::kEnded;
  if (m.record_count % 10 == 0) RefreshProgress(m);
  return Flow::kGoOn;
}

Flow InsertHeader(Module& m) {
  m.header_record.fill(' ');
  m.header_record[kType.offset] = 'H';
  StampHeader(m, m.header_record.data());
  if (CountRecord(m) == Flow::kEnded) return Flow::kEnded;
  if (WriteUpload(m, m.header_record.data()) == Flow::kEnded) return Flow::kEnded;
  m.header_inserted = true;
  return Flow::kGoOn;
}

Flow GenerateTrailer(Module& m) {
  if (CountRecord(m) == Flow::kEnded) return Flow::kEnded;
  FormatDigits(m.record_count, m.trailer_record_count.data(), kRecordCountWidth);
  m.trailer_record.fill(' ');
  m.trailer_record[kType.offset] = 'T';
  std::memcpy(m.trailer_record.data() + kTrailerCount.offset,
              m.trailer_record_count.data(), kRecordCountWidth);
  StampTrailer(m, m.trailer_record.data());
  return WriteUpload(m, m.trailer_record.data());
}

Flow OpenUploadFile(Module& m) {
  const char sep[2] = {m.services.platform->PathSeparator(), '\0'};
  FieldBuilder name(m.upload_file.name(), kPathFieldWidth);
  name.Add(TextOf(m.upload_folder)).Add(sep).Add(kUploadFileName)
      .Add(kWrittenMarker).Nul();
  if (name.cut()) {
    message::DirectoryTooLong(m, kMaxDirectoryForUpload,
                              TextOf(m.current_directory).size());
    return AbortRun(m);
  }
  // The real name is removed now and the records go to a temporary that
  // takes its place only when whole; never wider open than the data.
  ReplaceOptions options;
  options.remove_first = true;
  FileInfo data;
  if (m.services.platform->Inspect(m.transfer_file.DiskPath(), true, &data).ok()) {
    options.mode = data.mode & 0666;
  }
  FileStatus s = m.upload_file.OpenOutput(options);
  m.upload_file.marked_open = true;
  if (s.ok()) return Flow::kGoOn;
  message::UploadOpenFailed(m, s);
  return AbortRun(m);
}

// Puts the upload file in place under its real name, or ends the run
// naming the step that failed.
Flow CommitUploadFile(Module& m) {
  FileStatus s = m.upload_file.Commit();
  if (s.ok()) return Flow::kGoOn;
  switch (m.upload_file.failed_step()) {
    case ReplaceStep::kSync:
    case ReplaceStep::kClose: message::UploadCloseFailed(m, s); break;
    case ReplaceStep::kRename: message::UploadRenameFailed(m, s); break;
    default: message::UploadWriteFailed(m, s);
  }
  return AbortRun(m);
}

}  // namespace

Flow VerifyTransferFile(Module& m) {
  BuildDataFilePath(m, m.transfer_file.name());
  FileStatus s = m.transfer_file.OpenInput();
  if (!s.ok()) {
    message::TransferOpenFailed(m, s);
    return AbortRun(m);
  }
  m.transfer_file.marked_open = true;
  m.expected_record_count =
      ExpectedRecordCount(m.tc_field(tc::kFileSize), kBytesInFile);

  s = m.transfer_file.Read();
  if (!s.ok()) {
    message::TransferEmpty(m, s);
    return AbortRun(m);
  }
  // The first record waits in the record area through the FEIN check, which
  // reads only its own file.
  char* record = m.transfer_file.record();

  if (OpenUploadFile(m) == Flow::kEnded) return Flow::kEnded;
  if (CheckProviderFein(m) == Flow::kEnded) return Flow::kEnded;
  if (record[kType.offset] != 'H' && InsertHeader(m) == Flow::kEnded) {
    return Flow::kEnded;
  }

  for (;;) {
    if (HandleRecord(m, record) == Flow::kEnded) return Flow::kEnded;
    s = m.transfer_file.Read();
    if (!s.ok()) break;
  }
  if (!s.eof()) {
    // A record that cannot be read whole would leave the upload file short.
    uint64_t read = m.record_count - (m.header_inserted ? 1 : 0);
    message::ReadFailed(m, kKind, read + 1, s);
    return AbortRun(m);
  }
  if (!m.trailer_seen && GenerateTrailer(m) == Flow::kEnded) return Flow::kEnded;

  // Every record must be in the file under its real name before it is
  // handed over, and before a count mismatch points the host at it.
  if (CommitUploadFile(m) == Flow::kEnded) return Flow::kEnded;
  m.set_result('U');
  std::memcpy(m.tc_field(tc::kFolder), m.upload_folder.data(), kPathFieldWidth);
  // The name, a NUL, blanks to the end of the field.
  std::memset(m.tc_field(tc::kFileName), ' ', tc::kFileName.width);
  FieldBuilder(m.tc_field(tc::kFileName), tc::kFileName.width)
      .Add(kUploadFileName).Nul();
  FinishVerification(m);
  return Flow::kGoOn;
}

}  // namespace vqrvfy
