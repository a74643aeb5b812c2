#include "lib/startup.hpp"
#include "lib/update/updater.hpp"

namespace tormelbrook {

// The components the application is assembled with, in order: the update component, then the
// process component (the page may call neither's own commands).
void register_components(ApplicationBuilder& builder, const std::vector<std::string>& arguments,
                         const update::UpdateTarget& update_target) {
  builder.add_component("updater", std::make_unique<update::UpdateComponent>(arguments, update_target));
}

}  // namespace tormelbrook
