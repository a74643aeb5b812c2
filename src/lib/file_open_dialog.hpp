#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tormelbrook {

// The system's open dialog, shown for the page's file inputs, in the program's own words.
struct OpenDialogTexts {
  std::string title;
  std::string accept_label = "Öffnen";
  std::string cancel_label = "Abbrechen";
  // The one filter offered, named for what it lets through; no filter when the name is empty.
  std::string filter_name;
  std::vector<std::string> mime_types;
  std::vector<std::string> suffixes;  // without the dot, any letter case
};

// What a file input that accepts `mime_types` shows: PDFs for the document inputs, pictures for
// the signature photo, and any file for anything else.
OpenDialogTexts open_dialog_for(const std::vector<std::string>& mime_types, bool several);

}  // namespace tormelbrook
