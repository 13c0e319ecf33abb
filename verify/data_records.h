// The two verifications of a data file (records in layout/data_records.h):
// the transfer file (repaired, stamped and written to the upload file) and
// the result file (read and counted).
#ifndef VQRVFY_VERIFY_DATA_RECORDS_H_
#define VQRVFY_VERIFY_DATA_RECORDS_H_

#include "layout/data_records.h"
#include "run/flow.h"

namespace vqrvfy {

class Module;

// The verification step: the transfer file when Mode is '1', else the
// result file. kEnded when it has aborted the run.
Flow VerifyDataFile(Module& m);
Flow VerifyTransferFile(Module& m);
Flow VerifyResultFile(Module& m);

// Fills a 100-character name field from Folder, the separator and FileName.
void BuildDataFilePath(Module& m, char* field);
// ExpectedRecordCount from FileSize, rounded half up.
uint64_t ExpectedRecordCount(const char* file_size8, uint64_t bytes_per_record);
// Last refresh, pause, count comparison.
void FinishVerification(Module& m);

}  // namespace vqrvfy

#endif  // VQRVFY_VERIFY_DATA_RECORDS_H_
