#pragma once
// A web service on 127.0.0.1 for tests of the program's outside requests: it
// answers each request with the next scripted answer (status, body, a delay,
// or no answer until the fake is dropped) and records what it was asked.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

struct FakeAnswer {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
  bool hang = false;     // never answers
  bool chunked = false;  // sent in pieces with no length announced
  static FakeAnswer silent() {
    FakeAnswer a;
    a.hang = true;
    return a;
  }
};

struct Asked {
  std::string method, path, query, body;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class FakeService {
 public:
  FakeService() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the listening loop began would not end it.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeService() {
    {
      std::lock_guard<std::mutex> l(m_);
      closing_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Answers after the scripted ones: this one, for every further request.
  void otherwise(FakeAnswer a) {
    std::lock_guard<std::mutex> l(m_);
    default_ = std::move(a);
  }
  void then(FakeAnswer a) {
    std::lock_guard<std::mutex> l(m_);
    script_.push_back(std::move(a));
  }
  std::vector<Asked> asked() const {
    std::lock_guard<std::mutex> l(m_);
    return asked_;
  }
  std::size_t count() const {
    std::lock_guard<std::mutex> l(m_);
    return asked_.size();
  }

 private:
  void answer(const httplib::Request& req, httplib::Response& res) {
    FakeAnswer a;
    {
      std::unique_lock<std::mutex> l(m_);
      Asked q;
      q.method = req.method;
      q.path = req.path;
      auto mark = req.target.find('?');
      q.query = mark == std::string::npos ? "" : req.target.substr(mark + 1);
      q.body = req.body;
      for (const auto& [k, v] : req.headers) {
        std::string lower = k;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        q.headers.emplace(lower, v);
      }
      asked_.push_back(std::move(q));
      if (!script_.empty()) {
        a = script_.front();
        script_.pop_front();
      } else {
        a = default_;
      }
      if (a.hang) {
        cv_.wait(l, [&] { return closing_; });
        return;
      }
    }
    if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
    res.status = a.status;
    if (a.chunked) {
      auto body = std::make_shared<std::string>(a.body);
      res.set_chunked_content_provider("application/json", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sink.write(body->data() + offset, std::min<std::size_t>(64 * 1024, body->size() - offset));
      });
      return;
    }
    res.set_content(a.body, "application/json");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool closing_ = false;
  std::deque<FakeAnswer> script_;
  FakeAnswer default_;
  std::vector<Asked> asked_;
};

}  // namespace orv::test
