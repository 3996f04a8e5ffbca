#include "app/AdjustDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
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
constexpr int kMinDpi = 2;
constexpr int kMaxDpi = 720;
const QString kDpiRange = QStringLiteral("This value should between 2 and 720");
}  // namespace

class TForm5::THandlerScope {
 public:
  explicit THandlerScope(TForm5& form) : form_(form) { ++form_.depth_; }
  ~THandlerScope() {
    if (--form_.depth_ == 0 && form_.pending_) {
      const TPreviewRequest request = *form_.pending_;
      form_.pending_.reset();
      form_.DrawPreview(request);
    }
  }

 private:
  TForm5& form_;
};

TForm5::TForm5(TForm1& owner) : QDialog(&owner), owner_(owner) {
  setWindowTitle(QStringLiteral("Settings"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Cropping Options"), this);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label2 = new QLabel(QStringLiteral("Select the options for your cropping area"), this);
  layout->addWidget(Label1);
  layout->addWidget(Label2);

  RadioGroup1 = new QGroupBox(QStringLiteral("Resolution"), this);
  RadioItems = new QButtonGroup(this);
  auto* grid = new QGridLayout(RadioGroup1);
  const char* items[] = {"DPI", "Zoom Level", "Dimension In Pixel"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(items[i]), RadioGroup1);
    RadioItems->addButton(radio, i);
    grid->addWidget(radio, i, 0);
  }
  Edit1 = new QLineEdit(QStringLiteral("72"), RadioGroup1);
  TrackBar1 = new QSlider(Qt::Horizontal, RadioGroup1);
  TrackBar1->setRange(kMinDpi, kMaxDpi);
  TrackBar1->setValue(72);
  TrackBar1->setTracking(false);  // the value counts once the thumb is let go
  Edit2 = new QLineEdit(QStringLiteral("100%"), RadioGroup1);
  Edit3 = new QLineEdit(QStringLiteral("1024"), RadioGroup1);
  Edit5 = new QLineEdit(QStringLiteral("x"), RadioGroup1);
  Edit5->setReadOnly(true);
  Edit5->setMaximumWidth(24);
  Edit4 = new QLineEdit(QStringLiteral("768"), RadioGroup1);
  CheckBox2 = new QCheckBox(QStringLiteral("Based on Width"), RadioGroup1);
  CheckBox1 = new QCheckBox(QStringLiteral("Based on Height"), RadioGroup1);
  CheckBox2->setChecked(true);
  auto* dpiRow = new QHBoxLayout;
  dpiRow->addWidget(Edit1);
  dpiRow->addWidget(TrackBar1, 1);
  grid->addLayout(dpiRow, 0, 1);
  grid->addWidget(Edit2, 1, 1);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Edit3);
  sizeRow->addWidget(Edit5);
  sizeRow->addWidget(Edit4);
  sizeRow->addWidget(CheckBox2);
  sizeRow->addWidget(CheckBox1);
  grid->addLayout(sizeRow, 2, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, Edit4, Edit5, TrackBar1, CheckBox1, CheckBox2}) {
    w->setEnabled(false);
  }
  layout->addWidget(RadioGroup1);

  GroupBox1 = new QGroupBox(QStringLiteral("Preview"), this);
  auto* previewLayout = new QVBoxLayout(GroupBox1);
  ScrollBox5 = new QWidget(GroupBox1);
  ScrollBox5->setMinimumSize(400, 240);
  ScrollBox5->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  Image5 = new TPageImage(ScrollBox5);
  Image5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  previewLayout->addWidget(ScrollBox5);
  layout->addWidget(GroupBox1, 1);

  auto* buttons = new QHBoxLayout;
  Label3 = new QLabel(this);
  btnRotate = new QPushButton(QStringLiteral("Rotate"), this);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* b : {btnRotate, btnOK, btnCancel}) b->setAutoDefault(false);  // Enter confirms an edit only
  buttons->addWidget(Label3, 1);
  buttons->addWidget(btnRotate);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  PopupMenu5 = new QMenu(this);
  CopyToClipboardItem = PopupMenu5->addAction(QStringLiteral("&Copy to Clipboard"), this, &TForm5::CopyToClipboardClick);
  CopyToClipboardItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  SaveToFileItem = PopupMenu5->addAction(QStringLiteral("&Save to File"));
  SaveToFileItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(SaveToFileItem, &QAction::triggered, this, &TForm5::SaveToFileClick);

  connect(RadioItems, &QButtonGroup::idClicked, this, &TForm5::RadioGroup1Click);
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm5::TrackBar1Change);
  connect(Edit1, &QLineEdit::editingFinished, this, &TForm5::Edit1Exit);
  connect(Edit2, &QLineEdit::editingFinished, this, &TForm5::Edit2Exit);
  connect(Edit3, &QLineEdit::textEdited, this, &TForm5::Edit3Change);
  connect(Edit4, &QLineEdit::textEdited, this, &TForm5::Edit4Change);
  connect(Edit3, &QLineEdit::returnPressed, this, &TForm5::Edit3Change);
  connect(Edit4, &QLineEdit::returnPressed, this, &TForm5::Edit4Change);
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm5::CheckBox1Click);
  connect(CheckBox2, &QCheckBox::clicked, this, &TForm5::CheckBox2Click);
  connect(btnRotate, &QPushButton::clicked, this, &TForm5::btnRotateClick);
  connect(btnOK, &QPushButton::clicked, this, &TForm5::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TForm5::reject);
  connect(Image5, &TPageImage::Pressed, this, [this](Qt::MouseButton, QPoint p) {
    PreviewPanStartX = p.x();
    PreviewPanStartY = p.y();
  });
  connect(Image5, &TPageImage::Moved, this, [this](Qt::MouseButtons buttons, QPoint p) {
    if (!(buttons & Qt::LeftButton)) return;
    const auto left = CropGeometry::PanStep(p.x(), Image5->x(), PreviewPanStartX, PreviewPanMinLeft);
    const auto top = CropGeometry::PanStep(p.y(), Image5->y(), PreviewPanStartY, PreviewPanMinTop);
    if (left || top) Image5->move(left.value_or(Image5->x()), top.value_or(Image5->y()));
  });
  Image5->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Image5, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
    if (owner_.Settings.AllowPreviewCopySave) PopupMenu5->exec(Image5->mapToGlobal(p));
  });

  // Creation proper.
  QuarterTurns = 0;
  Creating = true;
  if (owner_.CropToolTag == 1) {
    SourceWidth = std::abs(owner_.SelX2 - owner_.SelX1);
    SourceHeight = std::abs(owner_.SelY2 - owner_.SelY1);
  } else {
    // The page as displayed: the bitmap, which the image control may exceed.
    const QSize page = owner_.Picture.isNull() ? owner_.Image1->size() : owner_.Picture.size();
    SourceWidth = page.width();
    SourceHeight = page.height();
  }
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(false);
  (owner_.AdjustBasedOnHeight ? CheckBox1 : CheckBox2)->setChecked(true);
  if (owner_.AdjustMode < 0) owner_.AdjustMode = 0;
  if (owner_.AdjustMode <= 2) {
    RadioItems->button(owner_.AdjustMode)->setChecked(true);
    RadioGroup1Click(owner_.AdjustMode);
  }
  if (owner_.OutputDpi <= 0) owner_.OutputDpi = owner_.DisplayDpi;
  Edit1->setText(QString::number(owner_.OutputDpi));
  if (owner_.AdjustZoomPercent <= 0) owner_.AdjustZoomPercent = 100;
  Edit2->setText(QString::number(owner_.AdjustZoomPercent) + u'%');
  Creating = false;
  if (RadioIndex() == 2) {
    THandlerScope scope(*this);
    SetEdit3(QString::number(owner_.AdjustPixelWidth));
    SetEdit4(QString::number(owner_.AdjustPixelHeight));
    Edit3Change();
  } else {
    Edit1Exit();
  }
  if (owner_.Settings.QuickSaveEnabled) SaveToFileItem->setText(QStringLiteral("Quick &Save to File"));
  if (!owner_.SlideShowActive && owner_.MaximizePreviewItem && owner_.MaximizePreviewItem->isChecked()) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

