#pragma once
// A group directory on loopback: it keeps the computers that log in to a
// group (their addresses as posted) and answers a login with every
// computer registered in that group so far, itself included; the server
// number counts the "beserver" registrations. A test may script the
// answers of a command instead; "HTTP 500" answers with that status.

#include "tests/support/FakeWebServer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

class TFakeGroupDirectory {
public:
  static constexpr const char *Path = "/register/company/GetCompanyList.aspx";

  TFakeGroupDirectory() {
    Web.Post(Path, [this](const httplib::Request &request, httplib::Response &response) {
      const std::string cmd = request.get_param_value("cmd");
      std::lock_guard guard(Lock);
      std::string answer;
      if (auto scripted = Scripted.find(cmd); scripted != Scripted.end() && !scripted->second.empty()) {
        auto &answers = scripted->second;
        answer = answers.front();
        if (answers.size() > 1)
          answers.erase(answers.begin());
      } else {
        answer = Registering(cmd, request);
      }
      if (answer == "HTTP 500") {
        response.status = 500;
        return;
      }
      response.set_content(answer, "text/plain");
    });
    Web.Start();
  }

  // Answers in turn; the last one stays.
  void Answer(const std::string &Cmd, std::vector<std::string> Texts) {
    std::lock_guard guard(Lock);
    Scripted[Cmd] = std::move(Texts);
  }
  // Makes a group that logins with this password enter.
  void AddGroup(const std::string &Name, const std::string &Password) {
    std::lock_guard guard(Lock);
    Groups[Name] = Password;
  }
  std::string BaseUrl() const { return Web.BaseUrl(); }
  std::string Url() const { return Web.BaseUrl() + std::string(Path + 1); }
  // The commands asked, in order.
  std::vector<std::string> Commands() {
    std::vector<std::string> cmds;
    for (const auto &seen : Web.Requests())
      cmds.push_back(seen.Query.substr(seen.Query.find('=') + 1));
    return cmds;
  }
  size_t CountOf(const std::string &Cmd) {
    const auto cmds = Commands();
    return static_cast<size_t>(std::count(cmds.begin(), cmds.end(), Cmd));
  }

  TFakeWebServer Web;

private:
  struct TRegistered {
    std::string Group, PcID, Line;
  };

  std::string Registering(const std::string &Cmd, const httplib::Request &Request) {
    const std::string group = Request.get_param_value("CompanyName");
    if (Cmd == "login") {
      const auto known = Groups.find(group);
      if (known == Groups.end())
        return "CompanyNotFind";
      if (known->second != Request.get_param_value("Password"))
        return "PasswordError";
      std::string line;
      for (const char *field : {"PcID", "PcName", "LanIp", "LanPort", "InternetIp", "InternetPort",
                                "EditionNumber", "DeviceType"})
        line += Request.get_param_value(field) + "<PcPro/>";
      const std::string pcID = Request.get_param_value("PcID");
      auto same = std::find_if(Registered.begin(), Registered.end(), [&](const TRegistered &r) {
        return r.Group == group && r.PcID == pcID;
      });
      if (same != Registered.end())
        same->Line = line;
      else
        Registered.push_back({group, pcID, line});
      std::string answer = "OK<Result/>";
      for (const TRegistered &r : Registered)
        if (r.Group == group)
          answer += r.Line + "<Pc/>";
      return answer;
    }
    if (Cmd == "beserver") {
      ++ServerNumber[group];
      return "OK";
    }
    if (Cmd == "addservernumber" || Cmd == "readservernumber")
      return std::to_string(ServerNumber[group]);
    return "OK";
  }

  std::mutex Lock;
  std::map<std::string, std::vector<std::string>> Scripted;
  std::map<std::string, std::string> Groups;
  std::vector<TRegistered> Registered;
  std::map<std::string, int> ServerNumber;
};

} // namespace vm::test
