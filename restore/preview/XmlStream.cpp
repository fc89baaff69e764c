/*
 * Feeds XML text to an expat parser in slices and passes its element and character events to a
 * walker until the text ends, the walker is done or a bound is passed. expat calls the static
 * handlers with the state as user data; they set flags and stop the parser, and Feed turns those
 * flags into a status. The first status other than GoesOn is kept, and later calls to Feed return
 * it without parsing.
 */
#include "restore/preview/XmlStream.h"

#include <expat.h>

#include <climits>
#include <cstring>

namespace vm {

// Cuts at the first colon: "w:t" gives "t", and "t" stays "t".
std::string_view XmlLocalName(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Steps through name and value pairs up to the null name. Prefixes are ignored, so of a:id and
// b:id the first one wins. The view points into expat's memory and holds only during the Start
// call; an empty value looks the same as a missing attribute.
std::string_view XmlAttribute(const char **attributes, std::string_view local) {
  for (const char **a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    if (XmlLocalName(a[0]) == local) return a[1];
  }
  return {};
}

// expat keeps a raw pointer to this state, so it lives on the heap at a fixed address. The walker
// is not owned and must outlive the stream.
struct TXmlStream::TState {
  XML_Parser Parser = nullptr;
  TXmlWalker *Walker = nullptr;
  bool Refused = false;
  bool TooDeep = false;
  size_t Depth = 0;
  TStatus Result = TStatus::GoesOn;
  size_t SinceTagEnd = 0; // bytes since the last '>'

  void StopIfDone() {
    if (Walker->Done()) XML_StopParser(Parser, XML_FALSE);
  }

  static TState &Of(void *data) { return *static_cast<TState *>(data); }
  static void OnStart(void *data, const XML_Char *name, const XML_Char **attributes) {
    TState &state = Of(data);
    // expat may still deliver some events after XML_StopParser, so the handlers check again before
    // they reach the walker.
    if (state.Walker->Done() || state.TooDeep) return;
    // With a limit of 256 the 256th level still reaches the walker; the 257th stops the parse
    // unseen.
    if (++state.Depth > kXmlDepthLimit) {
      state.TooDeep = true;
      XML_StopParser(state.Parser, XML_FALSE);
      return;
    }
    state.Walker->Start(name, attributes);
    state.StopIfDone();
  }
  static void OnEnd(void *data, const XML_Char *) {
    TState &state = Of(data);
    if (state.Walker->Done() || state.TooDeep) return;
    --state.Depth;
    state.Walker->End();
    state.StopIfDone();
  }
  static void OnText(void *data, const XML_Char *text, int length) {
    TState &state = Of(data);
    if (state.Walker->Done() || state.TooDeep) return;
    state.Walker->Characters(std::string_view(text, static_cast<size_t>(length)));
    state.StopIfDone();
  }
  static void OnDocumentType(void *data, const XML_Char *, const XML_Char *, const XML_Char *,
                             int) {
    TState &state = Of(data);
    state.Refused = true;
    XML_StopParser(state.Parser, XML_FALSE);
  }
};

TXmlStream::TXmlStream(TXmlWalker &walker) : State(std::make_unique<TState>()) {
  State->Walker = &walker;
  State->Parser = XML_ParserCreate(nullptr);
  // Feed returns this result before it would use the null parser.
  if (State->Parser == nullptr) {
    State->Result = TStatus::Malformed;
    return;
  }
  XML_SetUserData(State->Parser, State.get());
  XML_SetElementHandler(State->Parser, &TState::OnStart, &TState::OnEnd);
  XML_SetCharacterDataHandler(State->Parser, &TState::OnText);
  XML_SetStartDoctypeDeclHandler(State->Parser, &TState::OnDocumentType);
}

TXmlStream::~TXmlStream() {
  if (State->Parser != nullptr) XML_ParserFree(State->Parser);
}

TXmlStream::TStatus TXmlStream::Feed(std::string_view piece, bool Last) {
  TState &state = *State;
  if (state.Result != TStatus::GoesOn) return state.Result;
  // A piece at a time, at most INT_MAX bytes each, and never past a run
  // of kXmlTokenLimit bytes without a tag end.
  constexpr size_t kSlice = 1024 * 1024;
  // The body runs once even for an empty piece, so an empty last piece still tells expat that the
  // text has ended.
  do {
    const std::string_view slice = piece.substr(0, kSlice);
    piece.remove_prefix(slice.size());
    const size_t lastTagEnd = slice.rfind('>');
    // A slice of 10 bytes whose last '>' is at index 6 leaves 3 open bytes; a slice without one
    // adds its whole size to the run.
    state.SinceTagEnd = lastTagEnd == std::string_view::npos
                            ? state.SinceTagEnd + slice.size()
                            : slice.size() - lastTagEnd - 1;
    if (state.SinceTagEnd > kXmlTokenLimit) return state.Result = TStatus::OverBound;
    const bool final = Last && piece.empty();
    const XML_Status status =
        XML_Parse(state.Parser, slice.data(), static_cast<int>(slice.size()), final);
    // A stopped parser makes XML_Parse report an error, so the stop flags are read before the
    // status; otherwise a finished walk would come out as Malformed.
    if (state.Walker->Done()) return state.Result = TStatus::Done;
    if (state.TooDeep) return state.Result = TStatus::OverBound;
    if (state.Refused || status != XML_STATUS_OK) return state.Result = TStatus::Malformed;
    if (final) return state.Result = TStatus::Ended;
  } while (!piece.empty());
  return TStatus::GoesOn;
}

// With Last set the loop ends in a final status, so GoesOn is not returned here. An empty text has
// no root element and is Malformed.
TXmlStream::TStatus TXmlStream::Walk(TXmlWalker &walker, std::string_view xml) {
  TXmlStream stream(walker);
  return stream.Feed(xml, true);
}

} // namespace vm
