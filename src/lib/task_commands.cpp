#include "lib/application.hpp"

namespace tormelbrook {

// The long commands of this program. Each entry is a TaskCommand; an empty entry answers like a
// command without handler.
void register_task_commands(TaskCommandTable& table) {
  (void)table;
}

}  // namespace tormelbrook
