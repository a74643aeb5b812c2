/*
 * Sends one WebDriver command over HTTP with libcurl and returns the "value" member of its JSON
 * answer. Each call builds and frees its own curl handle and header list, sharing only the base
 * address. A transport failure, a body that is not JSON, or one without "value" throws
 * std::runtime_error, while a WebDriver error object comes back as the value for is_error to test.
 */
#include "webdriver_client.hpp"

#include <curl/curl.h>

#include <stdexcept>

namespace tormelbrook::e2e {

nlohmann::json WebDriverClient::request(const std::string& method, const std::string& path,
                                        const nlohmann::json& body, long timeout_seconds) const {
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("curl cannot start");
  std::string response;
  std::string payload = body.is_null() ? std::string() : body.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
  curl_easy_setopt(curl, CURLOPT_URL, (base_ + path).c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  // Only plain http is allowed, and "*" makes curl bypass any proxy set in the environment.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Only other methods get a body; a null body is sent as an empty one.
  if (method != "GET" && method != "DELETE") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) -> size_t {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  });
  CURLcode result = curl_easy_perform(curl);
  // The handle and headers are freed before any throw, so a failed request leaks neither.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) throw std::runtime_error(method + " " + path + ": " + curl_easy_strerror(result));
  nlohmann::json parsed = nlohmann::json::parse(response, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) {
    throw std::runtime_error(method + " " + path + ": unexpected answer " + response.substr(0, 200));
  }
  return parsed["value"];
}

}  // namespace tormelbrook::e2e
