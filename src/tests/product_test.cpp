#include <gtest/gtest.h>

#include "lib/product.hpp"

using namespace tormelbrook;

// The values themselves are compared with the page's own copy by web/src/shared/product.test.ts.
TEST(Product, TheWindowOpensThePageAtTheProgramsOwnSchemeAndHost) {
  EXPECT_EQ(entry_page_url(), std::string(DESKTOP_SCHEME) + "://" + std::string(DESKTOP_HOST) + "/index.html");
}
