// SPDX-License-Identifier: Apache-2.0
// Copying the crop area or the page as text or as a picture, and the text
// and pictures of the area that the other outputs write.

#include "app/CropCopy.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

#include "app/CropClipboard.h"
#include "app/CropGeometry.h"
#include "app/CropTool.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/OpenDocument.h"
#include "app/TableHtml.h"
#include "app/TextRecognition.h"
#include "app/ViewerSettings.h"
#include "app/ZoomAndLayout.h"
#include "platform/PlatformText.h"
#include "api/Kestrel.h"

namespace {

const char* const kNothingInside =
    QT_TRANSLATE_NOOP("TMainWindow", "The selected area has nothing inside its outline. Drag a larger area to copy.");

QString WindowText(const char* text) { return QCoreApplication::translate("TMainWindow", text); }

}  // namespace

bool TCropCopy::InCropArea() const { return crop_.IsOn() && host_.ZoomAndLayout().Dpi() > 0; }

void TCropCopy::PutCropOnClipboard(const QImage& image, bool inCropArea, int extraQuarterTurns) {
  // Programs that paste pictures take the PNG; drawing and office programs
  // the vectors, which stay sharp at any size.
  QGuiApplication::clipboard()->setMimeData(MakeCropMimeData(
      *host_.PageEngine(), crop_.ViewCropArea(inCropArea, extraQuarterTurns), image, crop_.CropPictureDpi()));
}

bool TCropCopy::RenderSelection(int dpi, QImage& image, QString& error) {
  const int largest = host_.LargestDpi();
  if (dpi < 1 || dpi > largest) {
    error = QCoreApplication::translate("TMainWindow", "The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.")
                .arg(dpi)
                .arg(largest);
    return false;
  }
  QImage page = host_.RenderPageImage(document_.CurrentPage(), dpi);
  if (page.isNull()) {
    error = QCoreApplication::translate("TMainWindow", "The page could not be drawn.");
    return false;
  }
  const TZoomAndLayout& view = host_.ZoomAndLayout();
  if (crop_.IsOn() && view.Dpi() > 0) {
    QRect area = crop_.Rect();
    if (view.QuarterTurns() != 0) area = CropGeometry::ToUnturned(area, view.QuarterTurns(), view.UnturnedSize());
    const QRect cut = CropGeometry::CropCut(area, static_cast<double>(dpi) / view.Dpi(), page.size());
    if (cut.isEmpty()) {
      error = WindowText(kNothingInside);
      return false;
    }
    page = page.copy(cut);
  }
  if (view.QuarterTurns() != 0) page = Rotate90(view.QuarterTurns() * 90, page);
  image = page;
  return !image.isNull();
}

bool TCropCopy::ReadPageText(bool inCropArea, QString& text, QString& error, int page) {
  text.clear();
  TKestrel& engine = *host_.PageEngine();
  const int current = document_.CurrentPage();
  std::u16string raw;
  int code = 0;
  if (inCropArea) {
    // A tool without an area reads the whole page.
    engine.LimitTextToArea(crop_.Rect().isEmpty() ? TKestrelCropArea{.Page = current} : crop_.ViewCropArea(true));
    // The area's text in the form the user chose; every other reader of
    // text (search, whole pages) keeps the lines as laid out.
    engine.TextForm = settings_.CropTextForm;
    raw = engine.ExtractActivePageText(8);
    code = engine.TakeErrorCode();
    engine.TextForm = TKestrel::kTextLayout;
  } else {
    // The page read straight from the file, with the document's own password;
    // the loaded document answers when the file reader has nothing to say.
    const int p = page > 0 ? page : current;
    raw = engine.ExtractFilePageText(document_.File().toStdU16String(), document_.Password().toStdU16String(), p, 8);
    code = engine.TakeErrorCode();
    if (raw.empty() && code == 0) {
      if (p != current) engine.ActivatePage(p);
      engine.LimitTextToArea(0, 0, 0, 0);
      raw = engine.ExtractActivePageText(8);
      code = engine.TakeErrorCode();
      if (p != current) engine.ActivatePage(current);
    }
  }
  if (code == TKestrel::kErrorLoad || code == TKestrel::kErrorPassword || code == TKestrel::kErrorDirectRead) {
    error = QCoreApplication::translate("TMainWindow", "The text of the page could not be read (error %1).").arg(code);
    return false;
  }
  text = QString::fromStdU16String(raw);
  return true;
}

bool TCropCopy::GetSelectionText(QString& text) {
  QString error;
  if (!ReadPageText(InCropArea(), text, error)) {
    host_.SetPanelStatus(error);
    return false;
  }
  text = InCropArea() ? TrimCropText(text) : CropGeometry::TrimControls(text);
  return !text.isEmpty();
}

QString TCropCopy::TrimCropText(const QString& text) const {
  if (settings_.CropTextForm != TKestrel::kTextTable) return CropGeometry::TrimControls(text);
  // Only whole blank lines go: a row may start or end with an empty cell.
  qsizetype first = 0, last = text.size();
  for (qsizetype at = 0; at < last; ++at) {
    if (text.at(at) == u'\n') first = at + 1;
    else if (text.at(at) != u'\r' && text.at(at) != u'\t' && text.at(at) != u' ') break;
  }
  while (last > first && (text.at(last - 1) == u'\n' || text.at(last - 1) == u'\r')) --last;
  return CropGeometry::TrimControls(text.mid(first, last - first)).isEmpty() ? QString() : text.mid(first, last - first);
}

