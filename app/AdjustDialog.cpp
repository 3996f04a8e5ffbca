// SPDX-License-Identifier: Apache-2.0
#include "app/AdjustDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QtMath>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CropGeometry.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/MainWindow.h"
#include "app/ViewGeometry.h"

using CropGeometry::DigitsOr100;
using CropGeometry::IsAllDigits;
using ViewGeometry::RoundEven;

namespace {
// Bounds for the typed resolution, the slider's range and the check in StoreChoices.
constexpr int kMinDpi = 2;
constexpr int kMaxDpi = 720;
const char* const kDpiRange = QT_TRANSLATE_NOOP("TAdjustDialog", "This value should between 2 and 720");
}  // namespace

// What choosing each way of giving the resolution does.
const char* const kModeDescriptions[] = {
    QT_TRANSLATE_NOOP("TAdjustDialog", "The picture is made at the resolution given in dots per inch"),
    QT_TRANSLATE_NOOP("TAdjustDialog", "The picture is made at a percentage of its size on the screen"),
    QT_TRANSLATE_NOOP("TAdjustDialog", "The picture is made at the width and height given in pixels")};

// RAII depth counter shared by the handlers. The outermost scope's destructor draws the one
// preview left pending by any nested handler calls.
class TAdjustDialog::THandlerScope {
 public:
  explicit THandlerScope(TAdjustDialog& form) : form_(form) { ++form_.depth_; }
  ~THandlerScope() {
    if (--form_.depth_ == 0 && form_.pending_) {
      // Copies the request and clears pending_ before drawing. The stored value is gone after
      // reset, and the next handler round starts with nothing pending.
      const TPreviewRequest request = *form_.pending_;
      form_.pending_.reset();
      form_.DrawPreview(request);
    }
  }

 private:
  TAdjustDialog& form_;
};

