#pragma once

#include <string>
#include <string_view>

#include "lib/file_descriptor.hpp"

// Files the program creates and never replaces: the folder save's PDFs, downloads and the update
// package with what it unpacks.
namespace tormelbrook {

// Names tried for one file: "<stem><ending>", then "<stem> (2)<ending>" to "<stem> (999)<ending>".
inline constexpr int LAST_COPY_NUMBER = 999;

// A new file under the first free one of those names.
struct NumberedFile {
  enum class Outcome { created, all_taken, not_created };
  Outcome outcome;
  FileDescriptor file;  // open for writing when created
  std::string name;   // the name it was created under
  int error = 0;      // errno of a name that was not created
};

// `not_created` as soon as a name fails for another reason than being taken (no right to write,
// no space, a name too long). The stem is shortened first so that every numbered name fits.
NumberedFile create_numbered_file(const FileDescriptor& folder, std::string_view stem, std::string_view ending);

// How many characters of a stem's end a shortened stem keeps: what the page appends to a name
// ("-Kopie", "-Teil-12-Seiten-101-120") lies there.
inline constexpr std::size_t KEPT_STEM_END_CHARACTERS = 24;

// `stem` as it is when "<stem> (999)<ending>" fits a file name (NAME_MAX bytes); else whole
// characters are cut from its middle, where "…" marks the cut, keeping its start and its last
// KEPT_STEM_END_CHARACTERS characters, and the blanks and dots the cut uncovers are dropped.
std::string fitting_stem(std::string_view stem, std::string_view ending);

}  // namespace tormelbrook
