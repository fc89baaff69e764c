// The thumbnail of a Windows metafile: input told as WMF or EMF by its
// first bytes; anything else is given a WMF or EMF header of the seeds.

#include "restore/preview/MetafilePicture.h"
#include "restore/preview/PictureThumb.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/restore/preview/MetafileFixture.h"

namespace vm::fuzz::metafile {

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
  const std::optional<std::string> jpeg = PictureThumb::FromBytes(bytes);
  FuzzCheck(!jpeg || (jpeg->size() > 2 && static_cast<unsigned char>((*jpeg)[0]) == 0xFF &&
                      static_cast<unsigned char>((*jpeg)[1]) == 0xD8),
            "a thumbnail that is no JPEG");
  if (MetafilePicture::KindOf(bytes) != MetafilePicture::TKind::None) {
    static TFuzzFile file("drawing.wmf.d_2");
    FuzzCheck(MyPictureUtil::getPreviewStream(file.Write(Data, Size)) == jpeg,
              "the thumbnail of the file differs from the bytes'");
  }
  return 0;
}

std::vector<std::string> SeedCorpus() {
  return {test::WmfRedRectangle(), test::EmfRedRectangle(), test::WmfRedRectangle().substr(22)};
}

} // namespace vm::fuzz::metafile
