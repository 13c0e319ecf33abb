# `vqrvfy inspect`'s engine and its two reports, a library for the command
# to link. It shares the record layouts with the module and nothing else:
# its prediction is a reading of its own. JSON strings go through the
# JsonText of common/text (vqrvfy_common_text).
add_library(vqrvfy_inspect STATIC
  inspect/byte_source.cc
  inspect/printable.cc
  inspect/line_scanner.cc
  inspect/findings.cc
  inspect/predicted_messages.cc
  inspect/model.cc
  inspect/transfer_model.cc
  inspect/result_model.cc
  inspect/inspector.cc
  inspect/inspect.cc
  inspect/escape.cc
  inspect/describe.cc
  inspect/render_text.cc
  inspect/render_json.cc
)
target_link_libraries(vqrvfy_inspect PUBLIC vqrvfy_layout vqrvfy_common_text)
