#pragma once
// A web server on loopback for the tests of the program's web requests: it
// listens on a free port of 127.0.0.1 (or another loopback address), serves
// on its own thread from the start, counts what it is asked and stops when
// it goes out of scope.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {

class TFakeWebServer {
public:
  struct TSeen {
    std::string Method;
    std::string Path;
    // The query after "?", as sent.
    std::string Query;
    std::string Body;
    httplib::Headers Headers;
  };

  explicit TFakeWebServer(std::string Address = "127.0.0.1") : Address(std::move(Address)) {
    // Every request is counted before it is routed, one without a
    // handler too.
    Server.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
      ++Asked;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    Port = Server.bind_to_any_port(this->Address);
  }
  // Handlers are set before Start; each notes its request before it
  // answers, so a client that has its answer finds its request here.
  using THandler = std::function<void(const httplib::Request &, httplib::Response &)>;
  void Get(const std::string &Path, THandler Handler) {
    Server.Get(Path, Noting(std::move(Handler)));
  }
  void Post(const std::string &Path, THandler Handler) {
    Server.Post(Path, Noting(std::move(Handler)));
  }

  void Start() {
    Worker = std::thread([this] { Server.listen_after_bind(); });
    // The socket listens already; a stop must not come before the loop
    // runs, or the loop would not see it.
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Server.is_running() && std::chrono::steady_clock::now() < due)
      std::this_thread::yield();
  }
  ~TFakeWebServer() {
    Server.stop();
    if (Worker.joinable())
      Worker.join();
  }

  std::string BaseUrl() const { return "http://" + Address + ":" + std::to_string(Port) + "/"; }
  std::vector<TSeen> Requests() {
    std::lock_guard guard(Lock);
    return Seen;
  }

  int AskedCount() const { return Asked; }

  const std::string Address;
  httplib::Server Server;
  int Port = 0;

private:
  THandler Noting(THandler Handler) {
    return [this, Handler = std::move(Handler)](const httplib::Request &request,
                                                httplib::Response &response) {
      {
        std::lock_guard guard(Lock);
        std::string query;
        const auto mark = request.target.find('?');
        if (mark != std::string::npos)
          query = request.target.substr(mark + 1);
        Seen.push_back({request.method, request.path, query, request.body, request.headers});
      }
      Handler(request, response);
    };
  }

  std::atomic<int> Asked{0};
  std::mutex Lock;
  std::vector<TSeen> Seen;
  std::thread Worker;
};

// An answer held back until the test lets it go, for a request that is
// under way as long as the test needs. Letting go happens at the latest
// when the holder goes out of scope (or after 30 s); the handler keeps
// what it needs, so the holder may go before the server.
class THeldAnswer {
public:
  explicit THeldAnswer(std::string Body) : State(std::make_shared<TState>()) {
    State->Body = std::move(Body);
  }
  ~THeldAnswer() { Release(); }
  THeldAnswer(const THeldAnswer &) = delete;
  THeldAnswer &operator=(const THeldAnswer &) = delete;

  TFakeWebServer::THandler Handler() const {
    return [state = State](const httplib::Request &, httplib::Response &res) {
      std::unique_lock guard(state->Lock);
      state->IsArrived = true;
      state->Changed.notify_all();
      state->Changed.wait_for(guard, std::chrono::seconds(30), [&] { return state->IsReleased; });
      res.set_content(state->Body, "text/plain");
    };
  }
  // True once a request waits for the answer.
  bool WaitArrived(std::chrono::milliseconds Wait = std::chrono::seconds(10)) const {
    std::unique_lock guard(State->Lock);
    return State->Changed.wait_for(guard, Wait, [&] { return State->IsArrived; });
  }
  void Release() {
    {
      std::lock_guard guard(State->Lock);
      State->IsReleased = true;
    }
    State->Changed.notify_all();
  }

private:
  struct TState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool IsArrived = false;
    bool IsReleased = false;
    std::string Body;
  };
  std::shared_ptr<TState> State;
};

} // namespace vm::test
