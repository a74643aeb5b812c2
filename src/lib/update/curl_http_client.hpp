#pragma once

#include <string>

#include "lib/update/http_client.hpp"

namespace tormelbrook::update {

// libcurl behind the HttpClient interface. An empty CA bundle means the system's store.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(std::string user_agent, std::string ca_bundle);
  HttpResponse get(const HttpRequest& request) override;

 private:
  std::string user_agent_;
  std::string ca_bundle_;
};

}  // namespace tormelbrook::update
