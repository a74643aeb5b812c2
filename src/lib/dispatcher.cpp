#include "lib/dispatcher.hpp"

#include <array>

#include "lib/app_info.hpp"
#include "lib/close_protocol.hpp"
#include "lib/external_urls.hpp"
#include "lib/update/update_commands.hpp"

namespace tormelbrook {

namespace {

struct Candidate {
  std::string_view name;
  Command command;
};

// A short command runs on the UI thread, and none needs more than a few bytes: anything larger is
// refused before it is parsed, so a huge argument cannot freeze the window.
std::optional<std::string> oversized_arguments(const Invocation& invocation, std::string_view key) {
  if (invocation.arguments.size() <= SHORT_COMMAND_ARGUMENTS_MAX) return std::nullopt;
  return argument_failure_text(invocation.command, key, OVERSIZED_ARGUMENTS_CAUSE);
}

CommandOutcome run_short_command(Command command, Invocation& invocation, Application& app) {
  switch (command) {
    case Command::open_external_url: {
      if (auto refused = oversized_arguments(invocation, "url")) return CommandOutcome::rejected(*refused);
      auto url = read_string_argument(invocation.arguments, invocation.command, "url");
      if (!url) return CommandOutcome::rejected(url.error());
      return open_external_url(*url, *app.platform().url_opener);
    }
    case Command::desktop_app_info:
      return CommandOutcome::resolved(desktop_app_info(app.config(), update::update_channel_of(app)));
    case Command::set_unsaved_changes: {
      if (auto refused = oversized_arguments(invocation, "hasUnsaved")) return CommandOutcome::rejected(*refused);
      auto has_unsaved = read_bool_argument(invocation.arguments, invocation.command, "hasUnsaved");
      if (!has_unsaved) return CommandOutcome::rejected(has_unsaved.error());
      auto open_files = read_open_files(invocation.arguments, invocation.command);
      if (!open_files) return CommandOutcome::rejected(open_files.error());
      return set_unsaved_changes(app, *has_unsaved, std::move(*open_files));
    }
    case Command::confirm_close_window: {
      if (!invocation.calling_window) {
        return CommandOutcome::rejected(calling_window_failure_text(invocation.command));
      }
      return confirm_close_window(app, *invocation.calling_window);
    }
    default:
      return CommandOutcome::rejected(command_not_found_text(invocation.command));
  }
}

const TaskCommand& task_command(Command command, const TaskCommandTable& table) {
  switch (command) {
    case Command::save_pdfs_to_folder: return table.save_pdfs_to_folder;
    case Command::check_for_update: return table.check_for_update;
    default: return table.install_update;
  }
}

}  // namespace

std::optional<Command> recognise_command(std::string_view name) {
  static constexpr std::array<Candidate, 8> BY_LENGTH{{
      {"install_update", Command::install_update},
      {"desktop_app_info", Command::desktop_app_info},
      {"check_for_update", Command::check_for_update},
      {"open_external_url", Command::open_external_url},
      {"take_startup_pdfs", Command::take_startup_pdfs},
      {"set_unsaved_changes", Command::set_unsaved_changes},
      {"save_pdfs_to_folder", Command::save_pdfs_to_folder},
      {"confirm_close_window", Command::confirm_close_window},
  }};
  for (const Candidate& candidate : BY_LENGTH) {
    if (candidate.name.size() == name.size() && candidate.name == name) return candidate.command;
  }
  return std::nullopt;
}

bool reads_page_arguments(std::string_view name) {
  const std::optional<Command> command = recognise_command(name);
  return command == Command::open_external_url || command == Command::set_unsaved_changes ||
         command == Command::save_pdfs_to_folder;
}

std::optional<std::size_t> argument_bytes_limit(std::string_view name) {
  switch (recognise_command(name).value_or(Command::desktop_app_info)) {
    case Command::check_for_update:
    case Command::install_update:
    case Command::save_pdfs_to_folder:
      return std::nullopt;
    default:
      return SHORT_COMMAND_ARGUMENTS_MAX;
  }
}

namespace {

// The list changes hands on the UI thread, so the first call empties it; the files are read and
// encoded on the blocking pool, where a slow disk or a large file holds up no window.
void hand_over_startup_pdfs(Invocation& invocation, Application& app) {
  StartupArguments taken = take_startup_pdf_paths(app.startup_pdfs());
  if (taken.paths.empty() && taken.skipped.empty()) {
    invocation.responder->settle(CommandOutcome::resolved("[]"));
    return;
  }
  app.task_runtime().spawn_blocking_detached(
      [taken = std::move(taken), responder = invocation.responder, budget = app.startup_pdf_budget()] {
        std::string answer = "[]";
        try {
          answer = startup_pdfs_answer(taken, budget);
        } catch (const std::exception&) {
          // Out of memory while reading: the command never fails, the page gets no files.
        }
        responder->settle(CommandOutcome::resolved(std::move(answer)));
      });
}

}  // namespace

bool dispatch_command(Invocation&& invocation, Application& app) {
  auto command = recognise_command(invocation.command);
  if (!command) return false;

  switch (*command) {
    case Command::take_startup_pdfs:
      hand_over_startup_pdfs(invocation, app);
      return true;
    case Command::check_for_update:
    case Command::install_update:
    case Command::save_pdfs_to_folder: {
      // The task reads its own arguments: nothing of a possibly large `files` is parsed here.
      app.task_runtime().spawn([invocation = std::move(invocation), &app, command = *command]() mutable {
        const TaskCommand& body = task_command(command, app.task_commands());
        TaskCall call{invocation, app};
        TaskAnswer outcome = CommandOutcome::rejected(command_not_found_text(invocation.command));
        if (body) {
          try {
            outcome = body(call);
          } catch (const std::exception& e) {
            // A body that throws must still settle the call, and must not end the worker.
            outcome = CommandOutcome::rejected(task_failure_text(invocation.command, e.what()));
          }
        }
        if (outcome) invocation.responder->settle(std::move(*outcome));
      });
      return true;
    }
    default: {
      CommandOutcome outcome = run_short_command(*command, invocation, app);
      invocation.responder->settle(std::move(outcome));
      return true;
    }
  }
}

}  // namespace tormelbrook
