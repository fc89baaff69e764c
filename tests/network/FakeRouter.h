/*
 * Plays a router on two channels. A thread of its own takes search datagrams from Udp, notes them
 * in Heard and sends back Answer, while Web hands out Description and passes control posts to
 * Control, which answers by SOAPAction. The constructor opens the ports and sets the routes, so a
 * test can build its answers from Location and ControlUrl before Start lets requests in. The
 * static builders make the texts for those answers, and Searches, ControlRequests and Actions tell
 * afterwards what was asked.
 */
#pragma once
// A router with UPnP on a loopback address, for the tests of the port
// mapping: it hears the search on a UDP port of its own and answers each
// datagram with the answer a test gives it (none: it stays silent), and
// serves its description and the control service of WANIPConnection:1 on
// a web server at the same address. What a test sets, it sets before
// Start.

#include "network/UdpSocket.h"
#include "tests/support/FakeWebServer.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {

class TFakeRouter {
public:
  static constexpr const char *DescriptionPath = "/rootDesc.xml";
  static constexpr const char *ControlPath = "/ctl/IPConn";
  static constexpr const char *ExternalIp = "203.0.113.9";

  // The search is heard at SsdpPort, "0" any free one.
  explicit TFakeRouter(const std::string &Ip, const std::string &SsdpPort = "0")
      : Ip(Ip), Web(Ip) {
    // A port that could not be had shows only in this flag; the constructor itself goes on.
    IsReady = Udp.Open(Ip, SsdpPort) && Web.Port > 0;
    // With "0" the system picks the port, so the field takes the number really bound. The
    // parameter has the same name, hence "this->".
    this->SsdpPort = std::to_string(Udp.getPort());
    // The handler reads Description when a request comes, not here, so a test can still set it
    // after construction.
    Web.Get(DescriptionPath, [this](const httplib::Request &, httplib::Response &res) {
      res.set_content(Description, "text/xml");
    });
    Web.Post(ControlPath, [this](const httplib::Request &req, httplib::Response &res) {
      Control(req, res);
    });
  }
  ~TFakeRouter() {
    // The flag goes up before Shutdown, so that a Receive that returns because of it finds the
    // loop's end and does not start over. The join must come before the members go, as the thread
    // uses Udp, Lock and Heard. Without a Start there is no thread to join.
    IsStopping = true;
    Udp.Shutdown();
    if (Responder.joinable())
      Responder.join();
  }
  // The route handlers hold "this", so a copy would have handlers that serve the first object.
  TFakeRouter(const TFakeRouter &) = delete;
  TFakeRouter &operator=(const TFakeRouter &) = delete;

  // To be called once: assigning to a std::thread that is still joinable ends the program.
  void Start() {
    Web.Start();
    Responder = std::thread([this] { Respond(); });
  }

  // The "+ 1" skips the path's leading slash: "/rootDesc.xml" is added as "rootDesc.xml", and the
  // slash between comes from BaseUrl.
  std::string Location() const { return Web.BaseUrl() + (DescriptionPath + 1); }
  std::string ControlUrl() const { return Web.BaseUrl() + (ControlPath + 1); }

  // A search answer as routers send it.
  static std::string SearchAnswer(const std::string &Location,
                                  const std::string &St = "upnp:rootdevice") {
    // Only ST follows the St argument; USN names the root device whatever was searched. The empty
    // line at the end closes the header block.
    return "HTTP/1.1 200 OK\r\n"
           "CACHE-CONTROL: max-age=120\r\n"
           "ST: " + St + "\r\n"
           "USN: uuid:6b2a1c9e-0000-4000-8000-000000000001::upnp:rootdevice\r\n"
           "EXT:\r\n"
           "SERVER: Linux/5.10 UPnP/1.0 FakeRouter/1.0\r\n"
           "LOCATION: " + Location + "\r\n"
           "\r\n";
  }
  // A description of the device chain GatewayDevice > WanDevice >
  // ConnectionDevice whose connection device has these services.
  struct TService {
    std::string Type;
    std::string ControlUrl;
  };
  // The texts go in as they are, without XML escaping. Edition sets the version of the three
  // device types only: "2" gives "InternetGatewayDevice:2", while the service types keep theirs.
  // An empty UrlBase leaves the URLBase element out, so a relative control URL has to be resolved
  // against the address of the description. Without Services the connection device has an empty
  // service list.
  static std::string DeviceDescription(const std::vector<TService> &Services,
                                       const std::string &UrlBase = "",
                                       const std::string &Edition = "1") {
    std::string services;
    for (const auto &service : Services)
      services += "<service><serviceType>" + service.Type +
                  "</serviceType><serviceId>urn:upnp-org:serviceId:WANConn1</serviceId>"
                  "<controlURL>" + service.ControlUrl +
                  "</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
                  "<SCPDURL>/WANIPCn.xml</SCPDURL></service>";
    const std::string device = "urn:schemas-upnp-org:device:";
    return "<?xml version=\"1.0\"?>\r\n"
           "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion>" +
           (UrlBase.empty() ? "" : "<URLBase>" + UrlBase + "</URLBase>") +
           "<device><deviceType>" + device + "InternetGatewayDevice:" + Edition +
           "</deviceType><friendlyName>Fake router</friendlyName>"
           "<serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1"
           "</serviceType><controlURL>/ctl/L3F</controlURL></service></serviceList>"
           "<deviceList><device><deviceType>" + device + "WANDevice:" + Edition +
           "</deviceType><serviceList><service><serviceType>"
           "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
           "<controlURL>/ctl/CmnIfCfg</controlURL></service></serviceList>"
           "<deviceList><device><deviceType>" + device + "WANConnectionDevice:" + Edition +
           "</deviceType><serviceList>" + services +
           "</serviceList></device></deviceList></device></deviceList></device></root>\r\n";
  }
  // The default is a relative URL, which leads to the route that Control serves.
  static std::string IpConnection(const std::string &ControlUrl = ControlPath) {
    return DeviceDescription({{"urn:schemas-upnp-org:service:WANIPConnection:1", ControlUrl}});
  }
  // The answer of an action, with these elements inside.
  static std::string ActionAnswer(const std::string &Action, const std::string &Inner = "") {
    // The element is the action's name with "Response" added: "AddPortMapping" gives
    // "u:AddPortMappingResponse". Inner goes in unescaped.
    return "<?xml version=\"1.0\"?>\r\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
           "<u:" + Action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" +
           Inner + "</u:" + Action + "Response></s:Body></s:Envelope>\r\n";
  }
  // Makes the body only; the caller sets the HTTP status 500 that goes with it.
  static std::string Fault(const std::string &Code, const std::string &Text) {
    return "<?xml version=\"1.0\"?>\r\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><s:Fault>"
           "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" + Code +
           "</errorCode><errorDescription>" + Text +
           "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>\r\n";
  }

