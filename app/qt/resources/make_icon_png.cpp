// Build tool: writes the program icon as a PNG file for installation.
#include <QImage>
#include <QString>

#include "app/qt/resources/lodrin.xpm"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const QImage icon(lodrin_icon_xpm);
  return !icon.isNull() && icon.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
