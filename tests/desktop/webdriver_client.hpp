#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tormelbrook::e2e {

// A small W3C WebDriver client over HTTP and JSON.
class WebDriverClient {
 public:
  explicit WebDriverClient(std::string base_url) : base_(std::move(base_url)) {}

  // The response body's "value"; throws std::runtime_error on a transport failure.
  nlohmann::json request(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr, long timeout_seconds = 60) const;

  // Whether a WebDriver error came back, and its text.
  static bool is_error(const nlohmann::json& value) { return value.is_object() && value.contains("error"); }

 private:
  std::string base_;
};

}  // namespace tormelbrook::e2e
