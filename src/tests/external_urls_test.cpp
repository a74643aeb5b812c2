/*
 * Tests that open_external_url passes an address to the opener only when it equals an entry of
 * ALLOWED_EXTERNAL_URLS byte for byte, answering "null" on success. Any difference in case,
 * blanks, query, fragment or path is refused with a fixed German sentence before the opener is
 * called. An opener that cannot start yields a sentence of its own.
 */
#include <gtest/gtest.h>

#include "lib/external_urls.hpp"
#include "test_support.hpp"

using namespace tormelbrook;

TEST(ExternalUrls, OpensExactlyTheSixAllowedAddresses) {
  for (std::string_view url : ALLOWED_EXTERNAL_URLS) {
    // A fresh fake per address, so opened holds exactly the one call made for it.
    fakes::FakeUrlOpener opener;
    CommandOutcome outcome = open_external_url(url, opener);
    EXPECT_TRUE(outcome.ok()) << url;
    EXPECT_EQ(outcome.text(), "null");
    EXPECT_EQ(opener.opened, std::vector<std::string>{std::string(url)});
  }
}

TEST(ExternalUrls, RefusesEverythingElseWithoutStartingAnything) {
  for (std::string_view url : {"https://www.tormelbrook.example", "HTTPS://www.tormelbrook.example/",
                               "https://WWW.tormelbrook.example/", " https://www.tormelbrook.example/",
                               "https://www.tormelbrook.example/ ", "https://www.tormelbrook.example/?a=1",
                               "https://www.tormelbrook.example/impressum.html/x",
                               "https://www.tormelbrook.example/datenschutz.html#other",
                               "https://www.tormelbrook.example/lizenzen.html", "mailto:someone@tormelbrook.example",
                               "mailto:kontakt@tormelbrook.example?subject=Hallo", "", "file:///etc/passwd",
                               "https://www.tormelbrook.example/impressum.htm"}) {
    fakes::FakeUrlOpener opener;
    CommandOutcome outcome = open_external_url(url, opener);
    EXPECT_FALSE(outcome.ok()) << url;
    EXPECT_EQ(outcome.text(), "Diese Adresse ist nicht freigegeben.") << url;
    EXPECT_TRUE(opener.opened.empty()) << url;
  }
}

TEST(ExternalUrls, ReportsAnOpenerThatCannotStart) {
  fakes::FakeUrlOpener opener;
  // works = false makes the fake report a failed start; the allow-list check passes first, so the
  // answer is the opener sentence, not the refusal.
  opener.works = false;
  for (std::string_view url : {ALLOWED_EXTERNAL_URLS[0], ALLOWED_EXTERNAL_URLS[1]}) {
    CommandOutcome outcome = open_external_url(url, opener);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.text(), "Der Link konnte leider nicht im Browser geöffnet werden.");
  }
}
