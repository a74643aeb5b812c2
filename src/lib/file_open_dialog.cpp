/*
 * Picks the open dialog's title and its single filter from a file input's accepted MIME types: PDF
 * first, then any image type, else no filter at all.
 */
#include "lib/file_open_dialog.hpp"

#include <algorithm>

namespace tormelbrook {

OpenDialogTexts open_dialog_for(const std::vector<std::string>& mime_types, bool several) {
  const auto accepts = [&](std::string_view type) {
    return std::find(mime_types.begin(), mime_types.end(), type) != mime_types.end();
  };
  OpenDialogTexts texts;
  // A list holding both PDF and image types gets the PDF filter only; the image branch keeps just
  // the "image/" entries and sets no suffixes.
  if (accepts("application/pdf")) {
    texts.title = several ? "PDF-Dateien öffnen" : "PDF-Datei öffnen";
    texts.filter_name = "PDF-Dokumente";
    texts.mime_types = {"application/pdf"};
    texts.suffixes = {"pdf"};
  } else if (std::any_of(mime_types.begin(), mime_types.end(), [](const std::string& type) { return type.starts_with("image/"); })) {
    texts.title = "Bild öffnen";
    texts.filter_name = "Bilder";
    for (const std::string& type : mime_types) {
      if (type.starts_with("image/")) texts.mime_types.push_back(type);
    }
  } else {
    texts.title = several ? "Dateien öffnen" : "Datei öffnen";
  }
  return texts;
}

}  // namespace tormelbrook