// Builds and wires the controls, then loads the stored choices with Creating set. With Creating
// set, mode selection runs no field handlers and no preview is drawn. Once it is cleared, one
// handler run fills the fields and draws the first preview.
TAdjustDialog::TAdjustDialog(TMainWindow& owner) : QDialog(&owner), owner_(owner) {
  setWindowTitle(tr("Settings"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  TitleLabel = new QLabel(tr("Cropping Options"), this);
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  TitleLabel->setFont(bold);
  SubtitleLabel = new QLabel(tr("Select the options for your cropping area"), this);
  layout->addWidget(TitleLabel);
  layout->addWidget(SubtitleLabel);

  ModeGroup = new QGroupBox(tr("Resolution"), this);
  ModeButtons = new QButtonGroup(this);
  auto* grid = new QGridLayout(ModeGroup);
  const char* items[] = {QT_TR_NOOP("DPI"), QT_TR_NOOP("Zoom Level"), QT_TR_NOOP("Dimension In Pixel")};
  // Button ids 0 to 2 are the mode indexes that ModeIndex returns and that choices.mode stores:
  // resolution, zoom, pixel size.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(tr(items[i]), ModeGroup);
    radio->setAccessibleDescription(tr(kModeDescriptions[i]));
    ModeButtons->addButton(radio, i);
    grid->addWidget(radio, i, 0);
  }
  // These starting texts are placeholders. DpiEdit and ZoomEdit are overwritten from the stored
  // choices further down, and the width and height are reloaded in pixel mode.
  DpiEdit = new QLineEdit(QStringLiteral("72"), ModeGroup);
  DpiSlider = new QSlider(Qt::Horizontal, ModeGroup);
  DpiSlider->setRange(kMinDpi, kMaxDpi);
  DpiSlider->setValue(72);
  // OnDpiSlider also returns at once while the left mouse button is down.
  DpiSlider->setTracking(false);  // the value counts once the thumb is let go
  ZoomEdit = new QLineEdit(QStringLiteral("100%"), ModeGroup);
  WidthEdit = new QLineEdit(QStringLiteral("1024"), ModeGroup);
  //: Between the width and the height in pixels: 1024 x 768
  SizeSeparator = new QLineEdit(tr("x"), ModeGroup);
  // Read-only and outside the focus chain, so the separator acts as a label while lining up with
  // the edits beside it.
  SizeSeparator->setReadOnly(true);
  SizeSeparator->setFocusPolicy(Qt::NoFocus);
  SizeSeparator->setMaximumWidth(24);
  HeightEdit = new QLineEdit(QStringLiteral("768"), ModeGroup);
  BasedOnWidthBox = new QCheckBox(tr("Based on Width"), ModeGroup);
  BasedOnHeightBox = new QCheckBox(tr("Based on Height"), ModeGroup);
  BasedOnWidthBox->setChecked(true);
  DpiEdit->setAccessibleName(tr("Resolution in DPI"));
  DpiEdit->setAccessibleDescription(tr("The resolution of the picture, from 2 to 720 dots per inch"));
  DpiSlider->setAccessibleName(tr("Resolution slider"));
  DpiSlider->setAccessibleDescription(tr("Sets the resolution of the picture in dots per inch"));
  ZoomEdit->setAccessibleName(tr("Zoom level in percent"));
  ZoomEdit->setAccessibleDescription(tr("The size of the picture as a percentage of the page on the screen"));
  WidthEdit->setAccessibleName(tr("Width in pixels"));
  WidthEdit->setAccessibleDescription(tr("The width of the picture in pixels"));
  HeightEdit->setAccessibleName(tr("Height in pixels"));
  HeightEdit->setAccessibleDescription(tr("The height of the picture in pixels"));
  //: Read between the width and the height in pixels
  SizeSeparator->setAccessibleName(tr("by"));
  SizeSeparator->setAccessibleDescription(tr("Separates the width from the height"));
  BasedOnWidthBox->setAccessibleDescription(tr("The height follows the width, keeping the area's proportions"));
  BasedOnHeightBox->setAccessibleDescription(tr("The width follows the height, keeping the area's proportions"));
  auto* dpiRow = new QHBoxLayout;
  dpiRow->addWidget(DpiEdit);
  dpiRow->addWidget(DpiSlider, 1);
  grid->addLayout(dpiRow, 0, 1);
  grid->addWidget(ZoomEdit, 1, 1);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(WidthEdit);
  sizeRow->addWidget(SizeSeparator);
  sizeRow->addWidget(HeightEdit);
  sizeRow->addWidget(BasedOnWidthBox);
  sizeRow->addWidget(BasedOnHeightBox);
  grid->addLayout(sizeRow, 2, 1);
  // Every field starts disabled. OnModeChosen enables only the chosen mode's own controls.
  for (QWidget* w : std::initializer_list<QWidget*>{DpiEdit, ZoomEdit, WidthEdit, HeightEdit, SizeSeparator, DpiSlider, BasedOnHeightBox, BasedOnWidthBox}) {
    w->setEnabled(false);
  }
  layout->addWidget(ModeGroup);

  PreviewGroup = new QGroupBox(tr("Preview"), this);
  auto* previewLayout = new QVBoxLayout(PreviewGroup);
  // PreviewView is a child of PreviewArea with no layout. Moving it inside the area is what pans
  // the picture, and the area clips whatever lies outside it.
  PreviewArea = new QWidget(PreviewGroup);
  PreviewArea->setMinimumSize(400, 240);
  PreviewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  PreviewView = new TPageView(PreviewArea);
  PreviewView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PreviewView->setAccessibleName(tr("Preview"));
  PreviewView->setAccessibleDescription(tr("The picture as it will be copied or saved; drag it to see its other parts"));
  previewLayout->addWidget(PreviewArea);
  layout->addWidget(PreviewGroup, 1);

  auto* buttons = new QHBoxLayout;
  StatusLabel = new QLabel(this);
  RotateButton = new QPushButton(tr("Rotate"), this);
  OkButton = new QPushButton(tr("OK"), this);
  CancelButton = new QPushButton(tr("Cancel"), this);
  for (QPushButton* b : {RotateButton, OkButton, CancelButton}) b->setAutoDefault(false);  // Enter confirms an edit only
  buttons->addWidget(StatusLabel, 1);
  buttons->addWidget(RotateButton);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  RotateButton->setToolTip(tr("Turns the picture a quarter turn"));
  // Tab follows the rows: each mode with its fields, then the buttons.
  QWidget* const tabOrder[] = {ModeButtons->button(0), DpiEdit, DpiSlider, ModeButtons->button(1), ZoomEdit,
                                     ModeButtons->button(2), WidthEdit, HeightEdit, BasedOnWidthBox, BasedOnHeightBox,
                                     PreviewView, RotateButton, OkButton, CancelButton};
  // setTabOrder links each pair of neighbours, so the chain runs through the array from start to
  // end.
  for (size_t i = 1; i < std::size(tabOrder); ++i)
    setTabOrder(tabOrder[i - 1], tabOrder[i]);

  PreviewMenu = new QMenu(this);
  CopyToClipboardItem = PreviewMenu->addAction(tr("&Copy to Clipboard"), this, &TAdjustDialog::OnCopyToClipboard);
  CopyToClipboardItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  SaveToFileItem = PreviewMenu->addAction(tr("&Save to File"));
  SaveToFileItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(SaveToFileItem, &QAction::triggered, this, &TAdjustDialog::OnSaveToFile);

  // idClicked delivers the button id, which is the mode index.
  connect(ModeButtons, &QButtonGroup::idClicked, this, &TAdjustDialog::OnModeChosen);
  connect(DpiSlider, &QSlider::valueChanged, this, &TAdjustDialog::OnDpiSlider);
  // The DPI and zoom edits act on editingFinished, that is on Enter or on losing focus. Width and
  // height act on every typed change and again on Enter.
  connect(DpiEdit, &QLineEdit::editingFinished, this, &TAdjustDialog::OnDpiEdited);
  connect(ZoomEdit, &QLineEdit::editingFinished, this, &TAdjustDialog::OnZoomEdited);
  connect(WidthEdit, &QLineEdit::textEdited, this, &TAdjustDialog::OnWidthEdited);
  connect(HeightEdit, &QLineEdit::textEdited, this, &TAdjustDialog::OnHeightEdited);
  connect(WidthEdit, &QLineEdit::returnPressed, this, &TAdjustDialog::OnWidthEdited);
  connect(HeightEdit, &QLineEdit::returnPressed, this, &TAdjustDialog::OnHeightEdited);
  connect(BasedOnHeightBox, &QCheckBox::clicked, this, &TAdjustDialog::OnBasedOnHeight);
  connect(BasedOnWidthBox, &QCheckBox::clicked, this, &TAdjustDialog::OnBasedOnWidth);
  connect(RotateButton, &QPushButton::clicked, this, &TAdjustDialog::OnRotate);
  connect(OkButton, &QPushButton::clicked, this, &TAdjustDialog::OnOk);
  connect(CancelButton, &QPushButton::clicked, this, &TAdjustDialog::reject);
  // Records where the drag began, in view coordinates floored to whole pixels.
  connect(PreviewView, &TPageView::Pressed, this, [this](Qt::MouseButton, QPointF position) {
    const QPoint p(qFloor(position.x()), qFloor(position.y()));
    PreviewPanStartX = p.x();
    PreviewPanStartY = p.y();
  });
  // Panning needs the left button held. PanStep yields a new left or top, or nothing for an axis
  // that should not move. The view is moved only when either axis changes, keeping the other
  // coordinate.
  connect(PreviewView, &TPageView::Moved, this, [this](Qt::MouseButtons held, QPointF position) {
    if (!(held & Qt::LeftButton)) return;
    const QPoint p(qFloor(position.x()), qFloor(position.y()));
    const auto left = CropGeometry::PanStep(p.x(), PreviewView->x(), PreviewPanStartX, PreviewPanMinLeft);
    const auto top = CropGeometry::PanStep(p.y(), PreviewView->y(), PreviewPanStartY, PreviewPanMinTop);
    if (left || top) PreviewView->move(left.value_or(PreviewView->x()), top.value_or(PreviewView->y()));
  });
  PreviewView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PreviewView, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
    // The copy/save menu opens only when the viewer settings allow it.
    if (owner_.ViewerSettings().AllowPreviewCopySave) PreviewMenu->exec(PreviewView->mapToGlobal(p));
  });

  // Creation proper.
  QuarterTurns = 0;
  // While Creating is true, UpdatePreview drops requests and OnModeChosen skips the field
  // handlers.
  Creating = true;
  // In crop state 1 the source is the rectangle between anchor and corner. Using absolute
  // differences keeps the size positive for any drag direction: anchor (10,40) and corner (110,20)
  // give 100 by 20.
  if (owner_.Crop().State() == 1) {
    const QPoint anchor = owner_.Crop().Anchor(), corner = owner_.Crop().Corner();
    SourceWidth = std::abs(corner.x() - anchor.x());
    SourceHeight = std::abs(corner.y() - anchor.y());
  } else {
    // The page as displayed: the bitmap, which the image control may exceed.
    const QImage& picture = owner_.DisplayedPicture();
    // With no bitmap, the widget's size times the pixel ratio gives the page in device pixels.
    const QSize page =
        picture.isNull() ? owner_.PageViewWidget()->size() * owner_.ZoomAndLayout().PixelRatio() : picture.size();
    SourceWidth = page.width();
    SourceHeight = page.height();
  }
  // Both boxes are cleared and exactly one is ticked from the stored choice. This keeps the rule
  // that at most one Based on box is ticked.
  BasedOnHeightBox->setChecked(false);
  BasedOnWidthBox->setChecked(false);
  TCropTool::TAdjustChoices choices = owner_.Crop().AdjustChoices();
  (choices.basedOnHeight ? BasedOnHeightBox : BasedOnWidthBox)->setChecked(true);
  // Unset stored values get defaults: a negative mode becomes 0, a non-positive DPI becomes the
  // display resolution, and a non-positive zoom becomes 100. These are stored back at once.
  if (choices.mode < 0) choices.mode = 0;
  if (choices.outputDpi <= 0) choices.outputDpi = owner_.DisplayResolution();
  if (choices.zoomPercent <= 0) choices.zoomPercent = 100;
  owner_.Crop().KeepAdjustChoices(choices);
  // A stored mode above 2 checks no radio, so ModeIndex stays -1 and the DPI path below runs.
  if (choices.mode <= 2) {
    ModeButtons->button(choices.mode)->setChecked(true);
    OnModeChosen(choices.mode);
  }
  DpiEdit->setText(QString::number(choices.outputDpi));
  ZoomEdit->setText(QString::number(choices.zoomPercent) + u'%');
  // Cleared before the last handler so that handler's preview is actually drawn.
  Creating = false;
  if (ModeIndex() == 2) {
    // SetWidthText, SetHeightText and OnWidthEdited each ask for a preview. Inside this scope each
    // request replaces the last, and only the final one is drawn, once the scope ends.
    THandlerScope scope(*this);
    SetWidthText(QString::number(choices.pixelWidth));
    SetHeightText(QString::number(choices.pixelHeight));
    OnWidthEdited();
  } else {
    // Validates DpiEdit, moves the slider, sets the zoom and sizes, and draws the preview in
    // resolution mode.
    OnDpiEdited();
  }
  if (owner_.ViewerSettings().QuickSaveEnabled) SaveToFileItem->setText(tr("Quick &Save to File"));
  // Opens maximized only outside a slide show and when the main window's maximize-preview item
  // exists and is checked.
  if (!owner_.SlideShowAndFullScreen().InSlideShow() && owner_.Widgets().MaximizePreviewItem && owner_.Widgets().MaximizePreviewItem->isChecked()) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

