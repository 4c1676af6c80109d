// The main window, driven as a person would: typing into the fields, pressing
// Enter or the button, reading the labels, the report and the message box.
// Runs on Qt's offscreen platform, on a screen of 1920 x 1080 pixels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <functional>

#include "bernoulli_driver.h"
#include "main_window.h"
#include "mp/mp_types.h"
#include "offscreen_screen.h"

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
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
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

  // A picture of the window after this run, beside the test program.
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
    EXPECT_EQ(form->Memo1->toPlainText(), "old report");  // read before anything is cleared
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

// Enter in an edit field presses the button only between runs: during a run
// it neither starts a nested run nor stops this one.
TEST_F(Window, EnterInAFieldDuringRunDoesNothing) {
  int nested_attempts = 0;
  QTimer poke;
  QObject::connect(&poke, &QTimer::timeout, [&] {
    if (!form->running()) return;
    ++nested_attempts;
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    QTest::keyClick(form->Edit2, Qt::Key_Enter);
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

// The report of a complete run of 2..40, the reference for stopped runs.
QStringList full_report_2_to_40() {
  TForm1 f;
  f.Edit2->setText("2");
  f.Edit1->setText("40");
  f.Button1Click();
  return f.reportLines();
}

// Every way to stop a run, each at the run's first progress (index 20) of a
// run that would go on to 5000. The stop takes effect before the next term:
// the blocks of 2..20 stay, exactly as a complete run writes them, with no
// summary; the labels end as after a run; the button reads "Berechnung" and
// has the focus. A click on "Abbrechen" starts nothing, and the next run is
// complete and correct.
TEST_F(Window, StopAtTheFirstProgress) {
  const QStringList full = full_report_2_to_40();
  ASSERT_EQ(full.size(), 20 * 6 + 6);
  const struct {
    const char* name;
    std::function<void(TForm1&)> stop;
  } ways[] = {
      {"click", [](TForm1& f) { QTest::mouseClick(f.Button1, Qt::LeftButton); }},
      {"space on the button", [](TForm1& f) { QTest::keyClick(f.Button1, Qt::Key_Space); }},
      {"enter on the button", [](TForm1& f) { QTest::keyClick(f.Button1, Qt::Key_Return); }},
      {"esc in the report", [](TForm1& f) { QTest::keyClick(f.Memo1, Qt::Key_Escape); }},
      {"esc in the upper index", [](TForm1& f) { QTest::keyClick(f.Edit1, Qt::Key_Escape); }},
      {"esc on the button", [](TForm1& f) { QTest::keyClick(f.Button1, Qt::Key_Escape); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    form->Edit2->setText("2");
    form->Edit1->setText("5000");
    form->Edit1->setFocus();
    QString button_during;
    bool enabled_during = false;
    bool stopped_once = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!form->running()) return;
      if (stopped_once && form->Label3->text() == "60") {
        ADD_FAILURE() << "the run went on";
        form->Button1->click();  // end the run all the same; it would take minutes
        return;
      }
      if (stopped_once || form->Label3->text() != "20") return;
      stopped_once = true;
      button_during = form->Button1->text();
      enabled_during = form->Button1->isEnabled();
      if (std::string(way.name).starts_with("esc in")) {
        // The focus stays where the user typed.
      } else {
        form->Button1->setFocus();
      }
      way.stop(*form);
    });
    watch.start(0);
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    watch.stop();
    ASSERT_TRUE(stopped_once);
    EXPECT_FALSE(form->running());
    EXPECT_EQ(button_during, "Abbrechen");
    EXPECT_TRUE(enabled_during);

    const QStringList lines = form->reportLines();
    EXPECT_EQ(lines, full.mid(0, 10 * 6));  // B(2)..B(20), nothing after, no summary
    EXPECT_EQ(form->Label3->text(), "");
    EXPECT_TRUE(form->Label4->text().endsWith(" s"));
    EXPECT_EQ(form->Button1->text(), "Berechnung");
    EXPECT_TRUE(form->Button1->hasFocus());
  }

  // A new run afterwards is complete.
  run("2", "40");
  EXPECT_EQ(form->reportLines().mid(0, full.size() - 2), full.mid(0, full.size() - 2));
  EXPECT_EQ(form->reportLines().size(), full.size());
}

// A clock that moves one millisecond at each reading: time passes at the
// pace of the run's own work, the same on every machine.
class reading_clock final : public bz::tick_clock {
 public:
  int64_t frequency() override { return 1000; }
  int64_t counter() override { return ++readings; }
  int64_t readings = 0;
};

// Near the top of the range twenty indices take longer than a stop may wait,
// so the window also handles input between its progress updates, whenever a
// tenth of a second has passed on the run's clock. A pass whose caption is
// the one of the pass before, with the clock read in between, is such a
// pass. A click there, well past index 1000, stops the run within the index
// it was in, and what it wrote is a prefix of a complete run.
TEST_F(Window, StopBetweenProgressUpdates) {
  reading_clock clock;
  form->runClock = &clock;
  QString label_at_stop, previous_label;
  int64_t readings_at_previous = -1;
  int lines_shown_at_stop = -1;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!label_at_stop.isEmpty() || !form->running()) return;
    const QString label = form->Label3->text();
    if (label == previous_label && label.toInt() >= 1000 && clock.readings > readings_at_previous) {
      label_at_stop = label;
      lines_shown_at_stop = form->reportLines().size();
      QTest::mouseClick(form->Button1, Qt::LeftButton);
      return;
    }
    previous_label = label;
    readings_at_previous = clock.readings;
  });
  watch.start(0);
  run("2", "2000");
  watch.stop();
  ASSERT_FALSE(label_at_stop.isEmpty()) << "no event processing between progress updates";

  // The report area showed B(2)..B(label) at the stop; the run then added the
  // blocks it had finished since, at most the nine indices before the next
  // progress update.
  const int at_label = label_at_stop.toInt();
  EXPECT_EQ(lines_shown_at_stop, at_label / 2 * 6);
  const QStringList stopped = form->reportLines();
  ASSERT_EQ(stopped.size() % 6, 0);
  const int last = stopped.end()[-6].mid(2).chopped(4).toInt();  // "B(n) = "
  EXPECT_GE(last, at_label);
  EXPECT_LT(last, at_label + 20);
  EXPECT_EQ(stopped.size(), last / 2 * 6);

  run("2", QString::number(last));
  EXPECT_EQ(form->reportLines().mid(0, stopped.size()), stopped);
}

