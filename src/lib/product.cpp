/*
 * Supplies the address the main window opens, under the program's scheme.
 */
#include "lib/product.hpp"

namespace tormelbrook {

std::string_view entry_page_url() { return "tormelbrook://tormelbrook.localhost/index.html"; }

}  // namespace tormelbrook
