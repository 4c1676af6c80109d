#include "main_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <exception>

#include "bernoulli_driver.h"
#include "integer_text.h"
#include "report.h"

namespace {

QString from_cp1252(const std::string& s) { return QString::fromStdString(bz::cp1252_to_utf8(s)); }

// The decimal separator of the user's locale as one Windows-1252 character;
// "." when the locale's does not fit one.
char locale_decimal_separator() {
  const QString sep = QLocale().decimalPoint();
  if (sep.size() == 1 && sep.at(0).unicode() < 0x100) return static_cast<char>(sep.at(0).unicode());
  return '.';
}

QFont window_font() {
  QFont font(QStringLiteral("Verdana"));
  if (!QFontInfo(font).exactMatch()) font = QFont(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  return font;
}

template <class W>
W* place(QWidget* parent, int left, int top, int width, int height) {
  W* w = new W(parent);
  w->setGeometry(left, top, width, height);
  return w;
}

}  // namespace

// The driver's ports onto the window. Report lines are buffered and shown
// whenever the run lets the window process events, and at its end, so that a
// long run does not pay for a text-layout pass per line.
class form_ports final : public bz::report_sink, public bz::progress_sink, public bz::event_pump {
 public:
  explicit form_ports(TForm1& form) : form_(form) {}

  void clear() override {
    form_.pending_.clear();
    form_.Memo1->clear();
  }
  void append_line(const std::string& line) override { form_.pending_.append(from_cp1252(line)); }
  void set_index_caption(const std::string& text) override {
    form_.Label3->setText(from_cp1252(text));
    form_.Label3->adjustSize();
  }
  void set_time_caption(const std::string& text) override {
    form_.Label4->setText(from_cp1252(text));
    form_.Label4->adjustSize();
  }
  void process_pending_events() override {
    form_.appendPending();
    QApplication::processEvents();
  }

 private:
  TForm1& form_;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Bernoulli-Zahlen"));
  setFixedSize(914, 549);  // a fixed border: the user cannot resize
  setFont(window_font());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  Memo1 = place<QPlainTextEdit>(this, 24, 16, 873, 473);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setFont(window_font());

  Button1 = place<QPushButton>(this, 24, 504, 113, 25);
  Button1->setText(QStringLiteral("Berechnung"));
  Button1->setDefault(true);

  Label2 = place<QLabel>(this, 160, 508, 65, 16);
  Label2->setText(QStringLiteral("Index von"));
  Edit2 = place<QLineEdit>(this, 240, 504, 57, 24);
  Edit2->setText(QStringLiteral("500"));
  Label1 = place<QLabel>(this, 312, 508, 18, 16);
  Label1->setText(QStringLiteral("bis"));
  Edit1 = place<QLineEdit>(this, 352, 504, 65, 24);
  Edit1->setText(QStringLiteral("500"));
  Label3 = place<QLabel>(this, 440, 508, 7, 16);
  Label3->setText(QStringLiteral("-"));
  Label4 = place<QLabel>(this, 636, 508, 7, 16);
  Label4->setText(QStringLiteral("-"));
  for (QLabel* label : {Label1, Label2, Label3, Label4}) label->adjustSize();

  Memo1->setObjectName(QStringLiteral("Memo1"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Label2->setObjectName(QStringLiteral("Label2"));
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Label3->setObjectName(QStringLiteral("Label3"));
  Label4->setObjectName(QStringLiteral("Label4"));

  // Tab order: the button, the report, the lower, the upper index.
  setTabOrder(Button1, Memo1);
  setTabOrder(Memo1, Edit2);
  setTabOrder(Edit2, Edit1);
  Button1->setFocus();

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  // The button is the window's default button: Enter in an edit field presses it.
  for (QLineEdit* edit : {Edit1, Edit2}) connect(edit, &QLineEdit::returnPressed, Button1, &QPushButton::click);

  showError = [this](const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
  };
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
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

void TForm1::Button1Click() {
  // A run processes events every 20 indices; a click or Enter delivered there
  // must not start a second run inside the first, whose report the resumed
  // outer run would then corrupt.
  if (running_) return;
  running_ = true;
  const bool button_had_focus = Button1->hasFocus();
  Button1->setEnabled(false);

  form_ports ports(*this);
  bz::steady_tick_clock clock;
  QString error;
  try {
    bz::run_bernoulli_table(Edit2->text().toStdString(), Edit1->text().toStdString(),
                            bz::run_ports{ports, ports, ports, clock, locale_decimal_separator()});
  } catch (const std::exception& e) {
    error = QString::fromStdString(bz::error_display_text(e.what()));
  }
  appendPending();
  Button1->setEnabled(true);
  if (button_had_focus) Button1->setFocus();
  running_ = false;
  if (!error.isEmpty()) showError(error);
}
