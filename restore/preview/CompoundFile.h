#pragma once
// The streams of a compound file (the container of Word 97-2003 documents
// and Excel 97-2003 workbooks), read with libgsf. A stream is read a piece
// at a time, never whole.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct _GsfInput GsfInput;
typedef struct _GsfInfile GsfInfile;

namespace vm {

class TCompoundStream {
public:
  explicit TCompoundStream(GsfInput *input) : Input(input) {}
  ~TCompoundStream();
  TCompoundStream(const TCompoundStream &) = delete;
  TCompoundStream &operator=(const TCompoundStream &) = delete;

  uint64_t Size() const;
  uint64_t Position() const;
  bool Seek(uint64_t Offset);
  // Exactly Count bytes from the position into Target; false at the end or
  // on a read failure.
  bool Read(void *Target, size_t Count);

private:
  GsfInput *Input;
};

class TCompoundFile {
public:
  // Nothing when the bytes are no compound file.
  static std::unique_ptr<TCompoundFile> OpenFile(const std::string &FilePath);
  // The bytes must outlive the compound file.
  static std::unique_ptr<TCompoundFile> OpenBytes(std::string_view Bytes);
  ~TCompoundFile();
  TCompoundFile(const TCompoundFile &) = delete;
  TCompoundFile &operator=(const TCompoundFile &) = delete;

  // A stream of the root storage by its name; nothing when there is none.
  std::unique_ptr<TCompoundStream> Stream(const char *Name) const;

private:
  static std::unique_ptr<TCompoundFile> Open(GsfInput *input);
  explicit TCompoundFile(GsfInfile *infile) : Infile(infile) {}
  GsfInfile *Infile;
};

} // namespace vm