TAdjustDialog::~TAdjustDialog() = default;

// -1 when no mode button is checked.
int TAdjustDialog::ModeIndex() const { return ModeButtons->checkedId(); }

// Modal message box titled with the program's name.
void TAdjustDialog::Message(const QString& text) { owner_.Dialogs().ShowMessage(this, owner_.ProgramName(), text); }

bool TAdjustDialog::AnyBasedOnTicked() const { return BasedOnHeightBox->isChecked() || BasedOnWidthBox->isChecked(); }

// Sets the text with signals blocked, then runs the width handler once explicitly. A width set
// from code thus follows the same path as one typed. With both Based on boxes ticked, width and
// height would keep setting each other.
void TAdjustDialog::SetWidthText(const QString& text) {
  {
    const QSignalBlocker block(WidthEdit);
    WidthEdit->setText(text);
  }
  OnWidthEdited();
}

void TAdjustDialog::SetHeightText(const QString& text) {
  {
    const QSignalBlocker block(HeightEdit);
    HeightEdit->setText(text);
  }
  OnHeightEdited();
}

// Sets each side to its pixel count at resolution d, from the source size and the display
// resolution. The width goes first, so a height that the Based on rule derives from it is then
// overwritten by its own computed value.
void TAdjustDialog::SetPixelSizeOf(int d) {
  SetWidthText(QString::number(CropGeometry::PixelsOf(d, SourceWidth, owner_.DisplayResolution())));
  SetHeightText(QString::number(CropGeometry::PixelsOf(d, SourceHeight, owner_.DisplayResolution())));
}

