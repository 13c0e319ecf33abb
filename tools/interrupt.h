// Ctrl-C and friends: the command, never the module, handles them.
#ifndef VQRVFY_TOOLS_INTERRUPT_H_
#define VQRVFY_TOOLS_INTERRUPT_H_

#include <string>

namespace vqrvfy::cli {

// Installs handlers for SIGINT, SIGTERM and SIGHUP that put the terminal
// back (the progress block erased, the cursor shown, the terminal modes of
// standard input as they were at this call), remove the scratch files
// registered below, say so on stderr and end the process with 128 + the
// signal's number: 130 for Ctrl-C. With json, the outcome is also told on
// stdout as {"error":...,"exit_status":N}, as every --json outcome is.
void InstallInterruptHandlers(bool json);

// Scratch files to remove when interrupted, removed in the reverse order of
// registration (files before their folder). At most 8.
void RemoveOnInterrupt(const std::string& path);
void ForgetScratchFiles();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_INTERRUPT_H_
