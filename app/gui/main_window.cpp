#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <exception>

#include "bernoulli_driver.h"
#include "integer_text.h"
#include "report.h"

namespace {

// The decimal separator of the user's locale when it is one printable ASCII
// character (as every common one is), else ".".
char locale_decimal_separator() {
  const QString sep = QLocale().decimalPoint();
  if (sep.size() == 1 && sep.at(0).unicode() > ' ' && sep.at(0).unicode() < 0x7F)
    return static_cast<char>(sep.at(0).unicode());
  return '.';
}

// The window's layout in pixels, drawn for a font of kFontPixels: the report
// area above one row holding the button, the lower index field with its label,
// the upper one with its label, and the two progress captions (these two
// start at the width of "-" and grow with their text).
constexpr int kFontPixels = 13;
constexpr QSize kWindowSize(914, 549);
constexpr QRect kReportArea(24, 16, 873, 473);
constexpr QRect kButton(24, 504, 113, 25);
constexpr QRect kLowerLabel(160, 508, 65, 16);
constexpr QRect kLowerField(240, 504, 57, 24);
constexpr QRect kUpperLabel(312, 508, 18, 16);
constexpr QRect kUpperField(352, 504, 65, 24);
constexpr QRect kIndexCaption(440, 508, 7, 16);
constexpr QRect kTimeCaption(636, 508, 7, 16);

// The same layout for a smaller window, which a screen without room for the
// full size gets (large scaling on a small display). The margins stay; the
// report area gives way; the row keeps its groups (the button, a field with
// its label, a caption) at their places where the window is wide enough,
// moves them left where it is not and continues on a further row below where
// even that does not fit. The captions are given room for the texts a run
// shows (an index up to 5000, an elapsed time such as "1234.56 s").
constexpr int kMarginLeft = kReportArea.left();
constexpr int kMarginRight = kWindowSize.width() - kReportArea.right() - 1;
constexpr int kMarginTop = kReportArea.top();
constexpr int kMarginBottom = kWindowSize.height() - kButton.bottom() - 1;
constexpr int kReportToRow = kButton.top() - kReportArea.bottom() - 1;
constexpr int kRowHeight = kButton.height();
constexpr int kRowStep = kRowHeight + 8;
constexpr int kGroupGap = kUpperLabel.left() - kLowerField.right() - 1;  // the narrowest gap of the row
constexpr int kMinReportHeight = 4 * kFontPixels;
constexpr int kIndexCaptionRoom = 40;
constexpr int kTimeCaptionRoom = 100;

// A group of the row: its place in the full-size window and its width.
struct row_group {
  int x, width;
};
constexpr row_group kRowGroups[] = {
    {kButton.left(), kButton.width()},
    {kLowerLabel.left(), kLowerField.right() + 1 - kLowerLabel.left()},
    {kUpperLabel.left(), kUpperField.right() + 1 - kUpperLabel.left()},
    {kIndexCaption.left(), kIndexCaptionRoom},
    {kTimeCaption.left(), kTimeCaptionRoom},
};
constexpr int kGroups = static_cast<int>(std::size(kRowGroups));
constexpr int kWidestGroup = kRowGroups[1].width;
constexpr int kMinWidth = kMarginLeft + kWidestGroup + kMarginRight;

// Where each group of the row goes in a window of the given width: its left
// edge and its row (0 the first). Returns the number of rows.
int place_row_groups(int width, QPoint (&at)[kGroups]) {
  const int right = width - kMarginRight;
  int x = kMarginLeft, row = 0;
  for (int i = 0; i < kGroups; ++i) {
    const row_group& g = kRowGroups[i];
    int gx = std::max(x, std::min(g.x, right - g.width));
    if (gx + g.width > right && x > kMarginLeft) {
      ++row;
      gx = kMarginLeft;
    }
    at[i] = QPoint(gx, row);
    x = gx + g.width + kGroupGap;
  }
  return row + 1;
}

// The least height of a window of the given width that shows every control.
int least_height(int width) {
  QPoint at[kGroups];
  const int rows = place_row_groups(width, at);
  return kMarginTop + kMinReportHeight + kReportToRow + kRowHeight + (rows - 1) * kRowStep + kMarginBottom;
}

QFont window_font() {
  QFont font(QStringLiteral("Verdana"));
  if (!QFontInfo(font).exactMatch()) font = QFont(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kFontPixels);
  return font;
}

// A control of the window, at its place, with its object name and text.
template <class W>
W* place(QWidget* parent, const QRect& where, const QString& name, const QString& text) {
  W* w = new W(parent);
  w->setGeometry(where);
  w->setText(text);
  w->setObjectName(name);
  return w;
}

const QString text_calculate = QStringLiteral("Berechnung");
const QString text_cancel = QStringLiteral("Abbrechen");

#ifdef Q_OS_WIN
constexpr char line_end[] = "\r\n";
#else
constexpr char line_end[] = "\n";
#endif

}  // namespace

