#include "lib/startup.hpp"

namespace tormelbrook {

// The components the application is assembled with, in order: the update component, then the
// process component (the page may call neither's own commands).
void register_components(ApplicationBuilder& builder) {
  (void)builder;
}

}  // namespace tormelbrook