// The slider clamps to 2 to 720, so its value can differ from position. The handler runs only if
// the clamped value changed, and receives that clamped value.
void TAdjustDialog::SetDpiSlider(int position) {
  const int before = DpiSlider->value();
  {
    const QSignalBlocker block(DpiSlider);
    DpiSlider->setValue(position);
  }
  if (DpiSlider->value() != before) OnDpiSlider(DpiSlider->value());
}

// Disables all fields, then enables the chosen mode's own. Outside creation it reruns that mode's
// handler so the preview matches the new mode.
void TAdjustDialog::OnModeChosen(int item) {
  THandlerScope scope(*this);
  for (QWidget* w : std::initializer_list<QWidget*>{DpiEdit, ZoomEdit, WidthEdit, HeightEdit, SizeSeparator, DpiSlider, BasedOnHeightBox, BasedOnWidthBox}) {
    w->setEnabled(false);
  }
  if (item == 0) {
    DpiEdit->setEnabled(true);
    DpiSlider->setEnabled(true);
  } else if (item == 1) {
    ZoomEdit->setEnabled(true);
  } else if (item == 2) {
    for (QWidget* w : std::initializer_list<QWidget*>{WidthEdit, HeightEdit, SizeSeparator, BasedOnHeightBox, BasedOnWidthBox}) w->setEnabled(true);
  }
  if (Creating) return;
  if (item == 2) {
    OnWidthEdited();
  } else {
    OnDpiEdited();
  }
}

