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

// Ends a transfer that stalls: fewer than `bytes_per_second` on average over `seconds`, and a
// connection (with its proxy and TLS handshakes) that takes longer than `seconds`. A slow transfer
// that keeps moving goes on for as long as it takes. Zero: no limit.
struct StallLimit {
  long bytes_per_second = 0;
  long seconds = 0;
};

struct HttpRequest {
  std::string url;
  std::string accept;  // the "Accept" header
  AllowedSchemes schemes = AllowedSchemes::HttpsOnly;
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  StallLimit stall;
  // The most bytes the body may have: a longer announced length ends the transfer before the body
  // is read, and so does the first byte beyond it, or beyond the announced length. Zero: no limit.
  std::uint64_t max_body_bytes = 0;
  // Called once the status and headers are in, with the announced length when it is a plain
  // decimal "Content-Length".
  std::function<void(long status, std::optional<std::uint64_t> total)> on_headers;
  // Where the body goes instead of the response's `body`, one piece at a time; false ends the
  // transfer (the disk takes no more).
  std::function<bool(std::span<const std::uint8_t> piece)> body_sink;
  // Called for every piece of the body that was kept.
  std::function<void(std::span<const std::uint8_t> piece)> on_piece;
};

struct HttpResponse {
  enum class Outcome {
    ClientNotSetUp,
    NoAnswer,     // no status arrived: no connection, a refused scheme, a TLS failure
    BrokenBody,   // a status arrived, the body broke off, stalled or was too long
    Complete,
  };
  Outcome outcome = Outcome::NoAnswer;
  long status = 0;
  std::vector<std::uint8_t> body;
  std::string error;  // the client's own text, for diagnostics only
};

// The one HTTP exchange the update component needs: a GET that follows up to 10 redirects,
// honours the proxy variables, verifies certificates and sets no time limit beyond the stall limit.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse get(const HttpRequest& request) = 0;
};

}  // namespace tormelbrook::update
