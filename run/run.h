// One VQRVFY call: the run sequence, and the state the call owns.
#ifndef VQRVFY_RUN_RUN_H_
#define VQRVFY_RUN_RUN_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "failure/failure.h"
#include "layout/host_view.h"
#include "layout/paths.h"
#include "layout/settings_record.h"
#include "run/module.h"
#include "verify/verification.h"

namespace vqrvfy {

// Fixed by start-up, counted by the verification; gone when the call
// returns.
struct RunState {
  std::array<char, 8> run_date{};  // CCYYMMDD
  std::array<char, settings::kDescriptionWidth + 1> file_type_description{};
  std::array<char, kDirectoryFieldWidth> current_directory{};
  std::array<char, kPathFieldWidth> upload_folder{};
  std::array<char, kPathFieldWidth> fein_table_name{};
  std::array<char, kDirectoryFieldWidth> search_pattern{};
  std::optional<uint64_t> settings_file_size;  // as start-up found FTPQDA.CFG
  Tally tally;
  // The working folder's lock, held by a transfer run until it returns
  // (empty when the host holds the folder itself).
  std::unique_ptr<LockFile> lock;
};

class Run final : private Progress {
 public:
  Run(const Services& services, Kept& kept, HostView host)
      : services_(services), kept_(kept), host_(host) {}

  // Start-up, the verification when file type 1 asks for it, shutdown.
  // Leaves ResultCode ' ', 'U' or 'E'; returns the failure that ended the
  // run ('E'), with the system's reason.
  Outcome Go();

  // The steps, in the order Go() takes them.
  Outcome StartUp();
  Outcome VerifyTransferFile();
  Outcome VerifyResultFile();
  Outcome CheckProviderFein();

  // Ends the run on a failure: the error dialog (where the failure has a
  // message), Shutdown, ResultCode 'E'.
  void End(const Failure& failure);
  // Closes every data file whose open flag is set.
  void Shutdown();

  const RunState& state() const { return state_; }

 private:
  Verification ForVerification();
  // The last refresh and the pause, with the final count on screen.
  void FinishVerification();
  void Counted(const Tally& tally) override;
  void TrailerRead(uint64_t data_records) override;

  // Start-up's pieces (run/startup.cc).
  void FixRunDate();
  void PickFileTypeDescription();
  Outcome LockFolder();
  Outcome BuildPaths();
  size_t ReadCurrentDirectory();
  bool WritesInFolder() const;
  // The data file must not be a file the run removes or replaces
  // (run/own_files.cc).
  Outcome RefuseRunFileAsData();
  void RemoveLeftovers();

  Services services_;
  Kept& kept_;
  HostView host_;
  RunState state_;
  bool progress_line_written_ = false;  // it holds for the whole run
};

// Appends the 60-character summary line to ReportText (cut when the buffer
// is nearly full) and one LogEntry (at most 50) for a trailer's data
// records, dated with the run date (CCYYMMDD).
void AppendSummary(HostView& host, const std::array<char, 8>& run_date,
                   uint64_t data_records);

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_RUN_H_
