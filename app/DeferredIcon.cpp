// SPDX-License-Identifier: Apache-2.0
#include "app/DeferredIcon.h"

#include <QIconEngine>

namespace {

// Stands for the icon of make until it is needed; from then on everything goes
// to that icon.
class TDeferredIconEngine final : public QIconEngine {
 public:
  TDeferredIconEngine(std::function<QIcon()> make, std::optional<bool> null)
      : make_(std::move(make)), null_(null) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // The icon is drawn centred in rect.
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // A scale of 0 or less counts as 1. QIcon::pixmap takes a size in device-independent units
    // plus a ratio, so 64×64 at scale 2 is asked for as 32×32 at 2.
    if (scale <= 0) scale = 1.0;
    return Real().pixmap(size / scale, scale, mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    Real().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    Real().addFile(fileName, size, mode, state);
  }
  QString key() const override { return QStringLiteral("TDeferredIconEngine"); }
  QIconEngine* clone() const override {
    // A clone that is copied before the icon is made keeps its own copy of make, so make can run
    // once for each such copy.
    auto* copy = new TDeferredIconEngine(make_, null_);
    copy->real_ = real_;
    copy->made_ = made_;
    return copy;
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  QString iconName() override { return Real().name(); }
  // Before the icon is made, a given null_ answers without calling make; with no null_, or once
  // made, the real icon is made and asked.
  bool isNull() override { return !made_ && null_ ? *null_ : Real().isNull(); }

 private:
  QIcon& Real() {
    if (!made_) {
      made_ = true;
      real_ = make_();
      make_ = nullptr;  // what it held goes with it
    }
    return real_;
  }

  std::function<QIcon()> make_;
  std::optional<bool> null_;
  QIcon real_;
  bool made_ = false;
};

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> make, std::optional<bool> null) {
  // The QIcon takes ownership of the engine, and nothing is made until the icon is first used.
  return QIcon(new TDeferredIconEngine(std::move(make), null));
}