void TAdjustDialog::OnDpiSlider(int p) {
  // With tracking off and this check, dragging the thumb does not update the fields or redraw the
  // preview.
  if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
  THandlerScope scope(*this);
  const int D = owner_.DisplayResolution();
  DpiEdit->setText(QString::number(p));
  // The zoom follows the DPI relative to the display resolution D.
  ZoomEdit->setText(QString::number(CropGeometry::ZoomPercentOf(p, D)) + u'%');
  if (AnyBasedOnTicked()) SetPixelSizeOf(p);
  if (ModeIndex() == 0) UpdatePreview(false, p);
}

void TAdjustDialog::OnDpiEdited() {
  if (inExit_) return;  // a message box taking the focus leaves the edit once more
  // The flag stays set for the whole body, so the nested editingFinished that a message box causes
  // returns at once instead of showing a second message.
  inExit_ = true;
  THandlerScope scope(*this);
  const QString text = DpiEdit->text();
  const int D = owner_.DisplayResolution();
  int v = 0;
  // Text that is not all digits gets a message and is left as it is. A number outside 2 to 720,
  // such as 800, is replaced by the display resolution, or by 72 when that too is outside the
  // range.
  if (!IsAllDigits(text)) {
    Message(tr("Enter a valid number please"));
  } else if (!ViewGeometry::ParseBoundedDigits(text, kMinDpi, kMaxDpi, v)) {
    Message(tr(kDpiRange));
    DpiEdit->setText(D >= kMinDpi && D <= kMaxDpi ? QString::number(D) : QStringLiteral("72"));
  } else {
    SetDpiSlider(v);
    ZoomEdit->setText(QString::number(CropGeometry::ZoomPercentOf(v, D)) + u'%');
    if (AnyBasedOnTicked()) SetPixelSizeOf(v);
    if (ModeIndex() == 0) UpdatePreview(false, v);
  }
  inExit_ = false;
}

