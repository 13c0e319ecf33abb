// The run sequence of one call, and the one place where a run ends: the
// error dialog, Shutdown, then ResultCode.
#include <cstring>

#include "display/dialogs.h"
#include "fein/fein_check.h"
#include "layout/fein_record.h"
#include "run/run.h"

namespace vqrvfy {

// Every file gets the address of the one status member, which is declared before the files and so
// is constructed before them. The settings record starts as spaces, the same state a failed
// settings read leaves.
Kept::Kept(Platform* p)
    : transfer_dialog(MakeTransferDialog()),
      error_dialog(MakeErrorDialog()),
      file_types_dialog(MakeFileTypesDialog()),
      transfer_file(p, &status, transfer_record::kLength, Organisation::kLine,
                    kPathFieldWidth, true),
      result_file(p, &status, result_record::kLength, Organisation::kLine,
                  kPathFieldWidth, true),
      upload_file(p, &status, transfer_record::kLength, Organisation::kLine,
                  kPathFieldWidth, true, NameMarker::kStripped),
      // The agency's table may carry more than its 21 characters a line.
      fein_file(p, &status, fein_record::kLength, Organisation::kLine,
                kPathFieldWidth, true, NameMarker::kKept, LongLines::kCut) {
  settings_record.fill(' ');
}

Outcome Module::Call(void* transfer_control, void* host_status, void* report_text) {
  services.display->BeginRun();
  // Declared outside the block so that the failure outlives the Run; the Run's destructor, which
  // gives up the folder lock, has finished before EndRun is called.
  Outcome failed;
  {
    // The folder is free again when the run is gone.
    Run run(services, kept, HostView(transfer_control, host_status, report_text));
    failed = run.Go();
  }
  services.display->EndRun();
  return failed;
}

// The first step to fail skips the rest, and its failure is passed to End. A file type other than
// '1' goes from start-up straight to Shutdown; with type '1', mode '1' verifies a transfer file
// and any other mode a result file.
Outcome Run::Go() {
  Outcome failed = StartUp();
  if (!failed && host_.file_type() == '1') {
    failed = host_.mode() == '1' ? VerifyTransferFile() : VerifyResultFile();
  }
  if (!failed) {
    Shutdown();
    return failed;
  }
  // The OS's words for the error behind a failed file operation.
  if (failed->reason.empty() && failed->status.os_error() != 0) {
    // Filled in before End so that the dialog and the caller get the same failure. A reason
    // already given is kept, and an OS error of 0 adds none.
    failed->reason = services_.platform->ErrorText(failed->status.os_error());
  }
  End(*failed);
  return failed;
}

Outcome Run::VerifyTransferFile() {
  TransferVerification transfer(
      ForVerification(),
      {kept_.transfer_file, kept_.upload_file, kept_.work,
       TextOf(state_.upload_folder), TextOf(state_.current_directory).size()});
  // The order matters: the provider check stands between opening and writing, so a provider
  // missing from the table ends the run before any upload record is written.
  if (Outcome failed = transfer.Open()) return failed;
  if (Outcome failed = CheckProviderFein()) return failed;
  if (Outcome failed = transfer.Write(kept_.settings_record)) return failed;
  // Set before the counts are compared: on a mismatch Go() calls End, which overwrites 'U' with
  // 'E'.
  host_.set_result('U');
  host_.PointAt(state_.upload_folder.data(), kUploadFileName);
  FinishVerification();
  return CompareCounts(host_.mode(), state_.tally);
}

Outcome Run::VerifyResultFile() {
  // The qualifier is needed because this member hides the free function of the same name.
  if (Outcome failed = vqrvfy::VerifyResultFile(ForVerification(), kept_.result_file)) {
    return failed;
  }
  // Comes before the comparison, so the final count is shown even when it is wrong: three records
  // read against a trailer stating 2 still display 3, and then the run ends with 'E'.
  FinishVerification();
  return CompareCounts(host_.mode(), state_.tally);
}

Outcome Run::CheckProviderFein() {
  FeinCheck check{services_.platform,       services_.display,
                  services_.ftp,            host_,
                  kept_.fein_file,          &kept_.status,
                  kept_.settings_record,    state_.settings_file_size,
                  TextOf(state_.fein_table_name),
                  TextOf(state_.current_directory).size()};
  return vqrvfy::CheckProviderFein(check);
}

void Run::End(const Failure& failure) {
  if (!failure.text.empty()) {
    ShowError(services_.display, kept_.error_dialog, failure);
  }
  Shutdown();
  // Last, so that it replaces a 'U' set earlier and stands only once the files are closed.
  host_.set_result('E');
}

void Run::Shutdown() {
  for (RecordFile* f : {&kept_.transfer_file, &kept_.result_file,
                        &kept_.upload_file, &kept_.fein_file}) {
    if (f->marked_open) {
      f->Close();
      // The files belong to Kept and outlive this Run; a flag left set would make a later Shutdown
      // close the file again.
      f->marked_open = false;
    }
  }
}

Verification Run::ForVerification() {
  // The run passes itself as the Progress, so the verification calls back into Counted and
  // TrailerRead. The counts must land in state_.tally, where FinishVerification and CompareCounts
  // read them.
  return {services_.platform, host_, *this, state_.tally};
}

void Run::FinishVerification() {
  // One more refresh, which also writes the progress line if no count was reported before.
  Counted(state_.tally);
  // The dialog shows the final count through the pause.
  services_.display->Flush();
  services_.platform->SleepMillis(services_.pause_ms);
}

void Run::Counted(const Tally& tally) {
  // The panel is kept between calls but this flag belongs to the Run, so each run writes its own
  // file type description over the previous one, once.
  if (!progress_line_written_) {
    WriteProgressLine(kept_.transfer_dialog, TextOf(state_.file_type_description.data(),
                                                    settings::kDescriptionWidth));
    progress_line_written_ = true;
  }
  ShowCount(services_.display, kept_.transfer_dialog, tally.record_count,
            tally.expected_record_count);
}

void Run::TrailerRead(uint64_t data_records) {
  AppendSummary(host_, state_.run_date, data_records);
}

}  // namespace vqrvfy