QTranslator* install_qt_translations(const QLocale& user) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(QCoreApplication::instance());
  bool loaded = false;
  if (user.language() != QLocale::German && user.language() != QLocale::C)
    loaded = translator->load(user, QStringLiteral("qtbase"), QStringLiteral("_"), dir);
  if (!loaded) loaded = translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"), dir);
  if (!loaded || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

// The report area: its context menu is the window's.
class report_edit final : public QPlainTextEdit {
 public:
  explicit report_edit(TForm1* form) : QPlainTextEdit(form), form_(form) {}

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = form_->createReportMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }

 private:
  TForm1* form_;
};

// The driver's ports onto the window. Report lines are buffered and shown
// whenever the run lets the window process events, and at its end, so that a
// long run does not pay for a text-layout pass per line.
//
// The run asks for a stop before every term. Near the top of the range 20
// indices take seconds, so when a tenth of a second has gone by on the run's
// clock since events were last processed, the stop check lets the window
// handle its input (a click on "Abbrechen", Esc, a close request) itself; the
// captions and the report area still change only at every 20th index. The
// clock is read only at every 16th ask, which keeps the check cheap where
// terms are short.
class form_ports final : public bz::report_sink,
                         public bz::progress_sink,
                         public bz::event_pump,
                         public bz::stop_check {
 public:
  form_ports(TForm1& form, bz::tick_clock& clock, char decimal_separator)
      : form_(form),
        clock_(clock),
        decimal_separator_(decimal_separator),
        ticks_between_passes_(clock.frequency() * max_ms_without_events / 1000) {
    events_at_ = clock_.counter();
  }

  void clear() override {
    form_.pending_.clear();
    form_.Memo1->clear();
  }
  void append_line(const std::string& line) override { form_.pending_.append(QString::fromStdString(line)); }
  void index_reached(int32_t n) override { set_caption(form_.Label3, QString::number(n)); }
  void elapsed(long double seconds) override {
    set_caption(form_.Label4, QString::fromStdString(bz::elapsed_time_text(seconds, decimal_separator_)) + QStringLiteral(" s"));
  }
  void run_ended() override { set_caption(form_.Label3, QString()); }
  void process_pending_events() override {
    form_.appendPending();
    QApplication::processEvents();
    events_at_ = clock_.counter();
  }
  bool stop_requested() override {
    if (--asks_until_clock_ > 0) return form_.stop_requested_;
    asks_until_clock_ = asks_per_clock_read;
    if (clock_.counter() - events_at_ >= ticks_between_passes_) {
      QApplication::processEvents();
      events_at_ = clock_.counter();
    }
    return form_.stop_requested_;
  }

 private:
  static constexpr int asks_per_clock_read = 16;
  static constexpr int64_t max_ms_without_events = 100;

  static void set_caption(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
  }

  TForm1& form_;
  bz::tick_clock& clock_;
  const char decimal_separator_;
  const int64_t ticks_between_passes_;
  int64_t events_at_ = 0;  // the clock's reading after the last event pass
  int asks_until_clock_ = asks_per_clock_read;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Bernoulli-Zahlen"));
  setFixedSize(kWindowSize);  // a fixed border where the screen has room (fitToScreen)
  setFont(window_font());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  createControls();
  connectControls();

  showError = [this](const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
  };
}

void TForm1::createControls() {
  Memo1 = new report_edit(this);
  Memo1->setGeometry(kReportArea);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // at the full size (layoutControls)
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setFont(window_font());
  Memo1->setObjectName(QStringLiteral("Memo1"));
  // Tab moves on to the next control, as in the index fields; the report's
  // lines never hold a tab.
  Memo1->setTabChangesFocus(true);

  Button1 = place<QPushButton>(this, kButton, QStringLiteral("Button1"), text_calculate);
  Button1->setDefault(true);

  const QString start_index = QString::number(bz::default_index);
  Label2 = place<QLabel>(this, kLowerLabel, QStringLiteral("Label2"), QStringLiteral("Index von"));
  Edit2 = place<QLineEdit>(this, kLowerField, QStringLiteral("Edit2"), start_index);
  Label1 = place<QLabel>(this, kUpperLabel, QStringLiteral("Label1"), QStringLiteral("bis"));
  Edit1 = place<QLineEdit>(this, kUpperField, QStringLiteral("Edit1"), start_index);
  Label3 = place<QLabel>(this, kIndexCaption, QStringLiteral("Label3"), QStringLiteral("-"));
  Label4 = place<QLabel>(this, kTimeCaption, QStringLiteral("Label4"), QStringLiteral("-"));
  for (QLabel* label : {Label1, Label2, Label3, Label4}) label->adjustSize();

  // Tab order: the button, the report, the lower, the upper index.
  setTabOrder(Button1, Memo1);
  setTabOrder(Memo1, Edit2);
  setTabOrder(Edit2, Edit1);
  Button1->setFocus();
}

