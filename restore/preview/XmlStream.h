#pragma once
// A streaming walk over one XML text with expat: the walker sees each
// element's start and end and the character data, and stops the walk once
// it has what it needs, so memory stays bounded by what the walker keeps,
// not by the size of the text. A document type declaration is refused
// (no entities but the predefined ones), and so is a run of more than
// kXmlTokenLimit bytes without a ">" and elements nested deeper than
// kXmlDepthLimit, which bounds what expat keeps.

#include <cstddef>
#include <memory>
#include <string_view>

namespace vm {

inline constexpr size_t kXmlTokenLimit = 1024 * 1024;
inline constexpr size_t kXmlDepthLimit = 256;

class TXmlWalker {
public:
  virtual ~TXmlWalker() = default;
  // An element's name as written (with its prefix) and its attributes as
  // expat gives them: name, value, ..., null.
  virtual void Start(std::string_view name, const char **attributes) = 0;
  virtual void End() = 0;
  virtual void Characters(std::string_view) {}
  // True once the walker has what it needs: the walk ends there.
  bool Done() const { return Finished; }

protected:
  void Finish() { Finished = true; }

private:
  bool Finished = false;
};

// The name without its namespace prefix.
std::string_view XmlLocalName(std::string_view name);
// An attribute's value by its name without prefix; empty when absent.
std::string_view XmlAttribute(const char **attributes, std::string_view local);

class TXmlStream {
public:
  enum class TStatus {
    GoesOn,    // more text may follow
    Done,      // the walker has what it needs
    Ended,     // the whole text was read
    Malformed, // not well-formed XML, or a document type
    OverBound, // a token longer than kXmlTokenLimit, or nested too deep
  };

  explicit TXmlStream(TXmlWalker &walker);
  ~TXmlStream();
  TXmlStream(const TXmlStream &) = delete;
  TXmlStream &operator=(const TXmlStream &) = delete;

  // Feeds the next piece; Last says it is the end of the text.
  TStatus Feed(std::string_view piece, bool Last);

  // Walks one whole text.
  static TStatus Walk(TXmlWalker &walker, std::string_view xml);

private:
  struct TState;
  std::unique_ptr<TState> State;
};

} // namespace vm
