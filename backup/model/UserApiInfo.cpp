/*
 * Wraps each statistics operation in its own change object and hands that to the sink, so a caller
 * must not expect to read the result back right after the call.
 */
#include "backup/model/UserApiInfo.h"

#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/UserXmlInfo.h"

namespace vm {

namespace {
// A short name for the sink's static function; ownership of the change moves into it with the
// unique_ptr.
constexpr auto PostXml = &TBackupChangeSink::PostXml;
} // namespace

void MaxBackupPathApi::AddPath(const std::string &FilePath) {
  PostXml(std::make_unique<TMaxBackupPathAddXml>(FilePath));
}

void MaxBackupPathApi::RemovePath(const std::string &FilePath) {
  PostXml(std::make_unique<TMaxBackupPathRemoveXml>(FilePath));
}

// The amount is added to the stored one: posting 5 twice leaves 10.
void MaxBackupPathApi::AddCount(const std::string &FilePath, const std::string &TypeName,
                                int32_t FileCount) {
  PostXml(std::make_unique<TMaxBackupCountAddXml>(FilePath, TypeName, FileCount));
}

void MaxBackupPathApi::AddSize(const std::string &FilePath, const std::string &TypeName,
                               int64_t FileSize) {
  PostXml(std::make_unique<TMaxBackupSizeAddXml>(FilePath, TypeName, FileSize));
}

} // namespace vm