// A close request during a run stops the run, then closes the window and
// ends the event loop with status 0, without asking anything.
TEST_F(Window, CloseDuringRunEndsTheProgram) {
  bool closed_during_run = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!form->running()) return;
    if (closed_during_run && form->Label3->text() == "60") {
      ADD_FAILURE() << "the run went on";
      form->Button1->click();
      return;
    }
    if (closed_during_run || form->Label3->text() != "20") return;
    closed_during_run = true;
    form->windowHandle()->close();
    EXPECT_TRUE(form->isVisible());  // the run ends first
  });
  QTimer::singleShot(0, [&] {
    watch.start(0);
    run("2", "5000");
  });
  const int status = QApplication::exec();
  watch.stop();
  ASSERT_TRUE(closed_during_run);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->running());
  EXPECT_EQ(form->reportLines().size(), 10 * 6);  // B(2)..B(20), no summary
}

// ---- Keeping the report ------------------------------------------------------

QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The saved file holds the report's lines, each followed by the line end, in
// the chosen encoding; it holds the text as edited by the user.
TEST_F(Window, SaveReportInBothEncodings) {
  run("2", "12");
  form->Memo1->appendPlainText(QString::fromUtf8("Notiz: 5 \u20AC f\u00FCr \u201EB(12)\u201C"));
  QStringList lines = form->reportLines();
  ASSERT_EQ(lines.size(), 6 * 6 + 6 + 1);
  const QByteArray text = (lines.join('\n') + '\n').toUtf8();
  const QByteArray utf8_tail = "Notiz: 5 \xE2\x82\xAC f\xC3\xBCr \xE2\x80\x9E" "B(12)\xE2\x80\x9C\n";
  const QByteArray cp1252_tail = "Notiz: 5 \x80 f\xFCr \x84" "B(12)\x93\n";
  ASSERT_TRUE(text.endsWith(utf8_tail));

  QTemporaryDir dir;
  const struct {
    report_encoding encoding;
    QByteArray expected;
  } cases[] = {
      {report_encoding::utf8, text},
      {report_encoding::cp1252, text.chopped(utf8_tail.size()).replace("Z\xC3\xA4hler", "Z\xE4hler")
                                        .replace("K\xC3\xBCrzungen", "K\xFCrzungen") + cp1252_tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    const QString path = dir.filePath("report.txt");  // the second save replaces the first
    QString shown;
    form->showError = [&shown](const QString& t) { shown = t; };
    EXPECT_TRUE(form->saveReport(path, c.encoding));
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    EXPECT_EQ(file_bytes(path), c.expected);
  }
  // An empty report gives an empty file.
  form->Memo1->clear();
  EXPECT_TRUE(form->saveReport(dir.filePath("empty.txt"), report_encoding::utf8));
  EXPECT_EQ(file_bytes(dir.filePath("empty.txt")), QByteArray());
}

// What cannot be written is reported with its reason; the report on screen
// and a file already there stay as they were.
TEST_F(Window, FailedSaveShowsTheReasonAndKeepsEverything) {
  run("2", "4");
  QTemporaryDir dir;
  const QString existing = dir.filePath("kept.txt");
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier report\n");
  }
  const struct {
    const char* name;
    QString path;
    report_encoding encoding;
    const char* extra_line;  // typed into the report first, or nullptr
    QString message_part;
  } cases[] = {
      {"no such folder", dir.filePath("missing/report.txt"), report_encoding::utf8, nullptr, "missing"},
      {"a folder", dir.path(), report_encoding::utf8, nullptr, QDir::toNativeSeparators(dir.path())},
      {"a character Windows-1252 lacks", existing, report_encoding::cp1252, "\xCE\xA9 = 1", "U+03A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.extra_line != nullptr) form->Memo1->appendPlainText(QString::fromUtf8(c.extra_line));
    const QStringList before = form->reportLines();
    QString shown;
    form->showError = [&shown](const QString& t) { shown = t; };
    EXPECT_FALSE(form->saveReport(c.path, c.encoding));
    EXPECT_TRUE(shown.startsWith("Der Bericht ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.message_part)) << shown.toStdString();
    EXPECT_EQ(form->reportLines(), before);
    EXPECT_EQ(file_bytes(existing), "earlier report\n");
  }
}

// The failed save's reason, shown the window's way: a critical box captioned
// with the application title.
TEST_F(Window, FailedSaveMessageBox) {
  shown_box seen;
  answer_next_box(seen);
  EXPECT_FALSE(form->saveReport("/nonexistent-folder-of-the-test/report.txt", report_encoding::utf8));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.title, "Bernoulli-Zahlen");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

// The context menu's entry opens the standard file dialog; the file type
// chosen there is the encoding.
TEST_F(Window, SaveThroughTheContextMenuAndFileDialog) {
  run("2", "4");
  QTemporaryDir dir;
  const QString path = dir.filePath("b.txt");
  QStringList filters;
  QString title;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    dialog->selectNameFilter(filters.value(1));
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  });
  std::unique_ptr<QMenu> menu(form->createReportMenu());
  QAction* save = menu->findChild<QAction*>("saveReport");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QString::fromUtf8("Bericht speichern \u2026"));
  EXPECT_TRUE(save->isEnabled());
  save->trigger();
  EXPECT_EQ(title, "Bericht speichern");
  EXPECT_EQ(filters, (QStringList{"Text, UTF-8 (*.txt)", "Text, Windows-1252 (*.txt)"}));
  QByteArray expected = (form->reportLines().join('\n') + '\n').toLatin1();  // the report is Windows-1252 here
  EXPECT_TRUE(expected.contains("Z\xE4hler"));
  EXPECT_EQ(file_bytes(path), expected);
}

