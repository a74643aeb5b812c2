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
// on the UI thread, except the reading of the start-up files, which moves to the blocking pool;
// the three long ones move whole into a detached task. For any other name the
// call is left unsettled and false returned: the caller rejects it with the not-found text.
bool dispatch_command(Invocation&& invocation, Application& app);

// The most bytes of arguments a command that runs on the UI thread reads; none needs more than a
// few hundred. The page's bridge script refuses larger ones before they cross, with the same cause.
inline constexpr std::size_t SHORT_COMMAND_ARGUMENTS_MAX = 16384;
inline constexpr std::string_view OVERSIZED_ARGUMENTS_CAUSE = "the arguments are larger than 16384 bytes";
static_assert(SHORT_COMMAND_ARGUMENTS_MAX == 16384, "the cause names the bound");

// The most bytes of arguments worth carrying to the dispatcher for a command named `name`: the
// bound above for everything that runs on the UI thread, none for the long commands, which read
// theirs on their own threads. A platform leaves larger arguments unconverted
// (CommandArguments::oversized).
std::optional<std::size_t> argument_bytes_limit(std::string_view name);

// Whether the command named `name` reads arguments of the page: `url`, `hasUnsaved` or `files`.
// The others ignore whatever the page passes, so the page's bridge script sends them nothing.
bool reads_page_arguments(std::string_view name);

}  // namespace tormelbrook
