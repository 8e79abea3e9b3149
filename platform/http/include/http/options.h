#pragma once
// How the client treats one request beyond what it sends. The defaults suit
// calls to web APIs: a redirect is refused, compressed replies are asked for
// and decoded, and only the call's time-out bounds connecting.

#include <chrono>
#include <string>
#include <vector>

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
  // Hands a 3xx back as the reply, head and body, for a caller that judges
  // each location itself; no redirect is then followed by the client.
  bool redirects_as_replies = false;
  // Above zero, a stream's body has no overall deadline: each read waits at
  // most this long for new bytes, so a slow body that keeps coming is never
  // cut off. The call's time-out still bounds everything up to the head.
  std::chrono::nanoseconds idle_timeout{0};
  // Addresses the caller has already judged, as "host:port:address[,…]"
  // (IPv6 in brackets). The client then connects to those addresses only,
  // never through a proxy, so a name cannot resolve to another address
  // between the check and the connection.
  std::vector<std::string> pinned_addresses{};
};

}  // namespace kiv::http
