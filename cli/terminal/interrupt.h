// Ctrl-C and friends: the command, never the module, handles them.
#ifndef VQRVFY_CLI_TERMINAL_INTERRUPT_H_
#define VQRVFY_CLI_TERMINAL_INTERRUPT_H_

#include <termios.h>

#include <atomic>
#include <string>

namespace vqrvfy::cli {

// Installs handlers for the signals that would end the command (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM) that put the terminal
// back (the progress block or the fetch line erased, whichever display drew
// it, the cursor shown, the terminal modes of standard input as they were
// at this call or as HoldTerminalModes names them), remove the scratch files
// registered below, say so on stderr and end the process with 128 + the
// signal's number, as a shell reports it: 130 for Ctrl-C, 131 for Ctrl-\.
// With json, the outcome is also told on
// stdout as {"schema_version":1,"error":...,"exit_status":N}, as every
// --json outcome is; with says_sent (submit), followed by
// "sent":false,"proven":false: a signal that ends the command at once
// comes before a send starts (DeferInterrupts).
void InstallInterruptHandlers(bool json, bool says_sent = false);

// Standard input's modes as they were before code that changes them for a
// while (the error box's wait for a key): put back when interrupted, until
// ReleaseTerminalModes says they are back.
void HoldTerminalModes(const struct termios& before);
void ReleaseTerminalModes();

// Once a send starts, the signals above only stop it: the handler notes
// the first in *flag (which must live to the end of the process) and
// returns, and the command ends the send (its cleanup bounded in time),
// records what happened, reports it and ends with 128 + the signal itself.
// Every later signal is ignored, so that nothing cuts the record of what
// was sent short or puts a second, wrong outcome beside it.
void DeferInterrupts(std::atomic<int>* flag);

// Scratch files to remove when interrupted, removed in the reverse order of
// registration (files before their folder). At most 8.
void RemoveOnInterrupt(const std::string& path);
void ForgetScratchFiles();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_INTERRUPT_H_
