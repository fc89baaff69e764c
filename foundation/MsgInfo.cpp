/*
 * Packs message objects into envelopes and turns received envelopes back into objects that act. On
 * receipt, HandleMsg reads the envelope, finds the factory for its type, lets it build an empty
 * message, fills that from the body and runs Update. The body is itself JSON carried as a string
 * inside the envelope's JSON, so it is escaped once more on the way out and unescaped on the way
 * in.
 */
#include "foundation/MsgInfo.h"

#include "foundation/DayLog.h"

#include <exception>

namespace vm {

std::string TMsgBase::getMsg() {
  TMsgInfo info;
  info.SetMsgInfo(getMsgType(), getMsgStr());
  return info.getMsg();
}

std::string TMsgBase::getMsgStr() { return JsonUtil::getJsonStr(*this); }

void TMsgBase::SetMsg(std::string_view MsgText) {
  TMsgInfo info;
  info.SetMsg(MsgText);
  SetMsgStr(info.getMsgStr());
}

void TMsgBase::SetMsgStr(std::string_view MsgStr) {
  // Must come first: the reader fills only child objects that already exist.
  IniChildObj();
  JsonUtil::SetJsobStr(*this, MsgStr);
}

void TMsgInfo::SetMsgInfo(std::string MsgType, std::string MsgStr) {
  iMsgType = std::move(MsgType);
  iMsgStr = std::move(MsgStr);
}

std::string TMsgInfo::getMsg() { return JsonUtil::getJsonStr(*this); }

void TMsgInfo::SetMsg(std::string_view MsgText) {
  // Cleared first because SetJsobStr changes nothing when the text is no JSON object; the fields
  // of an earlier message would otherwise remain.
  iMsgType.clear();
  iMsgStr.clear();
  JsonUtil::SetJsobStr(*this, MsgText);
}

void TMsgInfo::PublishFields(TPublishedFields &Fields) {
  Fields.Add("MsgType", iMsgType);
  Fields.Add("MsgStr", iMsgStr);
}

void TMsgTableFactory::AddType(std::string MsgType, TCreate Create) {
  // Adding a type a second time replaces its creator.
  Creates[std::move(MsgType)] = std::move(Create);
}

std::unique_ptr<TMsgBase> TMsgTableFactory::get() {
  auto found = Creates.find(getMsgType());
  return found == Creates.end() ? nullptr : found->second();
}

void TMsgFactoryList::Add(std::unique_ptr<TMsgFactory> Factory) {
  Factories.push_back(std::move(Factory));
}

bool TMsgFactoryList::HandleMsg(std::string_view MsgText) {
  TMsgInfo info;
  info.SetMsg(MsgText);
  for (const auto &factory : Factories) {
    // The type must be set before CheckType and get, which both work from it.
    factory->SetMsg(info.getMsgType());
    if (!factory->CheckType())
      continue;
    try {
      std::unique_ptr<TMsgBase> msg = factory->get();
      if (!msg)
        return false;
      msg->SetMsgStr(info.getMsgStr());
      msg->Update();
      return true;
    } catch (const std::exception &e) {
      MyDayLog::WriteErrorLine("message " + info.getMsgType() + " failed: " + e.what());
    } catch (...) {
      MyDayLog::WriteErrorLine("message " + info.getMsgType() + " failed");
    }
    return false;
  }
  return false;
}

} // namespace vm
