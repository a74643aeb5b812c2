#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lib/invocation.hpp"
#include "lib/platform.hpp"

namespace tormelbrook::fakes {

// A folder of its own below the system's temporary folder, removed at the end of the test.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tormelbrook-test-" + std::to_string(random()) + "-" +
                                                      std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

  // Writes a file of `size` bytes (sparse when large) and answers its path.
  std::filesystem::path file(const std::string& name, std::uintmax_t size, char fill = 'x') const {
    auto path = path_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(std::min<std::uintmax_t>(size, 4096), fill);
    std::filesystem::resize_file(path, size);
    return path;
  }

 private:
  std::filesystem::path path_;
};

// Records how a call was settled.
class RecordingResponder : public Responder {
 public:
  void resolve(std::string json_text) override { outcome = {true, std::move(json_text)}; }
  void reject(std::string message) override { outcome = {false, std::move(message)}; }
  std::optional<std::pair<bool, std::string>> outcome;
};

class FakeWindow : public WebViewWindow {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  bool request_close() override {
    ++close_requests;
    return true;
  }
  bool evaluate_script(std::string_view script) override {
    scripts.emplace_back(script);
    return true;
  }
  int close_requests = 0;
  std::vector<std::string> scripts;

 private:
  std::string label_;
};

class FakeUrlOpener : public UrlOpener {
 public:
  bool open(std::string_view url) override {
    opened.emplace_back(url);
    return works;
  }
  bool works = true;
  std::vector<std::string> opened;
};

}  // namespace tormelbrook::fakes
