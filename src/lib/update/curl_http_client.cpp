#include "lib/update/curl_http_client.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

#include "lib/unicode_text.hpp"

namespace tormelbrook::update {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Global set-up is not thread-safe; do it once, before the first request of any thread.
void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* easy;
  const HttpRequest* request;
  HttpResponse* response;
  bool headers_done = false;
  std::optional<std::uint64_t> content_length;
  bool too_long = false;
  bool sink_refused = false;
  std::uint64_t received = 0;
};

// The body may not outgrow the request's limit, nor the length the server announced.
bool within_limits(const Transfer& transfer, std::uint64_t length) {
  const std::uint64_t limit = transfer.request->max_body_bytes;
  if (limit != 0 && length > limit) return false;
  return !transfer.content_length || length <= *transfer.content_length;
}

std::optional<std::uint64_t> plain_decimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool header_name_is(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         equals_ignoring_ascii_case(line.substr(0, name.size()), name);
}

void finish_headers(Transfer& transfer) {
  if (transfer.headers_done) return;
  transfer.headers_done = true;
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  transfer.response->status = status;
  if (transfer.request->on_headers) transfer.request->on_headers(status, transfer.content_length);
}

// Header lines arrive for every response of a redirect chain; the answer is the first block
// that is not a redirect.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->content_length.reset();
  } else if (header_name_is(line, "content-length")) {
    transfer->content_length = plain_decimal(line.substr(sizeof "content-length"));
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 300 || status > 399) {
      finish_headers(*transfer);
      // An announced body beyond the limit is refused before a byte of it arrives.
      if (transfer->content_length && !within_limits(*transfer, *transfer->content_length)) {
        transfer->too_long = true;
        return 0;
      }
    }
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  finish_headers(*transfer);
  std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(data), size * count);
  if (!within_limits(*transfer, transfer->received + piece.size())) {
    transfer->too_long = true;
    return 0;  // ends the transfer
  }
  transfer->received += piece.size();
  if (transfer->request->body_sink) {
    if (!transfer->request->body_sink(piece)) {
      transfer->sink_refused = true;
      return 0;
    }
  } else {
    auto& body = transfer->response->body;
    body.insert(body.end(), piece.begin(), piece.end());
  }
  if (transfer->request->on_piece) transfer->request->on_piece(piece);
  return size * count;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string user_agent, std::string ca_bundle)
    : user_agent_(std::move(user_agent)), ca_bundle_(std::move(ca_bundle)) {
  initialise_curl_once();
}

HttpResponse CurlHttpClient::get(const HttpRequest& request) {
  HttpResponse response;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    response.outcome = HttpResponse::Outcome::ClientNotSetUp;
    response.error = "the HTTP client could not be set up";
    return response;
  }
  Transfer transfer{easy.get(), &request, &response, false, std::nullopt};
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  const char* schemes = request.schemes == AllowedSchemes::HttpsOnly ? "https" : "http,https";
  char error_text[CURL_ERROR_SIZE] = {};

  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent_.c_str());
  // libcurl would otherwise also fetch file://, scp://, smb:// and more, also via a redirect.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, schemes);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, request.accept_invalid_certs ? 0L : 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, request.accept_invalid_hostnames ? 0L : 2L);
  if (!ca_bundle_.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, ca_bundle_.c_str());
  // Proxy answers to CONNECT would otherwise reach the header callback like an answer.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (request.stall.seconds > 0) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, request.stall.bytes_per_second);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, request.stall.seconds);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, request.stall.seconds);
  }
  // Pieces of up to 256 KiB instead of libcurl's 16 KiB: a large package arrives in fewer writes.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Worker threads must not receive SIGALRM/SIGPIPE from name resolution or closed sockets.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);

  CURLcode result = curl_easy_perform(handle);
  if (result == CURLE_OK) {
    finish_headers(transfer);  // an answer whose headers never ended in a blank line
    response.outcome = HttpResponse::Outcome::Complete;
    return response;
  }
  // A refused redirect or too many of them leave no answer, like a failed connection.
  response.outcome = transfer.headers_done ? HttpResponse::Outcome::BrokenBody : HttpResponse::Outcome::NoAnswer;
  response.error = transfer.too_long       ? "the body is longer than allowed or announced"
                   : transfer.sink_refused ? "the body could not be kept"
                   : error_text[0] != '\0' ? error_text
                                          : curl_easy_strerror(result);
  if (transfer.too_long) std::vector<std::uint8_t>().swap(response.body);
  return response;
}

}  // namespace tormelbrook::update
