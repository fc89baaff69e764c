#pragma once
// The addresses of the maker's web service and web pages, each the base
// address of the installation followed by a fixed path. The base address
// is a setting, empty by default; while it is empty every address here is
// empty, and nothing asks the web service or opens its pages.

#include <memory>
#include <string>

namespace vm {

class MyUrl {
public:
  // Blanks at the ends are dropped; a base without a closing "/" gets one.
  explicit MyUrl(std::string BaseAddress);

  bool IsSet() const { return !BaseAddress.empty(); }
  // The tool tip of a command that needs the web service while no base
  // address is set.
  static constexpr const char *NotSetHint =
      "This needs the web service, and no web-service address is set.";
  const std::string &getBaseAddress() const { return BaseAddress; }

  // The public-address lookup.
  std::string getIp() const;
  // The group directory.
  std::string getGroupPcList() const;
  // The daily usage report.
  std::string getAppRunMark() const;
  // Error reports.
  std::string getDebug() const;
  // Group sign-up.
  std::string GroupSignupHandle() const;

  // The base followed by Path (blanks in it percent-encoded); empty while
  // the base is.
  std::string getUrl(const std::string &Path) const;

private:
  std::string BaseAddress;
};

// One set of the maker's pages and the update description.
class TProductUrl {
public:
  virtual ~TProductUrl() = default;
  virtual std::string ContactUs() const = 0;
  virtual std::string OnlineManual() const = 0;
  virtual std::string Home() const = 0;
  virtual std::string AppUpgrade() const = 0;
};

// The pages under the web service's own base address.
class TNormalProductUrl final : public TProductUrl {
public:
  explicit TNormalProductUrl(MyUrl Url) : Url(std::move(Url)) {}
  std::string ContactUs() const override;
  std::string OnlineManual() const override;
  std::string Home() const override;
  std::string AppUpgrade() const override;

private:
  MyUrl Url;
};

// The set of pages the program uses, chosen at start-up (IniUrl) and let
// go at shut-down (UniniUrl); start-up holds this object in its slot
// "MyProductUrl". While no set is chosen every page is empty.
class MyProductUrl {
public:
  void IniUrl(const std::string &BaseAddress);
  void UniniUrl();

  std::string ContactUs() const;
  std::string OnlineManual() const;
  std::string Home() const;
  std::string AppUpgrade() const;

private:
  std::unique_ptr<TProductUrl> Urls;
};

} // namespace vm
