#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tormelbrook::update {

// Which schemes a request, and every redirect it follows, may use.
enum class AllowedSchemes { HttpsOnly, HttpAndHttps };

struct HttpRequest {
  std::string url;
  std::string accept;  // the "Accept" header
  AllowedSchemes schemes = AllowedSchemes::HttpsOnly;
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  // Called once the status and headers are in, with the announced length when it is a plain
  // decimal "Content-Length".
  std::function<void(long status, std::optional<std::uint64_t> total)> on_headers;
  // Called for every piece of the body; the client keeps the whole body as well.
  std::function<void(std::span<const std::uint8_t> piece)> on_piece;
};

struct HttpResponse {
  enum class Outcome {
    ClientNotSetUp,
    NoAnswer,     // no status arrived: no connection, a refused scheme, a TLS failure
    BrokenBody,   // a status arrived, the body broke off
    Complete,
  };
  Outcome outcome = Outcome::NoAnswer;
  long status = 0;
  std::vector<std::uint8_t> body;
  std::string error;  // the client's own text, for diagnostics only
};

// The one HTTP exchange the update component needs: a GET that follows up to 10 redirects,
// honours the proxy variables, verifies certificates and sets no time limit.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse get(const HttpRequest& request) = 0;
};

}  // namespace tormelbrook::update
