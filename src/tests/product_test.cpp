#include <gtest/gtest.h>

#include "lib/product.hpp"

using namespace tormelbrook;

TEST(Product, SharedValuesMatchThePage) {
  EXPECT_EQ(PRODUCT_NAME, "Tormelbrook PDF");
  EXPECT_EQ(APP_VERSION, "0.3.9");
  EXPECT_EQ(APP_IDENTIFIER.size(), 18u);
  EXPECT_EQ(APP_IDENTIFIER, "de.tormelbrook.pdf");
  EXPECT_EQ(MAKER_WEB_ADDRESS.back(), '/');
  EXPECT_EQ(entry_page_url(), std::string(DESKTOP_SCHEME) + "://" + std::string(DESKTOP_HOST) + "/index.html");
}
