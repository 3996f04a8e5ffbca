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
class TForm1;
class TPageImage;

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(TForm1& owner);
  ~TForm5() override;

  // Controls, under the names the window's handlers use.
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QButtonGroup* RadioItems = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;  // "Based on Height", "Based on Width"
  QGroupBox* GroupBox1 = nullptr;
  QWidget* ScrollBox5 = nullptr;
  TPageImage* Image5 = nullptr;
  QPushButton *btnRotate = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
  QMenu* PopupMenu5 = nullptr;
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

  int RadioIndex() const;
  // The handlers, as the user's actions run them.
  void RadioGroup1Click(int item);
  void TrackBar1Change(int position);
  void Edit1Exit();
  void Edit2Exit();
  void Edit3Change();
  void Edit4Change();
  void CheckBox1Click();
  void CheckBox2Click();
  void btnRotateClick();
  void btnOKClick();
  void SaveToFileClick();
  // Stores the choices in the main window as OK does; false (with a message)
  // when one of them is refused.
  bool StoreChoices();
  void CopyToClipboardClick();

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
  void SetEdit3(const QString& text);
  void SetEdit4(const QString& text);
  void SetTrackBar(int position);
  // Edit3 and Edit4 := the pixel size of the area at resolution d.
  void SetPixelSizeOf(int d);
  void Message(const QString& text);
  bool AnyBasedOnTicked() const;
  // The value of Edit1, or a message and nothing.
  std::optional<int> Edit1Value();

  TForm1& owner_;
  int depth_ = 0;
  std::optional<TPreviewRequest> pending_;
  bool inExit_ = false;
};
