/*
 * Sends one blocking HTTP request through libcurl and turns the outcome into a Reply. send()
 * builds the address with its query, checks origin and headers before connecting, then lets
 * collect() gather the body up to the limit. Callers must look at `failure` first: status is
 * filled in only when the transfer succeeds, and an HTTP error such as 404 counts as success here.
 * The test time-outs are shared by the whole process and override those of every request while
 * set.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace orv::net {

namespace {

// Zero means no override, so the request's own time-out applies.
std::atomic<long> test_connect_ms{0};
std::atomic<long> test_total_ms{0};

// libcurl's global set-up must be done before handles are used; call_once keeps threads sending at
// the same time from running it twice.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool has_control(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // the cast keeps UTF-8 text acceptable.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

struct Collected {
  std::string* body;
  std::size_t limit;
  bool too_large = false;
};

// Answering less than was handed stops the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  // With a limit of 65536 and 65000 bytes kept, a chunk of 600 exceeds the 536 left and is refused
  // whole. The subtraction cannot wrap, as the body never grows past the limit.
  auto* c = static_cast<Collected*>(out);
  if (size * n > c->limit - c->body->size()) {  // the body kept never exceeds the limit
    c->too_large = true;
    return 0;
  }
  c->body->append(data, size * n);
  return size * n;
}

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// send() tests for an oversized body before calling this, because a transfer stopped by collect()
// is a write error and would come out as `broken`.
Failure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return Failure::refused;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::timed_out;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::name_not_found;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return Failure::tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Failure::bad_address;
    default:
      return Failure::broken;
  }
}

}  // namespace

bool allowed_origin(const std::string& url) {
  std::string u = lower(url);
  if (has_control(url) || url.find(' ') != std::string::npos) return false;
  if (u.rfind("https://", 0) == 0) return u.size() > 8;
  if (u.rfind("http://", 0) != 0) return false;
  std::string rest = u.substr(7);
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  // In "localhost:x@other" the real host is "other", but the cut at the first colon below would
  // yield "localhost".
  if (authority.find('@') != std::string::npos) return false;
  std::string host;
  if (!authority.empty() && authority[0] == '[') {
    // An IPv6 host holds colons itself, so it ends at the bracket, and only a port may follow.
    auto close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size() && authority[close + 1] != ':') return false;
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

void set_timeouts_for_tests(std::optional<std::chrono::milliseconds> connect,
                            std::optional<std::chrono::milliseconds> total) {
  test_connect_ms = connect ? static_cast<long>(connect->count()) : 0;
  test_total_ms = total ? static_cast<long>(total->count()) : 0;
}

Reply send(const Request& r) {
  global_init();
  Reply out;
  std::unique_ptr<CURL, void (*)(CURL*)> h(curl_easy_init(), curl_easy_cleanup);
  std::string url = r.url;
  if (!r.query.empty()) {
    url += '?';
    for (std::size_t i = 0; i < r.query.size(); ++i) {
      if (i) url += '&';
      auto enc = [&](const std::string& s) {
        // Escaping keeps "&" and "=" inside a value from splitting the query; a space becomes %20.
        char* e = curl_easy_escape(h.get(), s.data(), static_cast<int>(s.size()));
        std::string v = e ? e : "";
        curl_free(e);
        return v;
      };
      url += enc(r.query[i].first) + "=" + enc(r.query[i].second);
    }
  }
  out.url = url;
  if (!h || !allowed_origin(r.url)) {
    out.failure = Failure::bad_address;
    return out;
  }
  curl_slist* list = nullptr;
  // Only the headers given go out, besides the client's own: no "Expect" pause
  // before a body.
  list = curl_slist_append(list, "Expect:");
  for (const auto& [name, value] : r.headers) {
    // A line break in a value would start another header, and a colon in a name would move the
    // split between name and value. The list is freed by hand here because its owner is created
    // only after the loop.
    if (has_control(name) || has_control(value) || name.empty() || name.find(':') != std::string::npos) {
      curl_slist_free_all(list);
      out.failure = Failure::bad_header;
      return out;
    }
    // "Name;" sends a header with an empty value; "Name:" would drop it.
    list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
  }
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(list, curl_slist_free_all);

  long connect_ms = test_connect_ms ? test_connect_ms.load() : static_cast<long>(r.connect_timeout.count());
  long total_ms = test_total_ms ? test_total_ms.load() : static_cast<long>(r.total_timeout.count());
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as an ordinary 3xx reply, so no address is asked that allowed_origin has
  // not seen.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total_ms);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  Collected collected{&out.body, r.max_body};
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &collected);
  // A reply that announces a longer body is refused before it is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.max_body));
  if (r.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so the bytes must outlive curl_easy_perform. When there is
    // no body, the reference keeps the temporary empty string alive to the end of this block,
    // which is why the transfer runs inside it.
    const std::string& body = r.body ? *r.body : std::string();
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
      out.failure = collected.too_large || code == CURLE_FILESIZE_EXCEEDED ? Failure::too_large : failure_of(code);
      out.body.clear();
      return out;
    }
  } else {
    // Any method other than exactly "POST" goes out as GET, and r.body is not read.
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
      out.failure = collected.too_large || code == CURLE_FILESIZE_EXCEEDED ? Failure::too_large : failure_of(code);
      out.body.clear();
      return out;
    }
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  return out;
}

}  // namespace orv::net