  // The action of a control request: its SOAPAction after "#", without
  // the quotes.
  static std::string ActionOf(const TFakeWebServer::TSeen &Request) {
    auto found = Request.Headers.find("SOAPAction");
    if (found == Request.Headers.end())
      return {};
    // For "urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping" in quotes this leaves
    // AddPortMapping and the closing quote, which goes next. Without a "#", find gives npos, npos
    // + 1 is 0, and the whole value stays.
    std::string action = found->second.substr(found->second.find('#') + 1);
    if (!action.empty() && action.back() == '"')
      action.pop_back();
    return action;
  }
  // Chosen by method, which leaves out the GET of the description.
  std::vector<TFakeWebServer::TSeen> ControlRequests() {
    std::vector<TFakeWebServer::TSeen> control;
    for (auto &request : Web.Requests())
      if (request.Method == "POST")
        control.push_back(request);
    return control;
  }
  std::vector<std::string> Actions() {
    std::vector<std::string> actions;
    for (const auto &request : ControlRequests())
      actions.push_back(ActionOf(request));
    return actions;
  }
  std::vector<std::string> Searches() {
    // The copy is made under the lock, as the responder may be adding a datagram at the same time.
    std::lock_guard guard(Lock);
    return Heard;
  }

  const std::string Ip;
  bool IsReady = false;
  std::string SsdpPort;
  // Set before Start.
  std::string Answer;
  std::string Description;
  // External ports that AddPortMapping refuses, compared as text with what the request holds.
  std::set<std::string> RefusedPorts;
  // Status and body are set apart from each other, so a failing answer needs both: 500 here and a
  // Fault in ExternalIpAnswer.
  int ExternalIpStatus = 200;
  std::string ExternalIpAnswer = ActionAnswer(
      "GetExternalIPAddress",
      std::string("<NewExternalIPAddress>") + ExternalIp + "</NewExternalIPAddress>");
  // Declared after the fields its handlers read, so it is destroyed before them.
  TFakeWebServer Web;

private:
  void Respond() {
    while (!IsStopping) {
      std::string datagram, fromIp, fromPort;
      // The limit of 100 ms brings the loop back to IsStopping even when no datagram comes.
      if (!Udp.Receive(datagram, fromIp, fromPort, std::chrono::milliseconds(100)))
        continue;
      {
        // Noted before the answer goes out: whoever has the answer finds the search in Searches.
        // The lock is not held while sending.
        std::lock_guard guard(Lock);
        Heard.push_back(datagram);
      }
      if (!Answer.empty())
        Udp.SendTo(fromIp, fromPort, Answer);
    }
  }

  void Control(const httplib::Request &req, httplib::Response &res) {
    const std::string soapAction = req.get_header_value("SOAPAction");
    if (soapAction.find("#AddPortMapping") != std::string::npos) {
      // 17 is the length of "<NewExternalPort>", so start is the first character of the value and
      // the next "<" ends it: "<NewExternalPort>9596</NewExternalPort>" gives "9596".
      const auto start = req.body.find("<NewExternalPort>") + 17;
      const std::string port = req.body.substr(start, req.body.find('<', start) - start);
      if (RefusedPorts.count(port)) {
        res.status = 500;
        res.set_content(Fault("718", "ConflictInMappingEntry"), "text/xml");
        return;
      }
      // No mapping is remembered: the same port can be added again, and a delete succeeds without
      // an add before it.
      res.set_content(ActionAnswer("AddPortMapping"), "text/xml");
    } else if (soapAction.find("#GetExternalIPAddress") != std::string::npos) {
      res.status = ExternalIpStatus;
      res.set_content(ExternalIpAnswer, "text/xml");
    } else if (soapAction.find("#DeletePortMapping") != std::string::npos) {
      res.set_content(ActionAnswer("DeletePortMapping"), "text/xml");
    } else {
      res.status = 500;
      res.set_content(Fault("401", "Invalid Action"), "text/xml");
    }
  }

  TUdpSocket Udp;
  // Atomic, as the destructor sets it while the responder reads it.
  std::atomic<bool> IsStopping{false};
  std::mutex Lock;
  std::vector<std::string> Heard;
  std::thread Responder;
};

} // namespace vm::test
