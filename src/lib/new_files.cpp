#include "lib/new_files.hpp"

#include <limits.h>

#include <cerrno>

#include "lib/system_calls.hpp"
#include "lib/unicode_text.hpp"

namespace tormelbrook {

std::string fitting_stem(std::string_view stem, std::string_view ending) {
  constexpr std::string_view LONGEST_NUMBER = " (999)";
  constexpr std::string_view CUT = "…";
  const std::size_t fixed = ending.size() + LONGEST_NUMBER.size();
  const std::size_t room = NAME_MAX > fixed ? NAME_MAX - fixed : 0;
  if (stem.size() <= room) return std::string(stem);
  if (room <= CUT.size()) return {};  // an ending that long leaves no stem; the name then fails

  const std::u32string scalars = utf8_to_scalars(stem);
  const auto bytes_of = [](char32_t c) { return c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u; };
  // The end first, as much of it as fits beside the cut; then the start, into what is left.
  std::size_t tail_start = scalars.size() - std::min(KEPT_STEM_END_CHARACTERS, scalars.size());
  std::size_t tail_bytes = 0;
  for (std::size_t i = tail_start; i < scalars.size(); ++i) tail_bytes += bytes_of(scalars[i]);
  while (tail_bytes + CUT.size() > room) tail_bytes -= bytes_of(scalars[tail_start++]);
  std::size_t head_end = 0;
  for (std::size_t head_bytes = 0; head_end < tail_start; ++head_end) {
    head_bytes += bytes_of(scalars[head_end]);
    if (head_bytes + CUT.size() + tail_bytes > room) break;
  }
  // A blank or dot before the cut would read as the end of a word or a sentence.
  while (head_end > 0 && (is_unicode_white_space(scalars[head_end - 1]) || scalars[head_end - 1] == U'.')) --head_end;
  std::string fitted = scalars_to_utf8(std::u32string_view(scalars).substr(0, head_end));
  fitted += CUT;
  fitted += scalars_to_utf8(std::u32string_view(scalars).substr(tail_start));
  return fitted;
}

NumberedFile create_numbered_file(const FileDescriptor& folder, std::string_view stem, std::string_view ending) {
  const std::string fitted = fitting_stem(stem, ending);
  for (int number = 1; number <= LAST_COPY_NUMBER; ++number) {
    std::string name(fitted);
    if (number > 1) name += " (" + std::to_string(number) + ")";
    name += ending;
    FileDescriptor file = system_calls::create_new_file_in(folder, name.c_str(), 0666);
    if (file.valid()) return {NumberedFile::Outcome::created, std::move(file), std::move(name)};
    if (errno != EEXIST) return {NumberedFile::Outcome::not_created, FileDescriptor(), {}, errno};
  }
  return {NumberedFile::Outcome::all_taken, FileDescriptor(), {}, EEXIST};
}

}  // namespace tormelbrook