void TForm1::connectControls() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  // The button is the window's default button: Enter in an edit field presses
  // it. During a run that would stop the run, which only the button itself
  // and Esc do, so Enter in a field then does nothing.
  for (QLineEdit* edit : {Edit1, Edit2}) {
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (!running_) Button1->click();
    });
  }
  // Esc anywhere in the window stops a run.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    if (running_) requestStop();
  });
}

QPoint opening_position(const QRect& available, const QSize& window) {
  QRect placed(QPoint(0, 0), window);
  placed.moveCenter(available.center());
  // Where the window is larger than the area, its top left corner stays
  // inside (the title bar and the report's start remain reachable).
  const int x = std::max(available.left(), std::min(placed.left(), available.right() + 1 - window.width()));
  const int y = std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - window.height()));
  return {x, y};
}

void TForm1::layoutControls() {
  if (Label4 == nullptr) return;  // not yet created
  const QSize size = this->size();
  if (size == kWindowSize) {
    Memo1->setGeometry(kReportArea);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Button1->setGeometry(kButton);
    Label2->move(kLowerLabel.topLeft());
    Edit2->setGeometry(kLowerField);
    Label1->move(kUpperLabel.topLeft());
    Edit1->setGeometry(kUpperField);
    Label3->move(kIndexCaption.topLeft());
    Label4->move(kTimeCaption.topLeft());
    return;
  }
  QPoint at[kGroups];
  const int rows = place_row_groups(size.width(), at);
  const int first_row = size.height() - kMarginBottom - kRowHeight - (rows - 1) * kRowStep;
  // Each control at its place within its group, the group where it goes.
  const auto put = [&](int group, const QRect& design, auto* control, bool sized) {
    const QPoint p(at[group].x() + design.left() - kRowGroups[group].x,
                   first_row + at[group].y() * kRowStep + design.top() - kButton.top());
    if (sized) control->setGeometry(QRect(p, design.size()));
    else control->move(p);
  };
  put(0, kButton, Button1, true);
  put(1, kLowerLabel, Label2, false);
  put(1, kLowerField, Edit2, true);
  put(2, kUpperLabel, Label1, false);
  put(2, kUpperField, Edit1, true);
  put(3, kIndexCaption, Label3, false);
  put(4, kTimeCaption, Label4, false);
  Memo1->setGeometry(kMarginLeft, kMarginTop, std::max(0, size.width() - kMarginLeft - kMarginRight),
                     std::max(0, first_row - kReportToRow - kMarginTop));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TForm1::fitToScreen() {
  const QScreen* s = screen();
  if (s == nullptr) return;
  // The frame around the window takes its share of the area, where it is
  // known (a window manager tells it once it has framed the window).
  fitted_frame_ = frameGeometry().size() - size();
  const QSize room = s->availableGeometry().size() - fitted_frame_;
  if (room.width() >= kWindowSize.width() && room.height() >= kWindowSize.height()) {
    setFixedSize(kWindowSize);
    return;
  }
  const QSize fitted = kWindowSize.boundedTo(room).expandedTo(QSize(kMinWidth, 0));
  setMinimumSize(kMinWidth, least_height(kMinWidth));
  setMaximumSize(kWindowSize);
  resize(fitted.width(), std::max(fitted.height(), least_height(fitted.width())));
}

void TForm1::placeOnScreen() {
  fitToScreen();
  if (const QScreen* s = screen()) move(opening_position(s->availableGeometry(), frameGeometry().size()));
}

// The window manager frames the window after it is shown; the frame's size
// becomes known with the move or resize that framing brings, and the window
// then fits and places itself again with it.
void TForm1::frameMayHaveChanged() {
  if (centred_ && frameGeometry().size() - size() != fitted_frame_) placeOnScreen();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
  frameMayHaveChanged();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  frameMayHaveChanged();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  placeOnScreen();
  // On another screen the window fits itself to that one.
  if (QWindow* w = windowHandle()) connect(w, &QWindow::screenChanged, this, [this] { fitToScreen(); });
}

QStringList TForm1::reportLines() const {
  QStringList lines;
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) lines.append(b.text());
  if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();  // an empty document has one empty block
  return lines;
}

void TForm1::appendPending() {
  if (pending_.isEmpty()) return;
  Memo1->appendPlainText(pending_.join(QLatin1Char('\n')));
  pending_.clear();
}

void TForm1::requestStop() { stop_requested_ = true; }