TForm5::~TForm5() = default;

int TForm5::RadioIndex() const { return RadioItems->checkedId(); }

void TForm5::Message(const QString& text) { owner_.Dialogs().ShowMessage(this, owner_.ProductName, text); }

bool TForm5::AnyBasedOnTicked() const { return CheckBox1->isChecked() || CheckBox2->isChecked(); }

void TForm5::SetEdit3(const QString& text) {
  {
    const QSignalBlocker block(Edit3);
    Edit3->setText(text);
  }
  Edit3Change();
}

void TForm5::SetEdit4(const QString& text) {
  {
    const QSignalBlocker block(Edit4);
    Edit4->setText(text);
  }
  Edit4Change();
}

void TForm5::SetPixelSizeOf(int d) {
  SetEdit3(QString::number(CropGeometry::PixelsOf(d, SourceWidth, owner_.DisplayDpi)));
  SetEdit4(QString::number(CropGeometry::PixelsOf(d, SourceHeight, owner_.DisplayDpi)));
}

void TForm5::SetTrackBar(int position) {
  const int before = TrackBar1->value();
  {
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setValue(position);
  }
  if (TrackBar1->value() != before) TrackBar1Change(TrackBar1->value());
}

void TForm5::RadioGroup1Click(int item) {
  THandlerScope scope(*this);
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, Edit4, Edit5, TrackBar1, CheckBox1, CheckBox2}) {
    w->setEnabled(false);
  }
  if (item == 0) {
    Edit1->setEnabled(true);
    TrackBar1->setEnabled(true);
  } else if (item == 1) {
    Edit2->setEnabled(true);
  } else if (item == 2) {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit3, Edit4, Edit5, CheckBox1, CheckBox2}) w->setEnabled(true);
  }
  if (Creating) return;
  if (item == 2) {
    Edit3Change();
  } else {
    Edit1Exit();
  }
}

