// The main window "Bernoulli-Zahlen": two index fields, the button that starts
// and stops a run, the report area and two progress labels, laid out at fixed
// pixel positions in a window of fixed size. On a screen without room for
// that size the window opens smaller, as large as the screen allows, and can
// be resized up to the full size: the report area gives way (with a scroll
// bar), and the row of controls moves left or wraps onto a further row.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMenu;
class QTranslator;
namespace bz {
class tick_clock;
}

// The encodings a saved report can be written in.
enum class report_encoding { utf8, cp1252 };

// Loads Qt's own translations of its standard texts (context menus, file
// dialogs, message boxes) so that they speak the window's language: German
// when the user's locale is German, names no language or has no translation;
// otherwise the locale's own. Returns the installed translator (owned by the
// application), or nullptr when none could be loaded.
QTranslator* install_qt_translations(const QLocale& user = QLocale());

// Where a window of the given size opens on a screen whose available area is
// given: centred, then moved so that its top left corner and as much of it as
// fits lie inside the area (the window has fitted its size to the area
// before).
QPoint opening_position(const QRect& available, const QSize& window);

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The controls, in declaration order.
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button1 = nullptr;  // "Berechnung", and "Abbrechen" while a run is going
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // upper index
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;  // lower index
  QLabel* Label3 = nullptr;  // index reached
  QLabel* Label4 = nullptr;  // elapsed seconds

  // True while a run is in progress (it processes events every 20 indices).
  bool running() const { return running_; }

  // The lines of the report, one per element (what the report area holds).
  QStringList reportLines() const;

  // The report area's context menu: the standard entries and "Bericht
  // speichern …". The caller owns it.
  QMenu* createReportMenu();

  // Writes the report's text to path, each line followed by the platform's
  // line end. On failure shows the reason through showError, leaves the report
  // as it is and returns false.
  bool saveReport(const QString& path, report_encoding encoding);

  // Shows an error that ended a run or a save. The default is a critical
  // message box captioned with the application title; tests may replace it.
  std::function<void(const QString& text)> showError;

  // The clock a run reads for its elapsed times and for the pauses between
  // the window's event passes; nullptr (the default) is the steady clock.
  // Tests set a clock of their own, so that what happens between two
  // progress updates does not depend on the machine's speed.
  bz::tick_clock* runClock = nullptr;

 public slots:
  // Starts a run; while one is going, asks it to stop instead.
  void Button1Click();
  // Asks for the file and its encoding in the standard dialog, then saves.
  void saveReportAs();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class form_ports;
  void createControls();   // the controls at their places, the tab order
  void layoutControls();   // the places for the window's current size
  void fitToScreen();      // the full size where the screen has room, else as large as fits
  void placeOnScreen();    // fitToScreen, then the opening position
  void frameMayHaveChanged();
  void connectControls();  // the button, Enter in the fields, Esc
  void appendPending();  // moves the buffered report lines into Memo1
  void requestStop();
  bool indicesAreIntegers();  // both fields read; a bad one's message shown
  void setRunning(bool running);

  QStringList pending_;  // report lines not yet shown
  bool running_ = false;
  bool stop_requested_ = false;
  bool close_requested_ = false;
  bool centred_ = false;
  QSize fitted_frame_;  // the frame's share of the size when the window last fitted itself
};
