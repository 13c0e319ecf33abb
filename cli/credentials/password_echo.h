// Keeping the password out of what a server says back: a careless server
// repeats the password in a refusal ("530 Password x was refused"), and such
// a reply must reach neither the operator nor a ledger.
#ifndef VQRVFY_CLI_CREDENTIALS_PASSWORD_ECHO_H_
#define VQRVFY_CLI_CREDENTIALS_PASSWORD_ECHO_H_

#include <string>
#include <string_view>

namespace vqrvfy::cli {

// True when text holds the password, in any case of its letters, forwards
// or reversed. Such text is withheld whole, never masked: a mask would show
// where the password stood. An empty password is in no text.
bool HoldsPassword(std::string_view text, const std::string& password);

// Said in place of a server reply that held the password.
inline constexpr char kReplyWithheld[] =
    "(a server reply was withheld because it held the password)";

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CREDENTIALS_PASSWORD_ECHO_H_
