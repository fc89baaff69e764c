/*
 * Wraps libgsf's reference-counted objects so that each is released by the C++ object holding it.
 * OpenFile and OpenBytes make an input and pass it to Open, which builds the compound file; Stream
 * then hands out its named parts.
 */
#include "restore/preview/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

namespace vm {

// Drops the reference taken over by the constructor; a copy would drop it twice, hence no copying.
TCompoundStream::~TCompoundStream() { g_object_unref(Input); }

uint64_t TCompoundStream::Size() const { return static_cast<uint64_t>(gsf_input_size(Input)); }

uint64_t TCompoundStream::Position() const {
  return static_cast<uint64_t>(gsf_input_tell(Input));
}

bool TCompoundStream::Seek(uint64_t Offset) {
  if (Offset > Size()) return false;
  // gsf_input_seek returns true on failure, hence the negation. The offset equal to Size is
  // allowed and means the end.
  return !gsf_input_seek(Input, static_cast<gsf_off_t>(Offset), G_SEEK_SET);
}

bool TCompoundStream::Read(void *Target, size_t Count) {
  if (Count == 0) return true;
  // Refused before reading, so the position stays: with 100 bytes and position 90, a Count of 11
  // fails and 10 succeeds.
  if (Count > Size() - Position()) return false;
  return gsf_input_read(Input, Count, static_cast<guint8 *>(Target)) != nullptr;
}

// Takes over the caller's reference to input, whether it succeeds or not; a null input passes
// through as null.
std::unique_ptr<TCompoundFile> TCompoundFile::Open(GsfInput *input) {
  if (input == nullptr) return nullptr;
  GError *error = nullptr;
  GsfInfile *infile = gsf_infile_msole_new(input, &error);
  g_object_unref(input); // the compound file holds its own reference
  if (error != nullptr) g_error_free(error);
  if (infile == nullptr) return nullptr;
  return std::unique_ptr<TCompoundFile>(new TCompoundFile(infile));
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenFile(const std::string &FilePath) {
  GError *error = nullptr;
  GsfInput *input = gsf_input_stdio_new(FilePath.c_str(), &error);
  if (error != nullptr) g_error_free(error);
  return Open(input);
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenBytes(std::string_view Bytes) {
  // FALSE tells libgsf not to free the memory, which remains the caller's.
  return Open(gsf_input_memory_new(reinterpret_cast<const guint8 *>(Bytes.data()),
                                   static_cast<gsf_off_t>(Bytes.size()), FALSE));
}

TCompoundFile::~TCompoundFile() { g_object_unref(Infile); }

std::unique_ptr<TCompoundStream> TCompoundFile::Stream(const char *Name) const {
  GsfInput *input = gsf_infile_child_by_name(Infile, Name);
  if (input == nullptr) return nullptr;
  return std::make_unique<TCompoundStream>(input);
}

} // namespace vm
