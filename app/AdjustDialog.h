// SPDX-License-Identifier: Apache-2.0
// The adjust window: the resolution at which the crop area (or the page) is
// produced, chosen as a resolution, a zoom level or a size in pixels, with a
// live preview that can be turned in quarter turns.
#pragma once

#include <QDialog>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QAction;
class TMainWindow;
class TPageView;

class TAdjustDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TAdjustDialog(TMainWindow& owner);
  ~TAdjustDialog() override;

  // Controls, under the names the window's handlers use.
  QLabel *TitleLabel = nullptr, *SubtitleLabel = nullptr, *StatusLabel = nullptr;
  QGroupBox* ModeGroup = nullptr;
  QButtonGroup* ModeButtons = nullptr;
  QLineEdit *DpiEdit = nullptr, *ZoomEdit = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr, *SizeSeparator = nullptr;
  QSlider* DpiSlider = nullptr;
  QCheckBox *BasedOnHeightBox = nullptr, *BasedOnWidthBox = nullptr;  // "Based on Height", "Based on Width"
  QGroupBox* PreviewGroup = nullptr;
  QWidget* PreviewArea = nullptr;
  TPageView* PreviewView = nullptr;
  QPushButton *RotateButton = nullptr, *OkButton = nullptr, *CancelButton = nullptr;
  QMenu* PreviewMenu = nullptr;
  QAction *CopyToClipboardItem = nullptr, *SaveToFileItem = nullptr;

  // The size of the source area in display pixels.
  double SourceWidth = 0, SourceHeight = 0;
  int QuarterTurns = 0;
  bool Creating = false;
  int PreviewPanStartX = 0, PreviewPanStartY = 0, PreviewPanMinLeft = 0, PreviewPanMinTop = 0;
  // The preview's picture (null while none is shown).
  QImage Preview;
  // How many previews were drawn (each is one render of the page).
  int PreviewRenders = 0;

  int ModeIndex() const;
  // The handlers, as the user's actions run them.
  void OnModeChosen(int item);
  void OnDpiSlider(int position);
  void OnDpiEdited();
  void OnZoomEdited();
  void OnWidthEdited();
  void OnHeightEdited();
  void OnBasedOnHeight();
  void OnBasedOnWidth();
  void OnRotate();
  void OnOk();
  void OnSaveToFile();
  // Stores the choices in the main window as OK does; false (with a message)
  // when one of them is refused.
  bool StoreChoices();
  void OnCopyToClipboard();

  void reject() override;

 private:
  // Handlers run inside each other (a value set from code runs its control's
  // handler); the preview they ask for is drawn once, when the outermost ends.
  class THandlerScope;
  struct TPreviewRequest {
    bool bySize;
    qint64 d, w, h;
  };
  void UpdatePreview(bool bySize, qint64 d, qint64 w = 0, qint64 h = 0);
  void DrawPreview(const TPreviewRequest& request);
  void SizeEditChange(bool width);
  void BasedOnClick(QCheckBox* clicked, QCheckBox* other);
  void SetWidthText(const QString& text);
  void SetHeightText(const QString& text);
  void SetDpiSlider(int position);
  // WidthEdit and HeightEdit := the pixel size of the area at resolution d.
  void SetPixelSizeOf(int d);
  void Message(const QString& text);
  bool AnyBasedOnTicked() const;
  // The value of DpiEdit, or a message and nothing.
  std::optional<int> DpiValue();

  TMainWindow& owner_;
  int depth_ = 0;
  std::optional<TPreviewRequest> pending_;
  bool inExit_ = false;
};