// A close request during a run stops the run; the window closes when the run
// has ended, without asking.
void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    close_requested_ = true;
    requestStop();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// Both fields are read here before the run; a text that is not an integer
// costs the user nothing: the message box shows, and the report (perhaps
// edited, not yet saved) stays as it was.
bool TForm1::indicesAreIntegers() {
  try {
    bz::text_to_int32(Edit2->text().toStdString());
    bz::text_to_int32(Edit1->text().toStdString());
  } catch (const bz::integer_text_error& e) {
    showError(QString::fromStdString(bz::error_display_text(e.what())));
    return false;
  }
  return true;
}

// During a run the report belongs to the run: it is read-only, and what the
// run writes is kept out of the undo history (undo then would take away whole
// runs of blocks, unseen, while the run goes on). Between runs the user edits
// it, and undo reaches back to the end of the last run.
void TForm1::setRunning(bool running) {
  running_ = running;
  Memo1->setReadOnly(running);
  Memo1->setUndoRedoEnabled(!running);  // disabling also forgets the history
  Button1->setText(running ? text_cancel : text_calculate);
}

void TForm1::Button1Click() {
  // A run processes events while it goes; a click on the button delivered
  // there ("Abbrechen") stops it and never starts a second run inside the
  // first, whose report the resumed outer run would then corrupt.
  if (running_) {
    requestStop();
    return;
  }
  if (!indicesAreIntegers()) return;
  stop_requested_ = false;
  const bool button_had_focus = Button1->hasFocus();
  setRunning(true);

  bz::steady_tick_clock steady_clock;
  bz::tick_clock& clock = runClock != nullptr ? *runClock : steady_clock;
  const char separator = locale_decimal_separator();
  form_ports ports(*this, clock, separator);
  QString error;
  bool stopped = false;
  try {
    // The fields hold integers (indicesAreIntegers); the run clamps them.
    stopped = bz::run_bernoulli_table(bz::text_to_int32(Edit2->text().toStdString()),
                                      bz::text_to_int32(Edit1->text().toStdString()),
                                      bz::run_ports{ports, ports, ports, clock, separator, nullptr, &ports})
                  .stopped;
  } catch (const std::exception& e) {
    error = QString::fromStdString(bz::error_display_text(e.what()));
  }
  appendPending();
  setRunning(false);
  if (stopped || button_had_focus) Button1->setFocus();
  stop_requested_ = false;
  if (close_requested_) {
    close_requested_ = false;
    close();
    return;
  }
  if (!error.isEmpty()) showError(error);
}

QMenu* TForm1::createReportMenu() {
  QMenu* menu = Memo1->createStandardContextMenu();
  menu->addSeparator();
  QAction* save = menu->addAction(QString::fromUtf8("Bericht speichern \u2026"));
  save->setObjectName(QStringLiteral("saveReport"));
  // The file dialog is modal; opened inside a run it would hold the run.
  save->setEnabled(!running_);
  connect(save, &QAction::triggered, this, &TForm1::saveReportAs);
  return menu;
}

void TForm1::saveReportAs() {
  const QString utf8_filter = QStringLiteral("Text, UTF-8 (*.txt)");
  const QString cp1252_filter = QStringLiteral("Text, Windows-1252 (*.txt)");
  QFileDialog dialog(this, QString::fromUtf8("Bericht speichern"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({utf8_filter, cp1252_filter});
  dialog.selectNameFilter(utf8_filter);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.selectFile(QStringLiteral("Bernoulli-Zahlen.txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  saveReport(dialog.selectedFiles().front(),
             dialog.selectedNameFilter() == cp1252_filter ? report_encoding::cp1252 : report_encoding::utf8);
}

bool TForm1::saveReport(const QString& path, report_encoding encoding) {
  const QStringList lines = reportLines();
  const QString text = lines.isEmpty() ? QString() : lines.join(QLatin1String(line_end)) + QLatin1String(line_end);
  QByteArray bytes = text.toUtf8();
  if (encoding == report_encoding::cp1252) {
    std::string cp1252;
    if (char32_t bad = 0; !bz::utf8_to_cp1252(bytes.toStdString(), cp1252, bad)) {
      showError(QString::fromUtf8("Der Bericht wurde nicht gespeichert: das Zeichen \u201E%1\u201C (U+%2) "
                                  "gibt es in Windows-1252 nicht.")
                    .arg(QString::fromUcs4(&bad, 1), QString::number(bad, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
      return false;
    }
    bytes = QByteArray::fromStdString(cp1252);
  }
  // Written to a temporary file that replaces the old one only when complete,
  // so a failed write leaves an existing file as it was.
  QSaveFile file(path);
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    showError(QString::fromUtf8("Der Bericht konnte nicht in \u201E%1\u201C gespeichert werden: %2")
                  .arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
  }
  return true;
}
