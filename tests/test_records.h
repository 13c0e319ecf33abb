// Records of the data files, built for the tests on the layouts: the one
// builder that the unit tests, the staged-file check's tests and the soak
// host share. Header-only, so that a host that loads the module only
// through its library (the soak host) can use it without the module's code.
#ifndef VQRVFY_TESTS_TEST_RECORDS_H_
#define VQRVFY_TESTS_TEST_RECORDS_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/field.h"

namespace vqrvfy::test {

// `value` written into `field` of `record`, cut or filled with blanks to
// the field's width.
inline void PutField(std::string* record, Field field, std::string_view value) {
  std::string padded(value.substr(0, field.width));
  padded.resize(field.width, ' ');
  record->replace(field.offset, field.width, padded);
}

// ---- Transfer records (no line end) --------------------------------------

// A transfer record of `fill` with its type.
inline std::string TransferRecord(char type, char fill) {
  std::string r(transfer_record::kLength, fill);
  r[transfer_record::kType.offset] = type;
  return r;
}

// `trailer` with its record count set to `count`.
inline std::string WithCount(std::string trailer, uint64_t count) {
  FormatDigits(count, trailer.data() + transfer_record::kTrailerCount.offset,
               transfer_record::kTrailerCount.width);
  return trailer;
}

inline std::string TransferHeader(char fill = 'h') {
  return TransferRecord('H', fill);
}

// Data record `n`: "DATA" and n in nine digits before the type 'D', so that
// each record differs from the next.
inline std::string TransferData(int n, char fill = 'd') {
  std::string r = TransferRecord('D', fill);
  char label[32];
  std::snprintf(label, sizeof label, "DATA%09d", n);
  r.replace(0, transfer_record::kType.offset, label);
  return r;
}

inline std::string TransferTrailer(uint64_t count, char fill = 't') {
  return WithCount(TransferRecord('T', fill), count);
}

// The provider's fields, as the module stamps them from the settings and
// the FEIN table.
struct Provider {
  std::string fein, suffix, ftp_id, code, text1, text2;
};

// `record` as the module writes it: the provider's fields where its type
// has them, each filled with blanks to its width.
inline std::string Stamped(std::string r, const Provider& p) {
  namespace tr = transfer_record;
  switch (r[tr::kType.offset]) {
    case 'H':
      for (auto [field, value] : {std::pair{tr::kHeaderFein, &p.fein},
                                  {tr::kHeaderSuffix, &p.suffix},
                                  {tr::kHeaderFtpId, &p.ftp_id},
                                  {tr::kHeaderCode, &p.code},
                                  {tr::kHeaderText1, &p.text1},
                                  {tr::kHeaderText2, &p.text2}}) {
        PutField(&r, field, *value);
      }
      break;
    case 'T':
      for (auto [field, value] : {std::pair{tr::kTrailerFein, &p.fein},
                                  {tr::kTrailerSuffix, &p.suffix},
                                  {tr::kTrailerFtpId, &p.ftp_id},
                                  {tr::kTrailerCode, &p.code},
                                  {tr::kTrailerText1, &p.text1},
                                  {tr::kTrailerText2, &p.text2}}) {
        PutField(&r, field, *value);
      }
      break;
    default:
      PutField(&r, tr::kDataFein, p.fein);
      PutField(&r, tr::kDataFtpId, p.ftp_id);
  }
  return r;
}

// ---- Result records (no line end) ----------------------------------------

// A result record of 'r's with its type; a trailer ('T') carries `count`.
// It holds a 'T' at the transfer record's type offset too, which means
// nothing in a result record.
inline std::string ResultRecord(char type, uint64_t count = 0) {
  std::string r(result_record::kLength, 'r');
  r[transfer_record::kType.offset] = 'T';
  r[result_record::kType.offset] = type;
  if (type == 'T') {
    FormatDigits(count, r.data() + result_record::kTrailerCount.offset,
                 result_record::kTrailerCount.width);
  }
  return r;
}

// Joins records with CR LF after each.
inline std::string Lines(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r + "\r\n";
  return out;
}

}  // namespace vqrvfy::test

#endif  // VQRVFY_TESTS_TEST_RECORDS_H_
