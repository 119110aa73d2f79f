// The failure box of the graphical launcher.
#pragma once

#include <string_view>

namespace launcher {

// Shows `text` in a message box with the error icon, an OK button and
// `title`, and returns when it is closed. Nothing is shown when the process
// has no interactive desktop (its window station is not visible: a service,
// a task run without a signed-in user). user32.dll is loaded only here, so
// that the launcher does not import it.
void showFailureDialog(std::string_view title, std::string_view text);

}  // namespace launcher