void TForm5::TrackBar1Change(int p) {
  if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
  THandlerScope scope(*this);
  const int D = owner_.DisplayDpi;
  Edit1->setText(QString::number(p));
  Edit2->setText(QString::number(CropGeometry::ZoomPercentOf(p, D)) + u'%');
  if (AnyBasedOnTicked()) SetPixelSizeOf(p);
  if (RadioIndex() == 0) UpdatePreview(false, p);
}

void TForm5::Edit1Exit() {
  if (inExit_) return;  // a message box taking the focus leaves the edit once more
  inExit_ = true;
  THandlerScope scope(*this);
  const QString text = Edit1->text();
  const int D = owner_.DisplayDpi;
  int v = 0;
  if (!IsAllDigits(text)) {
    Message(QStringLiteral("Enter a valid number please"));
  } else if (!ViewGeometry::ParseBoundedDigits(text, kMinDpi, kMaxDpi, v)) {
    Message(kDpiRange);
    Edit1->setText(D >= kMinDpi && D <= kMaxDpi ? QString::number(D) : QStringLiteral("72"));
  } else {
    SetTrackBar(v);
    Edit2->setText(QString::number(CropGeometry::ZoomPercentOf(v, D)) + u'%');
    if (AnyBasedOnTicked()) SetPixelSizeOf(v);
    if (RadioIndex() == 0) UpdatePreview(false, v);
  }
  inExit_ = false;
}

std::optional<int> TForm5::Edit1Value() {
  const std::optional<int> v = IsAllDigits(Edit1->text().trimmed()) ? DigitsOr100(Edit1->text()) : std::nullopt;
  if (!v) Message(CropGeometry::NotAnIntegerMessage(Edit1->text()));
  return v;
}