// While a run is going the save entry is disabled: its modal dialog would hold
// the run.
TEST_F(Window, SaveEntryDisabledDuringRun) {
  int menus = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!form->running()) return;
    std::unique_ptr<QMenu> menu(form->createReportMenu());
    EXPECT_FALSE(menu->findChild<QAction*>("saveReport")->isEnabled());
    ++menus;
  });
  watch.start(0);
  run("2", "40");
  watch.stop();
  EXPECT_GT(menus, 0);
}

// Qt's own texts follow the window's language: German for a German locale,
// for one that names no language and for one Qt has no translation for;
// a locale Qt translates keeps its own.
TEST(Translations, QtTextsFollowTheWindowLanguage) {
  const struct {
    QLocale locale;
    const char* language;
    const char* select_all;
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "de", "Alles auswählen"},
      {QLocale(QLocale::German, QLocale::Switzerland), "de", "Alles auswählen"},
      {QLocale::c(), "de", "Alles auswählen"},
      {QLocale(QLocale::Welsh, QLocale::UnitedKingdom), "de", "Alles auswählen"},
      {QLocale(QLocale::French, QLocale::France), "fr", "Tout sélectionner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    QTranslator* translator = install_qt_translations(c.locale);
    ASSERT_NE(translator, nullptr) << "Qt's translations are not installed";
    EXPECT_TRUE(translator->language().startsWith(c.language)) << translator->language().toStdString();
    TForm1 f;
    std::unique_ptr<QMenu> menu(f.createReportMenu());
    QStringList entries;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) entries << a->text().remove('&').section('\t', 0, 0);
    EXPECT_TRUE(entries.contains(QString::fromUtf8(c.select_all))) << entries.join(" | ").toStdString();
    EXPECT_FALSE(entries.contains("Select All"));
    EXPECT_EQ(entries.back(), QString::fromUtf8("Bericht speichern \u2026"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

// What the run writes is not the user's to undo: during a run the report is
// read-only, Ctrl+Z changes nothing and the menu's undo entry is off; after
// the run, undo takes back the user's own edits and stops there.
TEST_F(Window, UndoReachesOnlyTheUsersEdits) {
  form->Memo1->setPlainText("an old report");
  QTest::keyClicks(form->Memo1, "typed");
  int passes = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!form->running()) return;
    ++passes;
    EXPECT_TRUE(form->Memo1->isReadOnly());
    std::unique_ptr<QMenu> menu(form->createReportMenu());
    for (const QAction* a : menu->actions()) {  // a read-only report's menu has no undo entry at all
      if (a->objectName() == "edit-undo") {
        EXPECT_FALSE(a->isEnabled());
      }
    }
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(form->Memo1, "x");
  });
  watch.start(0);
  run("2", "100");
  watch.stop();
  ASSERT_GT(passes, 0);
  const QStringList report = form->reportLines();
  ASSERT_EQ(report.size(), 50 * 6 + 6);
  EXPECT_EQ(report[0], "B(2) = ");
  EXPECT_FALSE(form->Memo1->isReadOnly());
  EXPECT_FALSE(form->Memo1->document()->isUndoAvailable());

  form->Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(form->Memo1, "note");
  EXPECT_EQ(form->reportLines().back(), " note");
  for (int i = 0; i < 10; ++i) QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->reportLines(), report);
}