std::optional<int> TAdjustDialog::DpiValue() {
  // Nothing, plus a message, when DpiEdit is not all digits once trimmed.
  const std::optional<int> v = IsAllDigits(DpiEdit->text().trimmed()) ? DigitsOr100(DpiEdit->text()) : std::nullopt;
  if (!v) Message(CropGeometry::NotAnIntegerMessage(DpiEdit->text()));
  return v;
}

void TAdjustDialog::OnZoomEdited() {
  if (inExit_) return;
  inExit_ = true;
  THandlerScope scope(*this);
  const QString text = ZoomEdit->text();
  const int D = owner_.DisplayResolution();
  // A number is required before the percent sign. For "150%" percent is 3 and the number is "150".
  // A lone "%" (0) or a missing sign (-1) resets the zoom to 100% and the DPI text to 72.
  const qsizetype percent = text.indexOf(u'%');
  if (percent >= 1) {
    const QString number = text.left(percent);
    const std::optional<int> z = IsAllDigits(number.trimmed()) ? DigitsOr100(number) : std::nullopt;
    if (!z) {
      Message(CropGeometry::NotAnIntegerMessage(number));
    } else {
      // DPI = zoom × D / 100, rounded with RoundEven. For 150% at D 96 that is 144.0, so the
      // slider goes to 144. If the slider's value changes, OnDpiSlider also rewrites DpiEdit,
      // which is read back next.
      SetDpiSlider(RoundEven(static_cast<double>(*z) * D / 100));
      if (const std::optional<int> v = DpiValue()) {
        if (AnyBasedOnTicked()) SetPixelSizeOf(*v);
        if (ModeIndex() == 1) UpdatePreview(false, *v);
      }
    }
  } else {
    Message(tr("This value should in percentage like 100% or 52% or 147%"));
    ZoomEdit->setText(QStringLiteral("100%"));
    DpiEdit->setText(QStringLiteral("72"));
  }
  inExit_ = false;
}

void TAdjustDialog::OnWidthEdited() { SizeEditChange(true); }

void TAdjustDialog::OnHeightEdited() { SizeEditChange(false); }

void TAdjustDialog::SizeEditChange(bool width) {
  THandlerScope scope(*this);
  QLineEdit* edit = width ? WidthEdit : HeightEdit;
  const QString text = edit->text();
  // An empty field is ignored, so the user can clear it while typing without a message.
  if (text.isEmpty()) return;
  bool ok = IsAllDigits(text);
  // toInt also fails on overflow, so an all-digit text too long for an int gets the message and is
  // cleared.
  const int value = ok ? text.toInt(&ok) : 0;
  if (!ok) {
    Message((width ? tr("A valid value for width is needed\r\n") : tr("A valid value for height is needed\r\n")) + text);
    const QSignalBlocker block(edit);
    edit->clear();
    return;
  }
  // The ticked "Based on" box keeps the area's proportion from this side.
  if (width && BasedOnWidthBox->isChecked() && SourceWidth > 0) {
    SetHeightText(QString::number(RoundEven(value * SourceHeight / SourceWidth)));
  }
  if (!width && BasedOnHeightBox->isChecked() && SourceHeight > 0) {
    SetWidthText(QString::number(RoundEven(value * SourceWidth / SourceHeight)));
  }
  // Fields stay in sync in every mode, but the preview follows the sizes only in pixel mode.
  if (ModeIndex() != 2) return;
  if (width) {
    // The other side is read back through DigitsOr100; a text it rejects counts as 0.
    UpdatePreview(true, 0, value, DigitsOr100(HeightEdit->text()).value_or(0));
  } else {
    UpdatePreview(true, 0, DigitsOr100(WidthEdit->text()).value_or(0), value);
  }
}

