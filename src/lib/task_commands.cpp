#include "lib/application.hpp"
#include "lib/save_pdfs_to_folder.hpp"
#include "lib/update/update_commands.hpp"

namespace tormelbrook {

// The long commands of this program. Each entry is a TaskCommand; an empty entry answers like a
// command without handler.
void register_task_commands(TaskCommandTable& table) {
  table.save_pdfs_to_folder = save_pdfs_to_folder_command;
  table.check_for_update = update::check_for_update_command;
  table.install_update = update::install_update_command;
}

}  // namespace tormelbrook
