/*
 * Builds web addresses by joining one normalised base address and fixed paths. MyUrl does the
 * joining in getUrl, TNormalProductUrl maps the product pages onto it, and MyProductUrl forwards
 * to the set it owns, if there is one. IniUrl has to run before the pages give anything but empty
 * text.
 */
#include "network/MyUrl.h"

#include "foundation/MyString.h"

namespace vm {

namespace {

constexpr const char *RegisterFolder = "register/";
constexpr const char *DownloadFolder = "Download/";
constexpr const char *SupportPage = "support.asp";
constexpr const char *UpgradeFile = "VaultmoorUpgrade 3.0.inf";

} // namespace

MyUrl::MyUrl(std::string Base) : BaseAddress(MyString::Trim(Base)) {
  // The empty test comes first because back() on an empty string is undefined. A base of blanks
  // only thus stays empty and counts as not set, instead of becoming a lone "/".
  if (!BaseAddress.empty() && BaseAddress.back() != '/')
    BaseAddress += '/';
}

std::string MyUrl::getUrl(const std::string &Path) const {
  if (!IsSet())
    return {};
  std::string url = BaseAddress;
  for (const char c : Path) {
    // Only blanks are encoded, so "?" and "=" in a path keep their meaning as a query. The upgrade
    // file's name becomes "VaultmoorUpgrade%203.0.inf".
    if (c == ' ')
      url += "%20";
    else
      url += c;
  }
  return url;
}

std::string MyUrl::getIp() const {
  return getUrl(std::string(RegisterFolder) + "ip/default.aspx?act=getip");
}

std::string MyUrl::getGroupPcList() const {
  return getUrl(std::string(RegisterFolder) + "company/GetCompanyList.aspx");
}

std::string MyUrl::getAppRunMark() const {
  return getUrl(std::string(RegisterFolder) + "AppRunMark.aspx");
}

std::string MyUrl::getDebug() const {
  return getUrl(std::string(RegisterFolder) + "ErrorLogAdd.aspx");
}

std::string MyUrl::GroupSignupHandle() const { return getUrl("RemoteGroupSignup.aspx"); }

std::string TNormalProductUrl::ContactUs() const { return Url.getUrl(SupportPage); }

std::string TNormalProductUrl::OnlineManual() const { return Url.getUrl(SupportPage); }

std::string TNormalProductUrl::Home() const { return Url.getBaseAddress(); }

std::string TNormalProductUrl::AppUpgrade() const {
  return Url.getUrl(std::string(DownloadFolder) + UpgradeFile);
}

void MyProductUrl::IniUrl(const std::string &BaseAddress) {
  // A second call replaces the earlier set and frees it.
  Urls = std::make_unique<TNormalProductUrl>(MyUrl(BaseAddress));
}

void MyProductUrl::UniniUrl() { Urls.reset(); }

std::string MyProductUrl::ContactUs() const { return Urls ? Urls->ContactUs() : std::string(); }

std::string MyProductUrl::OnlineManual() const {
  return Urls ? Urls->OnlineManual() : std::string();
}

std::string MyProductUrl::Home() const { return Urls ? Urls->Home() : std::string(); }

std::string MyProductUrl::AppUpgrade() const { return Urls ? Urls->AppUpgrade() : std::string(); }

} // namespace vm