void TCropCopy::CopyAsText() {
  if (!document_.IsOpen()) return;
  recognition_.CancelRecognition();
  QString text;
  if (!GetSelectionText(text)) {
    // No text of its own (and nothing against reading it): read from what
    // the page draws there.
    const bool inCropArea = InCropArea();
    if (!TextToRecognise(inCropArea)) return;
    recognition_.RecogniseText(inCropArea, [this](const QString& found, bool recognised) {
      if (found.isEmpty()) return;  // the clipboard stays as it was
      PutTextOnClipboard(found);
      if (recognised)
        host_.ShowStatus(TextRecognitionJob::tr(kRecognisedCopiedText));
      else
        host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Text copied to clipboard."));
    });
    return;
  }
  // A table goes beside its tab-separated text as HTML, which spreadsheets
  // and word processors paste as cells.
  QString html;
  if (InCropArea() && settings_.CropTextForm == TKestrel::kTextTable) {
    TKestrel& engine = *host_.PageEngine();
    html = TableAsHtml(engine.ExtractActivePageTable());
    engine.TakeErrorCode();
  }
  QGuiApplication::clipboard()->setMimeData(MakeTextMimeData(WithChosenLineEnds(text), html));
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Text copied to clipboard."));
}

QString TCropCopy::WithChosenLineEnds(const QString& text) const {
  return QString::fromStdU16String(WithLineEnds(text.toStdU16String(), settings_.CRLFLineEnds));
}

void TCropCopy::PutTextOnClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(WithChosenLineEnds(text));
}

bool TCropCopy::TextToRecognise(bool inCropArea) {
  // A crop tool on without an area has nothing to read.
  if (inCropArea && crop_.Rect().isEmpty()) return false;
  QString text, error;
  return ReadPageText(inCropArea, text, error) && CropGeometry::TrimControls(text).isEmpty();
}

bool TCropCopy::CopyAsImage(bool silent) {
  // The page's own pixels, not its stand-in while it is being drawn.
  const QImage& picture = host_.DisplayedPicture();
  if (!document_.IsOpen() || picture.isNull()) return false;
  recognition_.CancelRecognition();
  const int outputDpi = crop_.AdjustChoices().outputDpi;
  if (!silent && outputDpi > host_.ZoomAndLayout().Dpi()) {
    // The resolution chosen for pictures serves the copy as it serves Save
    // As and Quick Save; the screen's pixels until one is chosen.
    if (crop_.IsOn() && CropGeometry::CropCut(crop_.Rect(), 1, picture.size()).isEmpty()) {
      host_.Notify(WindowText(kNothingInside));
      return false;
    }
    QImage b;
    QString error;
    if (!RenderSelection(outputDpi, b, error)) {
      host_.Notify(error);
      return false;
    }
    PutCropOnClipboard(b, crop_.IsOn(), 0);
    host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Image copied to clipboard."));
    return true;
  }
  // The outline is drawn over the page, not into it: the area's pixels are
  // the page's, cut as Save As cuts its own drawing of the page.
  QImage b = picture;
  if (crop_.IsOn()) {
    const QRect inside = CropGeometry::CropCut(crop_.Rect(), 1, b.size());
    if (inside.isEmpty()) {
      host_.Notify(WindowText(kNothingInside));
      return false;
    }
    b = b.copy(inside);
  }
  const int turns = silent ? crop_.AdjustChoices().quarterTurns : 0;
  if (turns != 0) b = Rotate90(turns * 90, b);
  PutCropOnClipboard(b, crop_.IsOn(), turns);
  if (!silent) host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Image copied to clipboard."));
  if (!silent) MakeClipboardPdfSearchable(crop_.IsOn(), turns);
  return true;
}

void TCropCopy::MakeClipboardPdfSearchable(bool inCropArea, int extraQuarterTurns) {
  if (!TextToRecognise(InCropArea())) return;
  // The copy as the clipboard holds it: gone (null) once anything else is
  // copied, whoever copies it.
  QPointer<QMimeData> copied = const_cast<QMimeData*>(QGuiApplication::clipboard()->mimeData());
  recognition_.RecogniseIntoPdf(
      crop_.ViewCropArea(inCropArea, extraQuarterTurns), [this, copied](const QByteArray& pdf, bool recognised) {
        host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Image copied to clipboard."));
        if (!copied || pdf.isEmpty() || !recognised) return;
        auto* withPdf = new QMimeData;
        withPdf->setImageData(copied->imageData());
        for (const QString& format : copied->formats())
          if (format != QLatin1String("application/x-qt-image")) withPdf->setData(format, copied->data(format));
        withPdf->setData(QString::fromLatin1(kMimePdf), pdf);
        QGuiApplication::clipboard()->setMimeData(withPdf);
      });
}

void TCropCopy::CopyAsImageAndAdjust() {
  if (!document_.IsOpen()) return;
  recognition_.CancelRecognition();
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Preparing ..."));
  crop_.DropEmptySelection();
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Adjust image size and/or DPI"));
  crop_.ForgetAdjustTurns();
  if (!host_.RunAdjustWindow()) return;
  const int d = crop_.AdjustChoices().outputDpi;
  if (d <= 0) return;
  const int viewDpi = host_.ZoomAndLayout().Dpi();
  if (d == viewDpi) {
    if (CopyAsImage(true)) host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Image copied to clipboard."));
    return;
  }
  QImage b;
  QString error;
  if (!RenderSelection(d, b, error)) {
    host_.Notify(error);
    return;
  }
  const int turns = crop_.AdjustChoices().quarterTurns;
  if (turns != 0) b = Rotate90(turns * 90, b);
  PutCropOnClipboard(b, crop_.IsOn(), turns);
  host_.ShowStatus(d < viewDpi ? QCoreApplication::translate("TMainWindow", "Reduced image copied to clipboard.")
                               : QCoreApplication::translate("TMainWindow", "Enlarged image copied to clipboard."));
}
