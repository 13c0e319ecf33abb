// The library's C entries. Each is a thin forward; nothing throws across
// them.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <new>

#include "display/displays.h"
#include "display/handler_display.h"
#include "display/panels.h"
#include "fein/ftp_client.h"
#include "recfile/pending_temporaries.h"
#include "run/call_guard.h"
#include "run/folder_lock.h"
#include "run/last_failure.h"
#include "run/module.h"
#include "vqrvfy.h"

// The project's version, from CMake.
#ifndef VQRVFY_VERSION
#error "VQRVFY_VERSION must come from the build"
#endif

namespace vqrvfy {
namespace {

Module& ProcessModule() {
  // One set of working state for the process, as hosts expect; never
  // destroyed, so a host that calls during its own exit still finds it.
  static Module* module = new Module(
      {Platform::Default(), ProcessDisplay(), DefaultFtpClient()});
  return *module;
}

}  // namespace
}  // namespace vqrvfy

extern "C" {

VQRVFY_EXPORT void VQRVFY_CALL VQRVFY(void* transferControl, void* hostStatus,
                                      void* reportText) {
  if (!transferControl || !hostStatus || !reportText) return;
  // Taken before anything else: a call that overlaps a running one must
  // leave everything that call owns as it is.
  vqrvfy::CallGuard guard;
  try {
    vqrvfy::HostView host(transferControl, hostStatus, reportText);
    if (!guard.held()) {
      vqrvfy::RefuseOverlappingCall(host);
      return;
    }
    vqrvfy::Module& m = vqrvfy::ProcessModule();
    m.services.pause_ms = vqrvfy::PauseFromEnvironment();
    vqrvfy::KeepLastFailure(m.Call(transferControl, hostStatus, reportText));
  } catch (...) {
    // Only memory exhaustion can get here; the host learns of it as a
    // failed run. A refused call's leaves the running call's failure be.
    static_cast<uint8_t*>(transferControl)[vqrvfy::tc::kResultCode.offset] = 'E';
    if (guard.held()) vqrvfy::KeepOutOfMemory();
  }
}

VQRVFY_EXPORT void VQRVFY_CALL GS(void* panelBlock, void* panelDefinition,
                                  void* panelWork, void* panelData) {
  if (!panelBlock || !panelDefinition || !panelData) return;
  try {
    vqrvfy::ShowPanel(vqrvfy::ProcessDisplay(),
                      vqrvfy::PanelView{static_cast<uint8_t*>(panelBlock),
                                        static_cast<uint8_t*>(panelDefinition),
                                        static_cast<uint8_t*>(panelWork),
                                        static_cast<uint8_t*>(panelData)});
  } catch (...) {
  }
}

VQRVFY_EXPORT void VQRVFY_CALL GSWINAPI(void* a1, void* a2, void* a3, void* a4,
                                        void* a5, void* a6, void* a7) {
  vqrvfy::Gswapi(a1, a2, a3, a4, a5, a6, a7);
}

VQRVFY_EXPORT int32_t VQRVFY_CALL FtpOpenSession(const char* url,
                                                 const char* user,
                                                 const char* password,
                                                 uint32_t flags) {
  try {
    return vqrvfy::OpenSession(url, user, password, flags);
  } catch (...) {
    return -1;
  }
}

VQRVFY_EXPORT int32_t VQRVFY_CALL FtpSessionLogin(int32_t session) {
  return vqrvfy::SessionLogin(session);
}

VQRVFY_EXPORT void VQRVFY_CALL FtpCloseSession(int32_t session) {
  try {
    vqrvfy::CloseSession(session);
  } catch (...) {
  }
}

VQRVFY_EXPORT void VQRVFY_CALL VqrvfySetDialogHandler(VqrvfyDialogHandler handler,
                                                      void* context) {
  vqrvfy::SetDialogHandler(handler, context);
}

VQRVFY_EXPORT const char* VQRVFY_CALL VqrvfyVersion(void) { return VQRVFY_VERSION; }

VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyShowDialog(const VqrvfyDialog* dialog) {
  if (dialog == nullptr) return 0;
  try {
    int16_t code = vqrvfy::ShowWithEnvironmentDisplay(*dialog);
    return code == vqrvfy::kEndProcessEvent ? code : 0;
  } catch (...) {
    return 0;
  }
}

VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyRestoreTerminal(void) {
  return vqrvfy::RestoreTtyAfterInterrupt() ? 1 : 0;
}

VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyDiscardTemporaries(void) {
  return vqrvfy::RemovePendingTemporaries();
}

VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyHoldFolder(void) {
  static_assert(vqrvfy::kHeld == VQRVFY_HOLD_OK &&
                vqrvfy::kHeldElsewhere == VQRVFY_HOLD_BUSY &&
                vqrvfy::kNoLockFile == VQRVFY_HOLD_FAILED);
  try {
    return vqrvfy::HoldFolder(vqrvfy::Platform::Default());
  } catch (...) {
    return VQRVFY_HOLD_FAILED;
  }
}

VQRVFY_EXPORT void VQRVFY_CALL VqrvfyReleaseFolder(void) {
  vqrvfy::ReleaseFolder();
}

VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyLastFailure(VqrvfyFailure* out) {
  return vqrvfy::CopyLastFailure(out);
}

}  // extern "C"
