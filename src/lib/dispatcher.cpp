#include "lib/dispatcher.hpp"

#include <array>

#include "lib/app_info.hpp"
#include "lib/close_protocol.hpp"
#include "lib/external_urls.hpp"

namespace tormelbrook {

namespace {

struct Candidate {
  std::string_view name;
  Command command;
};

StartupPdfBudget startup_pdf_budget_in_force{1ULL << 30};

CommandOutcome run_short_command(Command command, Invocation& invocation, Application& app) {
  switch (command) {
    case Command::open_external_url: {
      auto url = read_string_argument(invocation.arguments, invocation.command, "url");
      if (!url) return CommandOutcome::rejected(url.error());
      return open_external_url(*url, *app.platform().url_opener);
    }
    case Command::take_startup_pdfs:
      return CommandOutcome::resolved(take_startup_pdfs(app.startup_pdfs(), startup_pdf_budget_in_force));
    case Command::desktop_app_info:
      return CommandOutcome::resolved(desktop_app_info(app.config()));
    case Command::set_unsaved_changes: {
      auto has_unsaved = read_bool_argument(invocation.arguments, invocation.command, "hasUnsaved");
      if (!has_unsaved) return CommandOutcome::rejected(has_unsaved.error());
      return set_unsaved_changes(*has_unsaved);
    }
    case Command::confirm_close_window: {
      if (!invocation.calling_window) {
        return CommandOutcome::rejected(calling_window_failure_text(invocation.command));
      }
      return confirm_close_window(*invocation.calling_window);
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

void set_startup_pdf_budget(StartupPdfBudget budget) { startup_pdf_budget_in_force = budget; }

bool dispatch_command(Invocation&& invocation, Application& app) {
  auto command = recognise_command(invocation.command);
  if (!command) return false;

  switch (*command) {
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
