// Receipts and ledger lines for the tests, in the shapes submit writes,
// and a working folder of their own.
#ifndef VQRVFY_CLI_RECEIPTS_RECEIPT_SAMPLES_TEST_H_
#define VQRVFY_CLI_RECEIPTS_RECEIPT_SAMPLES_TEST_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/text/json.h"

namespace vqrvfy::cli::test {

inline const std::string kShaA(64, 'a');
inline const std::string kShaB(64, 'b');
inline constexpr char kUrl[] = "ftp://prov@127.0.0.1:2121/incoming/ZELKIFTP.TRN";

// A proven receipt (size and SHA-256) of a staged file with SHA-256 `sha`
// sent to `url`, made at `ended`.
inline Json SampleReceipt(const std::string& id, const std::string& ended = "2026-12-15T07:10:45Z",
                          const std::string& sha = kShaA, const std::string& url = kUrl) {
  Json r;
  r["schema_version"] = 1;
  r["id"] = id;
  r["started"] = "2026-12-15T07:10:43Z";
  r["ended"] = ended;
  r["data_file"] = {{"path", "/abs/in.trn"}, {"size", 2480}, {"sha256", kShaB}};
  r["staged_file"] = {{"path", "/abs/work/UPLOAD/ZELKIFTP.TRN"},
                      {"size", 2500},
                      {"records", 10},
                      {"sha256", sha}};
  r["module"] = {{"result", "U"}, {"summary", {"10 records passed"}}, {"log", {"entry"}}};
  r["target"] = {{"method", "ftp"}, {"scheme", "ftp"},       {"host", "127.0.0.1"},
                 {"port", 2121},    {"folder", "incoming/"}, {"user", "prov"},
                 {"url", url}};
  r["remote"] = "ZELKIFTP.TRN";
  r["temporary"] = "ZELKIFTP.TRN.vqrvfy-1a2b3c4d.tmp";
  r["tls"] = {{"version", "TLSv1.3"}, {"cipher", "TLS_AES_256_GCM_SHA384"}};
  r["proof"] = "size and SHA-256 from the server";
  r["bytes_sent"] = 2500;
  r["sha256_sent"] = sha;
  r["server_size"] = 2500;
  r["server_sha256"] = sha;
  r["attempts"] = 1;
  r["server_replies"] = {"213 2500", "250 Rename successful."};
  return r;
}

// A ledger line: the four keys every line opens with, then `rest`'s.
inline Json LedgerLine(const std::string& event, const std::string& attempt,
                       const std::string& time, const Json& rest) {
  Json line;
  line["schema_version"] = 1;
  line["event"] = event;
  line["attempt"] = attempt;
  line["time"] = time;
  for (const auto& [key, value] : rest.items()) line[key] = value;
  return line;
}

inline Json StartLine(const std::string& attempt, const std::string& time) {
  return LedgerLine("start", attempt, time,
                    {{"data_file", "/abs/in.trn"}, {"staged_sha256", kShaA}, {"size", 2500},
                     {"target", kUrl}, {"remote", "ZELKIFTP.TRN"},
                     {"temporary", "ZELKIFTP.TRN.vqrvfy-1a2b3c4d.tmp"}, {"no_rename", false}});
}

inline Json EndLine(const std::string& attempt, const std::string& time,
                    const std::string& outcome, const Json& reason = nullptr) {
  const bool proven = outcome == "proven";
  return LedgerLine("end", attempt, time,
                    {{"outcome", outcome}, {"sent", proven || outcome == "sent, not proven"},
                     {"proven", proven}, {"receipt", proven ? Json(attempt) : Json(nullptr)},
                     {"reason", reason}});
}

inline Json AbandonedLine(const std::string& attempt, const std::string& time) {
  return LedgerLine("abandoned", attempt, time,
                    {{"temporary_removed", true}, {"said", "removed ZELKIFTP.TRN.x.tmp"}});
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Whether a case that only root can set up (a file given to another
// user) is left out here: said on stderr when it is.
inline bool LeftOutWithoutRoot(bool as_root, const std::string& name) {
  if (!as_root || ::geteuid() == 0) return false;
  std::cerr << "left out without root: " << name << "\n";
  return true;
}

// A working folder of its own, removed afterwards.
class WorkFolder {
 public:
  WorkFolder() {
    char name[] = "/tmp/vq-receipts-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string receipts() const { return path_ + "/RECEIPTS"; }

 private:
  std::string path_;
};

}  // namespace vqrvfy::cli::test

#endif  // VQRVFY_CLI_RECEIPTS_RECEIPT_SAMPLES_TEST_H_
