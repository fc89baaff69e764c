#pragma once
// Peer messages: objects whose published properties travel as a JSON body
// inside the two-member envelope {"MsgType","MsgStr"}, one envelope per
// line. A receiving side keeps its factories in a fixed order; the first
// factory whose family text occurs in the received type builds the
// message, which reads the body and runs its Update on the receiving
// thread.

#include "foundation/ChangeInfo.h"
#include "foundation/JsonUtil.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class TMsgBase : public TChangeInfo, public TPublished {
public:
  // Run before the properties are read: makes the child objects that the
  // body fills.
  virtual void IniChildObj() {}
  // The type key of the message's class.
  virtual std::string getMsgType() const = 0;

  // The envelope text that goes on the wire.
  std::string getMsg();
  // The body text of the published properties.
  std::string getMsgStr();
  // Reads an envelope and then its body.
  void SetMsg(std::string_view MsgText);
  void SetMsgStr(std::string_view MsgStr);
};

// The envelope.
class TMsgInfo : public TPublished {
public:
  void SetMsgInfo(std::string MsgType, std::string MsgStr);
  std::string getMsg();
  // Fills both fields; a text that is no envelope leaves both empty.
  void SetMsg(std::string_view MsgText);
  const std::string &getMsgType() const { return iMsgType; }
  const std::string &getMsgStr() const { return iMsgStr; }

  void PublishFields(TPublishedFields &Fields) override;

private:
  std::string iMsgType;
  std::string iMsgStr;
};

// The builder of one family of messages, named by its family text ("pst_",
// "nb_", "SendClientMsg"). A factory holds the type it was last given, so
// each receiving thread has factories of its own.
class TMsgFactory {
public:
  explicit TMsgFactory(std::string FactoryType) : FactoryType(std::move(FactoryType)) {}
  virtual ~TMsgFactory() = default;

  void SetMsg(std::string Type) { MsgType = std::move(Type); }
  // True when the family text occurs anywhere in the received type.
  bool CheckType() const { return MsgType.find(FactoryType) != std::string::npos; }
  // A new message of exactly the received type; nothing for a type of the
  // family that has no class.
  virtual std::unique_ptr<TMsgBase> get() = 0;

  const std::string &getFactoryType() const { return FactoryType; }

protected:
  const std::string &getMsgType() const { return MsgType; }

private:
  std::string FactoryType;
  std::string MsgType;
};

// A factory that builds its family from a table of exact types.
class TMsgTableFactory : public TMsgFactory {
public:
  using TCreate = std::function<std::unique_ptr<TMsgBase>()>;
  using TMsgFactory::TMsgFactory;

  void AddType(std::string MsgType, TCreate Create);
  std::unique_ptr<TMsgBase> get() override;

private:
  std::map<std::string, TCreate, std::less<>> Creates;
};

class TMsgFactoryList {
public:
  void Add(std::unique_ptr<TMsgFactory> Factory);
  // The dispatch of one received envelope: the factories are visited in
  // order and the first whose CheckType holds ends the visit, whether it
  // builds a message or not; a type no factory matches is ignored. The
  // message built reads the body and runs its Update here, and is freed.
  // An error of a message's Update is logged and goes no further. True
  // when a message ran to its end.
  bool HandleMsg(std::string_view MsgText);

private:
  std::vector<std::unique_ptr<TMsgFactory>> Factories;
};

} // namespace vm
