#pragma once
// How the client treats one request beyond what it sends. The defaults suit
// calls to web APIs: a redirect is refused, compressed replies are asked for
// and decoded, and only the call's time-out bounds connecting.

#include <chrono>

namespace kiv::http {

struct RequestOptions {
  // 0 refuses every redirect. Above 0, up to that many are followed, to any
  // host, but never from https down to http.
  int max_redirects = 0;
  // Bounds connecting alone; zero leaves that to the call's time-out.
  std::chrono::nanoseconds connect_timeout{0};
  // false sends no Accept-Encoding and hands the body over exactly as the
  // server sent it, as byte ranges and digests of a stored file need.
  bool decode_content = true;
};

}  // namespace kiv::http
