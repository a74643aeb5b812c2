#include "lib/application.hpp"
#include "lib/save_pdfs_to_folder.hpp"

namespace tormelbrook {

// The long commands of this program. Each entry is a TaskCommand; an empty entry answers like a
// command without handler.
void register_task_commands(TaskCommandTable& table) {
  table.save_pdfs_to_folder = save_pdfs_to_folder_command;
}

}  // namespace tormelbrook
