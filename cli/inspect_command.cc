#include "cli/inspect_command.h"

#include <unistd.h>

#include <cstdio>

#include "inspect/inspect.h"
#include "inspect/render_json.h"
#include "inspect/render_text.h"
#include "cli/files/regular_file.h"
#include "cli/output/json_output.h"
#include "cli/output/report.h"

namespace vqrvfy::cli {

int RunInspect(const CommandLine& cl) {
  const InspectOptions& o = cl.inspect;
  // FILE is taken from where the command was started, as verify takes it;
  // -C changes nothing here.
  int fd = -1;
  if (Error e = OpenRegularFile(o.file, &fd)) return ReportError(kExitFailed, *e, cl.json);
  inspect::FdSource source(fd);
  inspect::Analysis a = inspect::Inspect(
      source, o.result_file ? inspect::FileKind::kResult : inspect::FileKind::kTransfer);
  ::close(fd);
  // What `vqrvfy verify` would end in: the module's result and, after 'U',
  // the command's own check.
  const bool passes = a.read_error.empty() && a.prediction.result_code != 'E' &&
                      a.prediction.check_passes;
  const int status = passes ? kExitOk : kExitFailed;
  if (cl.json) {
    Json j = inspect::RenderJson(a, o.file);
    j["exit_status"] = status;
    PrintJson(j);
  } else {
    std::fputs(inspect::RenderText(a, o.file).c_str(), stdout);
  }
  return status;
}

}  // namespace vqrvfy::cli
