# The failure dialog (LAUNCHER_FAILURE_DIALOG): the graphical launcher shows a
# message box when the launch cannot reach the application. Only that
# program shows it; the console variant and the check do not. The box's
# title is LAUNCHER_PRODUCT, handed to the code as the definition
# LAUNCHER_PRODUCT_TEXT, a string literal of escaped UTF-8 bytes, so that any
# character survives.

# The inside of a C string literal that holds `text`'s UTF-8 bytes, each as
# a hex escape (each escape ends at the next backslash or the closing quote).
function(launcher_c_string_bytes out text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

function(launcher_failure_dialog target)
  launcher_c_string_bytes(escaped "${LAUNCHER_PRODUCT}")
  target_compile_definitions(${target} PRIVATE LAUNCHER_FAILURE_DIALOG=1
                             LAUNCHER_PRODUCT_TEXT="${escaped}")
endfunction()
