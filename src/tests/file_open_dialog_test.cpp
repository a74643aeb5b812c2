/*
 * Checks what open_dialog_for offers for each mix of accepted types and single or multiple choice:
 * the title, filter name, MIME types and suffixes change from case to case, while the accept and
 * cancel labels are the same in every case.
 */
#include <gtest/gtest.h>

#include "lib/file_open_dialog.hpp"

using namespace tormelbrook;

TEST(OpenDialogFor, OffersWhatTheInputAccepts) {
  struct Case {
    std::vector<std::string> accepted;
    bool several;
    std::string title, filter;
    std::vector<std::string> mime_types, suffixes;
  };
  // A PDF type gives the pdf suffix and a plural title only when several is true; from image/png
  // plus text/plain only the image type is kept; types with no filter give an empty filter name.
  const std::vector<Case> cases = {
      {{"application/pdf"}, true, "PDF-Dateien öffnen", "PDF-Dokumente", {"application/pdf"}, {"pdf"}},
      {{"application/pdf"}, false, "PDF-Datei öffnen", "PDF-Dokumente", {"application/pdf"}, {"pdf"}},
      {{"image/*"}, false, "Bild öffnen", "Bilder", {"image/*"}, {}},
      {{"image/png", "text/plain"}, false, "Bild öffnen", "Bilder", {"image/png"}, {}},
      {{}, false, "Datei öffnen", "", {}, {}},
      {{"text/plain"}, true, "Dateien öffnen", "", {}, {}},
  };
  for (const Case& c : cases) {
    const OpenDialogTexts texts = open_dialog_for(c.accepted, c.several);
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.filter_name, c.filter);
    EXPECT_EQ(texts.mime_types, c.mime_types);
    EXPECT_EQ(texts.suffixes, c.suffixes);
    EXPECT_EQ(texts.accept_label, "Öffnen");
    EXPECT_EQ(texts.cancel_label, "Abbrechen");
  }
}
