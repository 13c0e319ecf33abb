// SendFile and RemoveLeftover over FTP (ftp://, ftps://), through libcurl.
#ifndef VQRVFY_CLI_SUBMIT_SEND_FTP_SEND_H_
#define VQRVFY_CLI_SUBMIT_SEND_FTP_SEND_H_

#include <string>

#include "cli/submit/send/sender.h"

namespace vqrvfy::cli {

SendOutcome SendOverFtp(const SendRequest& request);

RemoveOutcome RemoveOverFtp(const SendTarget& target, const std::string& password,
                            bool require_tls, const std::string& name,
                            uint64_t only_if_smaller_than, SendClock::time_point deadline);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_FTP_SEND_H_
