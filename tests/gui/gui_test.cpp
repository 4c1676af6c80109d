// The main window, driven as a person would: typing into the fields, pressing
// Enter or the button, reading the labels, the report and the message box.
// Runs on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "main_window.h"
#include "mp/mp_types.h"

QT_BEGIN_NAMESPACE
// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// What a message box showed, read while it is open, then closed with OK.
struct shown_box {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool had_ok = false;
  int count = 0;
};

// Arms a timer that answers the next modal message box.
void answer_next_box(shown_box& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.text = box->text();
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.had_ok = box->button(QMessageBox::Ok) != nullptr;
    ++seen.count;
    box->button(QMessageBox::Ok)->click();
  });
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void run(const QString& lower, const QString& upper) {
    form->Edit2->setText(lower);
    form->Edit1->setText(upper);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
  }
  std::unique_ptr<TForm1> form;
};

TEST_F(Window, InitialState) {
  EXPECT_EQ(form->windowTitle(), "Bernoulli-Zahlen");
  EXPECT_EQ(form->size(), QSize(914, 549));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());  // cannot be resized
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(form->Edit1->text(), "500");
  EXPECT_EQ(form->Edit2->text(), "500");
  EXPECT_EQ(form->Label3->text(), "-");
  EXPECT_EQ(form->Label4->text(), "-");
  EXPECT_EQ(form->Label1->text(), "bis");
  EXPECT_EQ(form->Label2->text(), "Index von");
  EXPECT_EQ(form->Button1->text(), "Berechnung");
  EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(form->Button1->hasFocus());

  const struct {
    QWidget* w;
    QRect r;
  } geometry[] = {
      {form->Memo1, {24, 16, 873, 473}},   {form->Button1, {24, 504, 113, 25}},
      {form->Edit2, {240, 504, 57, 24}},   {form->Edit1, {352, 504, 65, 24}},
  };
  for (const auto& g : geometry) EXPECT_EQ(g.w->geometry(), g.r) << g.w->objectName().toStdString();
  const struct {
    QLabel* l;
    QPoint p;
  } labels[] = {{form->Label2, {160, 508}}, {form->Label1, {312, 508}}, {form->Label3, {440, 508}}, {form->Label4, {636, 508}}};
  for (const auto& l : labels) EXPECT_EQ(l.l->pos(), l.p) << l.l->objectName().toStdString();
  EXPECT_EQ(form->font().pixelSize(), 13);

  // Tab order: button, report, lower index, upper index.
  EXPECT_EQ(form->Button1->nextInFocusChain(), form->Memo1);
  QWidget* after_memo = form->Memo1->nextInFocusChain();
  while (after_memo->focusPolicy() == Qt::NoFocus) after_memo = after_memo->nextInFocusChain();
  EXPECT_EQ(after_memo, form->Edit2);
}

TEST_F(Window, EnterAtOnceReportsB500Alone) {
  form->Edit1->setFocus();
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  const QStringList lines = form->reportLines();
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines[0], "B(500) = ");
  EXPECT_EQ(lines[6], "31375 Additionen");
  EXPECT_EQ(lines[7], "31375 Binomialkoeffizienten");
  EXPECT_EQ(lines[8], "125750 Multiplikationen");
  EXPECT_EQ(lines[9], QString::fromUtf8("31625 Kürzungen"));
  EXPECT_TRUE(lines[10].endsWith(" s"));
  EXPECT_EQ(lines[11], " ");
  EXPECT_EQ(form->Label3->text(), "");
  EXPECT_EQ(form->Label4->text(), lines[10]);
}

TEST_F(Window, ReportOfTwoToTwelve) {
  run("2", "12");
  QStringList expected;
  const char* values[][2] = {{"1 ", "6 "}, {"-1 ", "30 "}, {"1 ", "42 "}, {"-1 ", "30 "}, {"5 ", "66 "}, {"- 691 ", "2 730 "}};
  for (int i = 0; i < 6; ++i) {
    expected << QString("B(%1) = ").arg(2 * (i + 1)) << QString::fromUtf8("Zähler = ") << values[i][0] << "Nenner = "
             << values[i][1] << " ";
  }
  expected << "21 Additionen" << "21 Binomialkoeffizienten" << "90 Multiplikationen" << QString::fromUtf8("27 Kürzungen");
  const QStringList lines = form->reportLines();
  ASSERT_EQ(lines.size(), expected.size() + 2);
  EXPECT_EQ(lines.mid(0, expected.size()), expected);
  EXPECT_TRUE(lines[expected.size()].endsWith(" s"));
  EXPECT_EQ(lines.back(), " ");

  // Kept for the README: the window after this run.
  form->grab().save(QApplication::applicationDirPath() + QStringLiteral("/bernoulli-gui-2-12.png"));
}

