# `vqrvfy inspect`'s engine and its two reports, a library for the command
# to link. It shares the record layouts with the module and nothing else:
# its prediction is a reading of its own. JSON strings go through the
# command's JsonText (vqrvfy_cli_text).
add_library(vqrvfy_inspect STATIC
  tools/inspect/byte_source.cc
  tools/inspect/printable.cc
  tools/inspect/line_scanner.cc
  tools/inspect/problems.cc
  tools/inspect/predicted_messages.cc
  tools/inspect/model.cc
  tools/inspect/transfer_model.cc
  tools/inspect/result_model.cc
  tools/inspect/inspector.cc
  tools/inspect/inspect.cc
  tools/inspect/escape.cc
  tools/inspect/describe.cc
  tools/inspect/render_text.cc
  tools/inspect/render_json.cc
)
target_link_libraries(vqrvfy_inspect PUBLIC vqrvfy_layout vqrvfy_cli_text)
