// SPDX-License-Identifier: Apache-2.0
// The toolkit's own start, for bench/startup_peers.sh: the smallest widgets
// program that shows a window with the bench's green bar, linked like the
// viewer. Timed beside the viewers it shows how much of the viewer's start
// is the toolkit's (libraries, display connection, plug-ins, first paint).
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class TGreenBar : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(40, 40, 400, 134, QColor(51, 153, 102));  // the bench's bar colour
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TGreenBar window;
  window.resize(801, 482);  // the viewer's start size
  window.show();
  return QApplication::exec();
}
