// A build without an FTP client: no session can be opened and every fetch
// fails with a description that says so.
#include <cstring>

#include "fein/ftp_client.h"

namespace vqrvfy {
namespace {

class NoFtpClient final : public FtpClient {
 public:
  int32_t PrepareSession(int32_t, int32_t) override { return 0; }
  int32_t FetchRemoteFile(int32_t, const char*, const char*, int32_t,
                          int32_t) override {
    return -1;
  }
  int32_t ReadLastError(int32_t, char* buf, int32_t size) override {
    static const char kText[] = "This build has no FTP client.";
    if (size > 0) {
      size_t n = std::strlen(kText) < size_t(size) - 1 ? std::strlen(kText)
                                                       : size_t(size) - 1;
      std::memcpy(buf, kText, n);
      buf[n] = '\0';
    }
    return 0;
  }
};

}  // namespace

FtpClient* DefaultFtpClient() {
  static NoFtpClient* client = new NoFtpClient;
  return client;
}

int32_t OpenSession(const char*, const char*, const char*, uint32_t) {
  return -1;
}
void CloseSession(int32_t) {}

}  // namespace vqrvfy
