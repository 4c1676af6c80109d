// The main window "Bernoulli-Zahlen": two index fields, the button that starts
// a run, the report area and two progress labels, laid out at fixed pixel
// positions in a window of fixed size.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The controls, in declaration order.
  QPlainTextEdit* Memo1;
  QPushButton* Button1;
  QLabel* Label1;
  QLineEdit* Edit1;  // upper index
  QLabel* Label2;
  QLineEdit* Edit2;  // lower index
  QLabel* Label3;    // index reached
  QLabel* Label4;    // elapsed seconds

  // True while a run is in progress (it processes events every 20 indices).
  bool running() const { return running_; }

  // The lines of the report, one per element (what the report area holds).
  QStringList reportLines() const;

  // Shows an error that ended a run. The default is a critical message box
  // captioned with the application title; tests may replace it.
  std::function<void(const QString& text)> showError;

 public slots:
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend class form_ports;
  void appendPending();  // moves the buffered report lines into Memo1

  QStringList pending_;  // report lines not yet shown
  bool running_ = false;
  bool centred_ = false;
};