void TForm5::Edit2Exit() {
  if (inExit_) return;
  inExit_ = true;
  THandlerScope scope(*this);
  const QString text = Edit2->text();
  const int D = owner_.DisplayDpi;
  const qsizetype percent = text.indexOf(u'%');
  if (percent >= 1) {
    const QString number = text.left(percent);
    const std::optional<int> z = IsAllDigits(number.trimmed()) ? DigitsOr100(number) : std::nullopt;
    if (!z) {
      Message(CropGeometry::NotAnIntegerMessage(number));
    } else {
      SetTrackBar(RoundEven(static_cast<double>(*z) * D / 100));
      if (const std::optional<int> v = Edit1Value()) {
        if (AnyBasedOnTicked()) SetPixelSizeOf(*v);
        if (RadioIndex() == 1) UpdatePreview(false, *v);
      }
    }
  } else {
    Message(QStringLiteral("This value should in percentage like 100% or 52% or 147%"));
    Edit2->setText(QStringLiteral("100%"));
    Edit1->setText(QStringLiteral("72"));
  }
  inExit_ = false;
}

void TForm5::Edit3Change() { SizeEditChange(true); }

void TForm5::Edit4Change() { SizeEditChange(false); }

void TForm5::SizeEditChange(bool width) {
  THandlerScope scope(*this);
  QLineEdit* edit = width ? Edit3 : Edit4;
  const QString text = edit->text();
  if (text.isEmpty()) return;
  bool ok = IsAllDigits(text);
  const int value = ok ? text.toInt(&ok) : 0;
  if (!ok) {
    Message((width ? QStringLiteral("A valid value for width is needed\r\n")
                   : QStringLiteral("A valid value for height is needed\r\n")) +
            text);
    const QSignalBlocker block(edit);
    edit->clear();
    return;
  }
  // The ticked "Based on" box keeps the area's proportion from this side.
  if (width && CheckBox2->isChecked() && SourceWidth > 0) {
    SetEdit4(QString::number(RoundEven(value * SourceHeight / SourceWidth)));
  }
  if (!width && CheckBox1->isChecked() && SourceHeight > 0) {
    SetEdit3(QString::number(RoundEven(value * SourceWidth / SourceHeight)));
  }
  if (RadioIndex() != 2) return;
  if (width) {
    UpdatePreview(true, 0, value, DigitsOr100(Edit4->text()).value_or(0));
  } else {
    UpdatePreview(true, 0, DigitsOr100(Edit3->text()).value_or(0), value);
  }
}

void TForm5::CheckBox1Click() { BasedOnClick(CheckBox1, CheckBox2); }

void TForm5::CheckBox2Click() { BasedOnClick(CheckBox2, CheckBox1); }

void TForm5::BasedOnClick(QCheckBox* clicked, QCheckBox* other) {
  if (!clicked->isChecked()) return;
  THandlerScope scope(*this);
  other->setChecked(false);
  if (const std::optional<int> v = Edit1Value()) SetPixelSizeOf(*v);
}

void TForm5::UpdatePreview(bool bySize, qint64 d, qint64 w, qint64 h) {
  if (Creating) return;
  const TPreviewRequest request{bySize, d, w, h};
  if (depth_ > 0) {
    pending_ = request;
    return;
  }
  DrawPreview(request);
}