void TAdjustDialog::OnBasedOnHeight() { BasedOnClick(BasedOnHeightBox, BasedOnWidthBox); }

void TAdjustDialog::OnBasedOnWidth() { BasedOnClick(BasedOnWidthBox, BasedOnHeightBox); }

// Only ticking acts: unticking leaves both boxes clear and the sizes unchanged. Ticking one clears
// the other, then recomputes both sizes from the current DPI.
void TAdjustDialog::BasedOnClick(QCheckBox* clicked, QCheckBox* other) {
  if (!clicked->isChecked()) return;
  THandlerScope scope(*this);
  other->setChecked(false);
  if (const std::optional<int> v = DpiValue()) SetPixelSizeOf(*v);
}

// Requests are dropped during creation. Inside a handler scope the request is stored, replacing
// any earlier one, and is drawn when the outermost scope ends. Otherwise it is drawn at once.
void TAdjustDialog::UpdatePreview(bool bySize, qint64 d, qint64 w, qint64 h) {
  if (Creating) return;
  const TPreviewRequest request{bySize, d, w, h};
  if (depth_ > 0) {
    pending_ = request;
    return;
  }
  DrawPreview(request);
}

void TAdjustDialog::DrawPreview(const TPreviewRequest& request) {
  qint64 d = request.d;
  if (request.bySize) {
    // In pixel mode the resolution is derived from the requested size and the source size.
    d = CropGeometry::DpiForPixelSize(owner_.DisplayResolution(), request.w, request.h, SourceWidth, SourceHeight);
  }
  // The status text is repainted and pending events are handled before a possibly long render.
  // User input is excluded so no key or click can run a handler mid-render.
  StatusLabel->setText(tr("Processing ..."));
  StatusLabel->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QImage b;
  QString error;
  // Clamped to 0 through int's maximum before the render; a negative value becomes 0.
  const int dpi = static_cast<int>(std::clamp<qint64>(d, 0, std::numeric_limits<int>::max()));
  ++PreviewRenders;
  // On a failed render the preview is cleared and the error is shown in the status label.
  if (!owner_.CropCopy().RenderSelection(dpi, b, error)) {
    Preview = QImage();
    PreviewView->clear();
    StatusLabel->setText(error);
    return;
  }
  // The render is resampled to the exact requested size only in pixel mode and within the page
  // bitmap limits. w × h is a 64-bit product, so 1024 × 768 = 786432 is compared without int
  // overflow.
  if (request.bySize && ModeIndex() == 2 && request.w <= owner_.PageBitmapLimits().maxSide &&
      request.h <= owner_.PageBitmapLimits().maxSide && request.w * request.h <= owner_.PageBitmapLimits().maxPixels) {
    ResizeBitmapBilinear(b, static_cast<int>(request.w), static_cast<int>(request.h));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // Applies the accumulated turns; after five Rotate clicks q is 1, so 90 degrees.
  const int q = QuarterTurns % 4;
  if (q != 0) b = Rotate90(q * 90, b);
  Preview = b;
  // Pixel for pixel on the screen, as the page is shown.
  PreviewView->SetPicture(Preview, owner_.ZoomAndLayout().PixelRatio());
  PreviewView->resize(PreviewView->PictureSize());
  PreviewView->move(0, 0);
  StatusLabel->clear();
  // The pan minimums are negative when the picture is larger than the area: a 1000 px wide picture
  // in a 400 px area gives -600, the leftmost position.
  PreviewPanMinLeft = PreviewArea->width() - PreviewView->width();
  PreviewPanMinTop = PreviewArea->height() - PreviewView->height();
}

// Turns the shown picture without a new render. QuarterTurns counts even when no preview exists,
// so the next DrawPreview applies the turn.
void TAdjustDialog::OnRotate() {
  if (!Preview.isNull()) {
    Preview = Rotate90(90, Preview);
    PreviewView->SetPicture(Preview, owner_.ZoomAndLayout().PixelRatio());
    PreviewView->resize(PreviewView->PictureSize());
    PreviewPanMinLeft = PreviewArea->width() - PreviewView->width();
    PreviewPanMinTop = PreviewArea->height() - PreviewView->height();
  }
  ++QuarterTurns;
}

void TAdjustDialog::OnOk() {
  if (StoreChoices()) accept();
}

void TAdjustDialog::OnSaveToFile() {
  // The choices as OK stores them, the window staying open; then Save As with
  // the window's rotation.
  if (StoreChoices()) owner_.SaveSendPrint().SaveAs(true);
}

// Works out the DPI for the current mode and checks it against LargestDpi. The zoom, width and
// height texts must be integers even in modes that do not use them, or nothing is stored.
bool TAdjustDialog::StoreChoices() {
  const int item = ModeIndex();
  int dpi = 0;
  // In pixel mode the DPI is derived from the typed size, and a result below 1 is refused.
  if (item == 2) {
    const std::optional<int> w = DigitsOr100(WidthEdit->text());
    const std::optional<int> h = DigitsOr100(HeightEdit->text());
    if (!w || !h) {
      Message(CropGeometry::NotAnIntegerMessage(!w ? WidthEdit->text() : HeightEdit->text()));
      return false;
    }
    if (*w < 1 || *h < 1) {
      Message(tr("The width and the height should be at least 1 pixel."));
      return false;
    }
    const qint64 d = CropGeometry::DpiForPixelSize(owner_.DisplayResolution(), *w, *h, SourceWidth, SourceHeight);
    if (d < 1) {
      Message(tr("This size is too small for the selected area."));
      return false;
    }
    // Capped at int's maximum; the LargestDpi check follows.
    dpi = static_cast<int>(std::min<qint64>(d, std::numeric_limits<int>::max()));
  } else {
    const std::optional<int> v = DpiValue();
    if (!v) return false;
    if (*v < kMinDpi || *v > kMaxDpi) {
      Message(tr(kDpiRange));
      return false;
    }
    dpi = *v;
  }
  // A DPI the page cannot be drawn at is refused, naming the largest possible.
  const int largest = owner_.LargestDpi();
  if (dpi > largest) {
    Message(tr("The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.").arg(dpi).arg(largest));
    return false;
  }
  QString zoomText = ZoomEdit->text();
  // Every percent sign is removed, not only a trailing one.
  zoomText.remove(u'%');
  const std::optional<int> zoom = IsAllDigits(zoomText.trimmed()) ? DigitsOr100(zoomText) : std::nullopt;
  const std::optional<int> pw = IsAllDigits(WidthEdit->text().trimmed()) ? DigitsOr100(WidthEdit->text()) : std::nullopt;
  const std::optional<int> ph = IsAllDigits(HeightEdit->text().trimmed()) ? DigitsOr100(HeightEdit->text()) : std::nullopt;
  if (!zoom || !pw || !ph) {
    Message(CropGeometry::NotAnIntegerMessage(!zoom ? zoomText : !pw ? WidthEdit->text() : HeightEdit->text()));
    return false;
  }
  TCropTool::TAdjustChoices choices;
  choices.mode = item;
  choices.outputDpi = dpi;
  choices.zoomPercent = *zoom;
  choices.pixelWidth = *pw;
  choices.pixelHeight = *ph;
  // Stored as 0 to 3, so eight clicks store as no turn.
  choices.quarterTurns = QuarterTurns % 4;
  // With neither box ticked this stores true, so the next opening ticks Based on Height.
  choices.basedOnHeight = !BasedOnWidthBox->isChecked();
  owner_.Crop().KeepAdjustChoices(choices);
  return true;
}

// Cancel and Escape both end here; the status panel is repainted before the dialog closes.
void TAdjustDialog::reject() {
  owner_.Widgets().StatusPanel[0]->setText(tr("Cancelled by user."));
  owner_.Widgets().StatusPanel[0]->repaint();
  QDialog::reject();
}

void TAdjustDialog::OnCopyToClipboard() {
  // Copies the picture exactly as previewed, resampling and rotation included; does nothing while
  // no preview is shown.
  if (!Preview.isNull()) QGuiApplication::clipboard()->setImage(Preview);
}
