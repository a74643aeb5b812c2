#pragma once

#include <optional>
#include <string_view>

#include "lib/application.hpp"
#include "lib/invocation.hpp"

namespace tormelbrook {

// The eight commands the page can reach.
enum class Command {
  open_external_url,
  take_startup_pdfs,
  desktop_app_info,
  check_for_update,
  install_update,
  set_unsaved_changes,
  confirm_close_window,
  save_pdfs_to_folder,
};

// Exact, byte-for-byte recognition: the length picks the candidates, then the bytes decide.
std::optional<Command> recognise_command(std::string_view name);

// Answers whether the call was one of the eight. The five short commands are run and settled here
// on the UI thread; the three long ones move whole into a detached task. For any other name the
// call is left unsettled and false returned: the caller rejects it with the not-found text.
bool dispatch_command(Invocation&& invocation, Application& app);

// The budget of `take_startup_pdfs` on this machine; set by the platform at start.
void set_startup_pdf_budget(StartupPdfBudget budget);

}  // namespace tormelbrook