void TForm5::DrawPreview(const TPreviewRequest& request) {
  qint64 d = request.d;
  if (request.bySize) {
    d = CropGeometry::DpiForPixelSize(owner_.DisplayDpi, request.w, request.h, SourceWidth, SourceHeight);
  }
  Label3->setText(QStringLiteral("Processing ..."));
  Label3->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QImage b;
  QString error;
  const int dpi = static_cast<int>(std::clamp<qint64>(d, 0, std::numeric_limits<int>::max()));
  ++PreviewRenders;
  if (!owner_.RenderSelection(dpi, b, error)) {
    Preview = QImage();
    Image5->clear();
    Label3->setText(error);
    return;
  }
  if (request.bySize && RadioIndex() == 2 && request.w <= owner_.BitmapLimits.maxSide &&
      request.h <= owner_.BitmapLimits.maxSide && request.w * request.h <= owner_.BitmapLimits.maxPixels) {
    ResizeBitmapBilinear(b, static_cast<int>(request.w), static_cast<int>(request.h));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  const int q = QuarterTurns % 4;
  if (q != 0) b = Rotate90(q * 90, b);
  Preview = b;
  Image5->setPixmap(QPixmap::fromImage(Preview));
  Image5->resize(Preview.size());
  Image5->move(0, 0);
  Label3->clear();
  PreviewPanMinLeft = ScrollBox5->width() - Image5->width();
  PreviewPanMinTop = ScrollBox5->height() - Image5->height();
}

void TForm5::btnRotateClick() {
  if (!Preview.isNull()) {
    Preview = Rotate90(90, Preview);
    Image5->setPixmap(QPixmap::fromImage(Preview));
    Image5->resize(Preview.size());
    PreviewPanMinLeft = ScrollBox5->width() - Image5->width();
    PreviewPanMinTop = ScrollBox5->height() - Image5->height();
  }
  ++QuarterTurns;
}

void TForm5::btnOKClick() {
  if (StoreChoices()) accept();
}

void TForm5::SaveToFileClick() {
  // The choices as OK stores them, the window staying open; then Save As with
  // the window's rotation.
  if (StoreChoices()) owner_.AdvToolBarButton2Click(true);
}

bool TForm5::StoreChoices() {
  const int item = RadioIndex();
  int dpi = 0;
  if (item == 2) {
    const std::optional<int> w = DigitsOr100(Edit3->text());
    const std::optional<int> h = DigitsOr100(Edit4->text());
    if (!w || !h) {
      Message(CropGeometry::NotAnIntegerMessage(!w ? Edit3->text() : Edit4->text()));
      return false;
    }
    if (*w < 1 || *h < 1) {
      Message(QStringLiteral("The width and the height should be at least 1 pixel."));
      return false;
    }
    const qint64 d = CropGeometry::DpiForPixelSize(owner_.DisplayDpi, *w, *h, SourceWidth, SourceHeight);
    if (d < 1) {
      Message(QStringLiteral("This size is too small for the selected area."));
      return false;
    }
    dpi = static_cast<int>(std::min<qint64>(d, std::numeric_limits<int>::max()));
  } else {
    const std::optional<int> v = Edit1Value();
    if (!v) return false;
    if (*v < kMinDpi || *v > kMaxDpi) {
      Message(kDpiRange);
      return false;
    }
    dpi = *v;
  }
  const int largest = owner_.LargestDpi();
  if (dpi > largest) {
    Message(QStringLiteral("The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.").arg(dpi).arg(largest));
    return false;
  }
  QString zoomText = Edit2->text();
  zoomText.remove(u'%');
  const std::optional<int> zoom = IsAllDigits(zoomText.trimmed()) ? DigitsOr100(zoomText) : std::nullopt;
  const std::optional<int> pw = IsAllDigits(Edit3->text().trimmed()) ? DigitsOr100(Edit3->text()) : std::nullopt;
  const std::optional<int> ph = IsAllDigits(Edit4->text().trimmed()) ? DigitsOr100(Edit4->text()) : std::nullopt;
  if (!zoom || !pw || !ph) {
    Message(CropGeometry::NotAnIntegerMessage(!zoom ? zoomText : !pw ? Edit3->text() : Edit4->text()));
    return false;
  }
  owner_.AdjustMode = item;
  owner_.OutputDpi = dpi;
  owner_.AdjustZoomPercent = *zoom;
  owner_.AdjustPixelWidth = *pw;
  owner_.AdjustPixelHeight = *ph;
  owner_.AdjustQuarterTurns = QuarterTurns % 4;
  owner_.AdjustBasedOnHeight = !CheckBox2->isChecked();
  return true;
}

void TForm5::reject() {
  owner_.StatusPanel[0]->setText(QStringLiteral("Cancelled by user."));
  owner_.StatusPanel[0]->repaint();
  QDialog::reject();
}

void TForm5::CopyToClipboardClick() {
  if (!Preview.isNull()) QGuiApplication::clipboard()->setImage(Preview);
}
