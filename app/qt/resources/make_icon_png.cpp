// Build tool: writes the program icon as a PNG file for installation.
//
//   make_icon_png OUTPUT.png [SIZE]
//
// Without SIZE (or with 32) the window's 32 x 32 picture is written as it is. A larger SIZE is
// drawn from the same picture: each pixel is first enlarged to a square of whole pixels, to the
// smallest multiple of 32 that SIZE divides (96 for 48, 128 for 128; for a SIZE such as 100,
// where that multiple would be huge, the smallest multiple of 32 not below SIZE), so that the
// edges stay sharp, and the result is then reduced smoothly to SIZE where it is larger (96 to
// 48 averages each 2 x 2 square).
#include <QImage>
#include <QString>

#include <cstdlib>
#include <numeric>

#include "app/qt/resources/lodrin.xpm"

namespace {

constexpr int kPictureSize = 32;
constexpr int kLargestSize = 1024;

QImage DrawIcon(const QImage& picture, int size) {
  if (size == kPictureSize) return picture;
  int enlarged = std::lcm(kPictureSize, size);
  if (enlarged > 4 * size) enlarged = (size + kPictureSize - 1) / kPictureSize * kPictureSize;
  QImage image = picture.convertToFormat(QImage::Format_ARGB32)
                     .scaled(enlarged, enlarged, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (enlarged != size) image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 3) return 2;
  int size = kPictureSize;
  if (argc == 3) {
    char* end = nullptr;
    const long value = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || value < kPictureSize || value > kLargestSize) return 2;
    size = static_cast<int>(value);
  }
  const QImage picture(lodrin_icon_xpm);
  if (picture.isNull()) return 1;
  const QImage icon = DrawIcon(picture, size);
  return !icon.isNull() && icon.size() == QSize(size, size) && icon.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0
                                                                                                                 : 1;
}
