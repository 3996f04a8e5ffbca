#include "app/LazyIconStyle.h"

#include <QIconEngine>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace {

// Stands for a standard icon of a style until something needs its pixels,
// sizes or name; from then on everything goes to the real icon.
class TLazyStandardIconEngine final : public QIconEngine {
 public:
  TLazyStandardIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                          const QWidget* widget)
      : style_(style), which_(which), hasOption_(option != nullptr), widget_(widget) {
    if (option) option_ = *option;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    if (scale <= 0) scale = 1.0;
    return Real().pixmap(size / scale, scale, mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    Real().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    Real().addFile(fileName, size, mode, state);
  }
  QString key() const override { return QStringLiteral("TLazyStandardIconEngine"); }
  QIconEngine* clone() const override {
    auto* copy = new TLazyStandardIconEngine(style_, which_, hasOption_ ? &option_ : nullptr, widget_);
    copy->real_ = real_;
    copy->resolved_ = resolved_;
    return copy;
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  QString iconName() override { return Real().name(); }
  bool isNull() override { return Real().isNull(); }

 private:
  QIcon& Real() {
    if (!resolved_) {
      resolved_ = true;
      // A style or widget that has gone since gives the icon without it.
      if (style_) real_ = style_->standardIcon(which_, hasOption_ ? &option_ : nullptr, widget_.data());
    }
    return real_;
  }

  QPointer<const QStyle> style_;
  QStyle::StandardPixmap which_;
  bool hasOption_;
  QStyleOption option_;
  QPointer<const QWidget> widget_;
  QIcon real_;
  bool resolved_ = false;
};

}  // namespace

TLazyIconStyle::TLazyIconStyle() = default;

QIcon TLazyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                   const QWidget* widget) const {
  // An option of a derived kind would lose its own fields in a copy.
  if (option && option->type != QStyleOption::SO_Default) return QProxyStyle::standardIcon(standardIcon, option, widget);
  return QIcon(new TLazyStandardIconEngine(baseStyle(), standardIcon, option, widget));
}