// Tab and Shift+Tab walk the controls in the window's tab order, the report
// included, and neither writes a tab into the report.
TEST_F(Window, TabWalksTheControls) {
  const QWidget* order[] = {form->Button1, form->Memo1, form->Edit2, form->Edit1, form->Button1};
  form->Memo1->setPlainText("report");
  form->Button1->setFocus();
  for (size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "Tab number " << i;
  }
  for (size_t i = std::size(order) - 1; i > 0; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[i - 1]) << "Shift+Tab number " << std::size(order) - i;
  }
  EXPECT_EQ(form->Memo1->toPlainText(), "report");
}

// The window opens centred in the screen's available area, and where the
// area is smaller than the size given moved so that its top left corner lies
// inside. (The window fits its size to a small screen before; that is
// small_screen_test.cpp's.)
TEST(WindowPlacement, OpensInsideTheAvailableArea) {
  const QSize window(914, 549);
  const struct {
    QRect available;
    QPoint expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {503, 265}},
      {{0, 40, 1920, 1040}, {503, 285}},       // a panel at the top
      {{0, 0, 819, 512}, {0, 0}},              // 1280 x 800 at 156 %
      {{1920, 0, 819, 1000}, {1920, 225}},     // the same on a second screen to the right
      {{-900, 100, 914, 549}, {-900, 100}},    // exactly the window's size
      {{0, 0, 1000, 500}, {43, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opening_position(c.available, window), c.expected)
        << c.available.x() << "," << c.available.y() << " " << c.available.width() << "x" << c.available.height();
  }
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
    form->Memo1->setPlainText("kept");
    run(c.lower, "4");
    const QStringList lines = form->reportLines();
    if (c.first_line == nullptr) {
      EXPECT_EQ(shown, "'" + form->Edit2->text() + "' is not a valid integer value.");
      EXPECT_EQ(lines, QStringList{"kept"});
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
  // The offscreen platform with a screen that has room for the window's full
  // size (the platform's own screen, 800 x 600, has not); the window on a
  // smaller screen is small_screen_test.cpp's.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") use_offscreen_screen(QSize(1920, 1080));
  mp_types_startup();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Bernoulli-Zahlen"));
  install_qt_translations(QLocale(QLocale::German));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