TEST_F(Window, ProgressLabels) {
  struct seen_captions {
    QStringList index, time;
  } seen;
  // Watch the labels whenever the run lets events through.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    seen.index << form->Label3->text();
    seen.time << form->Label4->text();
  });
  watch.start(0);
  run("2", "40");
  watch.stop();
  EXPECT_TRUE(seen.index.contains("20"));
  EXPECT_TRUE(seen.index.contains("40"));
  EXPECT_EQ(form->Label3->text(), "");
  EXPECT_TRUE(form->Label4->text().endsWith(" s"));

  // Upper 19: no progress update at all, the labels end as after any run.
  form->Label3->setText("-");
  seen.index.clear();
  watch.start(0);
  run("2", "19");
  watch.stop();
  EXPECT_FALSE(seen.index.contains("20"));
  EXPECT_EQ(form->Label3->text(), "");
}

TEST_F(Window, NonIntegerTextShowsMessageAndComputesNothing) {
  const struct {
    QString lower, upper, message;
  } cases[] = {
      {"500", "", "'' is not a valid integer value."},
      {"abc", "12", "'abc' is not a valid integer value."},
      {"12 ", "x", "'12 ' is not a valid integer value."},  // the lower field is read first
  };
  for (const auto& c : cases) {
    form->Memo1->setPlainText("old report");
    form->Label3->setText("-");
    form->Label4->setText("-");
    shown_box seen;
    answer_next_box(seen);
    run(c.lower, c.upper);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, c.message);
    EXPECT_EQ(seen.title, "Bernoulli-Zahlen");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.had_ok);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form->Label3->text(), "-");
    EXPECT_EQ(form->Label4->text(), "-");
    EXPECT_TRUE(form->Button1->isEnabled());
  }
}

TEST_F(Window, LeadingBlankIsAccepted) {
  run("2", " 12");
  const QStringList lines = form->reportLines();
  ASSERT_GE(lines.size(), 37);
  EXPECT_EQ(lines[30], "B(12) = ");
  EXPECT_EQ(lines[36], "21 Additionen");
}

TEST_F(Window, SecondClickDuringRunStartsNothing) {
  int nested_attempts = 0;
  QTimer poke;
  QObject::connect(&poke, &QTimer::timeout, [&] {
    if (!form->running()) return;
    ++nested_attempts;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    form->Button1Click();  // even a direct call is refused while a run is on
  });
  poke.start(0);
  run("2", "100");
  poke.stop();
  EXPECT_GT(nested_attempts, 0);
  const QStringList lines = form->reportLines();
  // One run's report: 50 blocks of six lines and one summary.
  ASSERT_EQ(lines.size(), 50 * 6 + 6);
  EXPECT_EQ(lines[0], "B(2) = ");
  EXPECT_EQ(lines[300], "1275 Additionen");
  EXPECT_EQ(lines.filter("Additionen").size(), 1);
  EXPECT_TRUE(form->Button1->isEnabled());
}

// Hostile texts in the lower field (the upper one holds 4): each is refused
// with the message box, or read and clamped.
TEST_F(Window, BadInputTable) {
  const QString megabyte_of_digits(1 << 20, QLatin1Char('7'));
  const struct {
    QString lower;
    const char* first_line;  // nullptr: refused
  } cases[] = {
      {"", nullptr},
      {"   ", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"x", nullptr},
      {"$FFFFFFFF", "B(2) = "},
      {"0x80000000", "B(2) = "},
      {"$100000000", nullptr},
      {"4294967296", nullptr},
      {QString::fromUtf8("\u0664"), nullptr},  // an Arabic-Indic digit four
      {QString::fromUtf8("\uFF14"), nullptr},  // a fullwidth digit four
      {"\x01" "4", nullptr},
      {"4\x7F", nullptr},
      {megabyte_of_digits, nullptr},
      {"-5", "B(2) = "},
      {"5001", "B(2) = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lower.left(20).toStdString());
    QString shown;
    form->showError = [&shown](const QString& text) { shown = text; };
    run(c.lower, "4");
    const QStringList lines = form->reportLines();
    if (c.first_line == nullptr) {
      EXPECT_EQ(shown, "'" + form->Edit2->text() + "' is not a valid integer value.");
      EXPECT_TRUE(lines.isEmpty());
    } else {
      EXPECT_TRUE(shown.isEmpty());
      ASSERT_FALSE(lines.isEmpty());
      EXPECT_EQ(lines.front(), c.first_line);
    }
    EXPECT_TRUE(form->Button1->isEnabled());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  mp_types_startup();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Bernoulli-Zahlen"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
