// Answers the modal windows a test opens (message boxes, file dialogs, the console): each
// expectation polls the event loop with a timer of its own (so it also fires inside a modal loop
// that another answer opened) and hands the window to its answer once it is the active modal one.
// A modal window nobody answers within a few seconds is closed and recorded, so a wrong box ends
// the test with a failure instead of hanging it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace uitest {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
};

class ModalAnswers : public QObject {
 public:
  ModalAnswers() {
    watchdog_.setInterval(100);
    connect(&watchdog_, &QTimer::timeout, this, [this] { Watch(); });
    watchdog_.start();
  }

  // The next modal window of type W goes to `answer`.
  template <typename W>
  void When(std::function<void(W*)> answer) {
    ++pending_;
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this, timer, answer] {
      W* w = qobject_cast<W*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      --pending_;
      answer(w);
    });
    timer->start();
  }

  // The next message box is recorded in `boxes` and answered with OK; `also` runs first, while
  // the box is shown.
  void AcceptBox(std::function<void()> also = {}) {
    When<QMessageBox>([this, also](QMessageBox* box) {
      boxes.push_back({box->windowTitle(), box->text(), box->icon()});
      if (also) also();
      box->button(QMessageBox::Ok)->click();
    });
  }

  int pending() const { return pending_; }

  std::vector<SeenBox> boxes;
  QStringList unanswered;  // titles and texts of modal windows closed by the watchdog

 private:
  void Watch() {
    QWidget* w = QApplication::activeModalWidget();
    if (w != watched_) {
      watched_ = w;
      since_.start();
      return;
    }
    if (!w || since_.elapsed() < 5000) return;
    auto* box = qobject_cast<QMessageBox*>(w);
    unanswered << w->metaObject()->className() + QStringLiteral(" ") + w->windowTitle() +
                      QStringLiteral(": ") + (box ? box->text() : QString());
    qWarning("closing a modal window nobody answered: %s", qPrintable(unanswered.back()));
    w->close();
    watched_ = nullptr;
  }

  QTimer watchdog_;
  QWidget* watched_ = nullptr;
  QElapsedTimer since_;
  int pending_ = 0;
};

}  // namespace uitest
