// The window on a screen too small for its full size: 1024 x 600 pixels at a
// scale factor of 1.56, on Qt's offscreen platform. Every control has to stay
// on the screen, the report area giving way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <memory>

#include "main_window.h"
#include "mp/mp_types.h"
#include "offscreen_screen.h"

namespace {

std::array<QWidget*, 8> controls_of(const TForm1& form) {
  return {form.Memo1, form.Button1, form.Label1, form.Edit1, form.Label2, form.Edit2, form.Label3, form.Label4};
}

// Every control's rectangle, on the screen, within the area given.
void expect_controls_inside(const TForm1& form, const QRect& area, const char* when) {
  for (QWidget* c : controls_of(form)) {
    const QRect on_screen(c->mapToGlobal(QPoint(0, 0)), c->size());
    // An empty caption (after a run) has no area: its place must be inside.
    EXPECT_TRUE(on_screen.isEmpty() ? area.contains(on_screen.topLeft()) : area.contains(on_screen))
        << when << ": " << c->objectName().toStdString() << " at " << on_screen.x() << "," << on_screen.y() << " "
        << on_screen.width() << "x" << on_screen.height() << " leaves " << area.x() << "," << area.y() << " "
        << area.width() << "x" << area.height();
  }
}

// No two controls overlap.
void expect_no_overlap(const TForm1& form, const char* when) {
  const auto controls = controls_of(form);
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
          << when << ": " << controls[i]->objectName().toStdString() << " and "
          << controls[j]->objectName().toStdString();
}

class SmallScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    available = QApplication::primaryScreen()->availableGeometry();
    // The case this suite is about: the full-size window does not fit.
    ASSERT_LT(available.height(), 549);
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  QRect available;
  std::unique_ptr<TForm1> form;
};

TEST_F(SmallScreen, EveryControlStaysOnTheScreen) {
  EXPECT_TRUE(available.contains(form->frameGeometry())) << "the window with its frame";
  expect_controls_inside(*form, available, "opened");
  expect_no_overlap(*form, "opened");
  // Smaller than the full size, and the user may make it larger up to that.
  EXPECT_NE(form->minimumSize(), form->maximumSize());
  EXPECT_EQ(form->maximumSize(), QSize(914, 549));

  // A run's captions and a report longer than the area: still on the screen,
  // the report scrolls.
  form->Edit2->setText("2");
  form->Edit1->setText("120");
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_FALSE(form->reportLines().isEmpty());
  expect_controls_inside(*form, available, "after a run");
  EXPECT_TRUE(form->Memo1->verticalScrollBar()->isVisible());
}

// Made as small as it may be, the window keeps every control inside it, the
// row of controls continuing on further rows.
TEST_F(SmallScreen, TheSmallestSizeShowsEveryControl) {
  form->resize(form->minimumSize());
  QApplication::processEvents();
  ASSERT_EQ(form->size(), form->minimumSize());
  expect_controls_inside(*form, QRect(form->mapToGlobal(QPoint(0, 0)), form->size()), "smallest");
  expect_no_overlap(*form, "smallest");
  EXPECT_GT(form->Memo1->height(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  use_offscreen_screen(QSize(1024, 600));
  qputenv("QT_SCALE_FACTOR", "1.56");
  mp_types_startup();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
