// Whether a step let the run go on or ended it.
#ifndef VQRVFY_RUN_FLOW_H_
#define VQRVFY_RUN_FLOW_H_

namespace vqrvfy {

// kEnded: the step ran AbortRun (error dialog, Shutdown, ResultCode 'E');
// nothing that would have followed it may run.
enum class [[nodiscard]] Flow { kGoOn, kEnded };

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_FLOW_H_
