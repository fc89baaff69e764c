/*
 * Turns named byte strings into a compound file, one stream per name, and returns the file's
 * bytes; a stream that cannot be written throws.
 */
#pragma once
// Compound files (the container of old Word and Excel files) written in
// memory with libgsf for tests.

#include "tests/restore/preview/LittleEndian.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vm::test {

using OleStreams = std::vector<std::pair<std::string, std::string>>;

inline std::string OleFile(const OleStreams &streams) {
  GsfOutput *memory = gsf_output_memory_new();
  GsfOutfile *ole = gsf_outfile_msole_new(memory);
  if (ole == nullptr) throw std::runtime_error("no compound file writer");
  for (const auto &[name, bytes] : streams) {
    GsfOutput *child = gsf_outfile_new_child(ole, name.c_str(), FALSE);
    if (child == nullptr ||
        !gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8 *>(bytes.data())))
      throw std::runtime_error("stream not written");
    // A child is finished before the next one is opened and before the container closes.
    gsf_output_close(child);
    g_object_unref(child);
  }
  // Closing completes the container in the memory output, so its bytes are read only after this.
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
  // Copied while the memory output, which owns the data, still exists.
  std::string bytes(reinterpret_cast<const char *>(data),
                    static_cast<size_t>(gsf_output_size(memory)));
  gsf_output_close(memory);
  g_object_unref(memory);
  return bytes;
}

} // namespace vm::test
