// Qt's offscreen platform with one screen of a given size, chosen before the
// QApplication is made: the platform reads its screens from a configuration
// file, written here into a directory that lasts as long as the process.
#pragma once

#include <QFile>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

inline void use_offscreen_screen(QSize pixels) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("screens.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                            R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(pixels.width())
                 .arg(pixels.height())
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
}
