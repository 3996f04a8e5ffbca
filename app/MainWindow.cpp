#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <filesystem>
#include <limits>

#include "app/CropGeometry.h"
#include "app/AdjustDialog.h"
#include "app/DocumentProperties.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/GifOutput.h"
#include "app/ShortcutSettingsDialog.h"
#include "app/QuickSaveNames.h"
#include "app/SaveSettingsDialog.h"
#include "app/SendTo.h"
#include "app/EmailSettingsDialog.h"
#include "app/StartupWork.h"
#include "app/TiffWriter.h"
#include "app/TipsOfTheDay.h"
#include "app/AboutBox.h"
#include "app/ToolbarImages.h"
#include "app/ViewGeometry.h"
#include "platform/Bitmap.h"
#include "platform/PlatformFile.h"
#include "platform/Printer.h"
#include "platform/Stream.h"
#include "render/Kestrel.h"

using DesktopIntegration::TLauncher;
using ViewGeometry::RoundEven;

namespace {

const QString kOpenFilter = QStringLiteral("Adobe PDF File (*.pdf)");
const QString kPasswordTitle = QStringLiteral("PDF Password");
const QString kPasswordPrompt =
    QStringLiteral("This PDF document is encrypted. Enter the password to open the document: ");
const QString kInvalidPassword =
    QStringLiteral("Invalid password. Please contact the document owner for the correct password.");
const QString kReady = QStringLiteral("Ready.");
const QString kRenderFailed = QStringLiteral("The page could not be drawn.");
const QString kNothingInside =
    QStringLiteral("The selected area has nothing inside its outline. Drag a larger area to copy.");
constexpr int kAntsInterval = 440;  // ms between two steps of the marching ants
constexpr int kPanel1Width = 350;
constexpr int kPanel2Width = 200;
// Gradient colours, red-green-blue.
constexpr QRgb kGradientTop = 0xDAEAFD;
constexpr QRgb kGradientBottom = 0x88AEE4;

int Channel(int top, int bottom, int p) {
  return top > bottom ? top - (top - bottom) * p / 100 : top + (bottom - top) * p / 100;
}

}  // namespace

// ---- Page area and background ----

TPageArea::TPageArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setRetainSizeWhenHidden(true);  // the page keeps its room while no document is open
  setSizePolicy(policy);
}

void TPageArea::wheelEvent(QWheelEvent* event) {
  emit Wheel(event->angleDelta().y());
  event->accept();
}

void TPageArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

TPageView::TPageView(QWidget* parent) : QLabel(parent) {}

void TPageView::SetOutline(bool on, QPoint a, QPoint b, quint8 phase) {
  if (outlineOn_) UpdateOutline(a_, b_);
  outlineOn_ = on;
  a_ = a;
  b_ = b;
  phase_ = phase;
  if (outlineOn_) UpdateOutline(a_, b_);
}

void TPageView::UpdateOutline(QPoint a, QPoint b) {
  for (const QRect& r : CropGeometry::OutlineRing(a, b)) update(r);
}

void TPageView::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!outlineOn_) return;
  QPainter painter(this);
  const QRect exposed = event->rect();
  for (const CropGeometry::TAntsRun& run : CropGeometry::AntsOutline(a_, b_, phase_)) {
    if (run.pixels.intersects(exposed)) painter.fillRect(run.pixels, run.white ? Qt::white : Qt::black);
  }
}

void TPageView::mousePressEvent(QMouseEvent* event) {
  emit Pressed(event->button(), event->position().toPoint());
  event->accept();
}

void TPageView::mouseMoveEvent(QMouseEvent* event) {
  emit Moved(event->buttons(), event->position().toPoint());
  event->accept();
}

void TPageView::mouseReleaseEvent(QMouseEvent* event) {
  emit Released(event->button(), event->position().toPoint());
  event->accept();
}

void TGradientBackground::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Tip = QImage();  // a tip lasts until the window changes size
}

void TGradientBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!Tip.isNull()) {
    painter.drawImage(0, 0, Tip);
    return;
  }
  PaintGradient(painter, width(), height(), painter.device()->depth());
}

void TGradientBackground::PaintGradient(QPainter& painter, int w, int H, int depth) {
  if (H <= 0) return;
  int n = H < 250 ? H : 250;
  if (depth == 8 && n > 50) n = 50;
  if (depth < 8) n = 4;
  const int band = H / n + 1;
  for (int e = 0; e <= n; ++e) {
    const int p = e * 100 / n;
    const QColor colour(Channel(qRed(kGradientTop), qRed(kGradientBottom), p),
                        Channel(qGreen(kGradientTop), qGreen(kGradientBottom), p),
                        Channel(qBlue(kGradientTop), qBlue(kGradientBottom), p));
    painter.fillRect(0, e * band, w, band, colour);
  }
}

TStatusPanels::TStatusPanels(QWidget* parent, const int (&widths)[3], const QString (&texts)[3])
    : QWidget(parent) {
  for (int i = 0; i < 3; ++i) {
    widths_[i] = widths[i];
    Panel[i] = new QLabel(texts[i], this);
    Panel[i]->setFrameShape(QFrame::StyledPanel);
    Panel[i]->setFrameShadow(QFrame::Sunken);
    Panel[i]->setIndent(3);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TStatusPanels::sizeHint() const {
  return {widths_[0] + widths_[1] + widths_[2], Panel[0]->sizeHint().height()};
}

QSize TStatusPanels::minimumSizeHint() const { return {0, Panel[0]->sizeHint().height()}; }

void TStatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = height();
  const int first = std::max(0, width() - widths_[1] - widths_[2]);
  Panel[0]->setGeometry(0, 0, first, h);
  Panel[1]->setGeometry(first, 0, widths_[1], h);
  Panel[2]->setGeometry(first + widths_[1], 0, widths_[2], h);
}

// ---- Creation and shut-down ----

TMainWindow::TMainWindow(const QStringList& arguments, std::unique_ptr<TViewerDialogs> dialogs,
               std::unique_ptr<QSettings> store, std::unique_ptr<TStartupWork> startup)
    : startup_(std::move(startup)),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TQtViewerDialogs>()),
      store_(store ? std::move(store) : std::unique_ptr<QSettings>(NewViewerSettingsStore())) {
  setWindowTitle(QStringLiteral("Velomira"));
  auto* background = Background = new TGradientBackground(this);
  Sound = std::make_unique<TSoundPlayer>();
  TipTimer = new QTimer(this);
  TipTimer->setSingleShot(true);
  TipTimer->setInterval(600);
  connect(TipTimer, &QTimer::timeout, this, &TMainWindow::OnTipTimer);
  auto* layout = new QVBoxLayout(background);
  layout->setContentsMargins(kPageAreaMargin, kPageAreaMargin, kPageAreaMargin, kPageAreaMargin);
  PageArea = new TPageArea(background);
  layout->addWidget(PageArea);
  setCentralWidget(background);
  PageView = new TPageView(PageArea);
  PageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PageView->setAutoFillBackground(false);
  connect(PageView, &TPageView::Pressed, this, &TMainWindow::OnPageMouseDown);
  connect(PageView, &TPageView::Moved, this, &TMainWindow::OnPageMouseMove);
  connect(PageView, &TPageView::Released, this, &TMainWindow::OnPageMouseUp);
  SelectionTimer = new QTimer(this);
  connect(SelectionTimer, &QTimer::timeout, this, &TMainWindow::OnSelectionTimer);
  BoxScrollBar = new QScrollBar(Qt::Vertical, PageArea);
  BoxScrollBar->setTracking(true);
  BoxScrollBar->setSingleStep(12);
  BoxScrollBar->setFocusPolicy(Qt::NoFocus);
  BoxScrollBar->hide();
  connect(BoxScrollBar.data(), &QScrollBar::valueChanged, this,
          [this](int value) { PageView->move(PageView->x(), -value); });
  connect(PageArea.data(), &TPageArea::Wheel, this, &TMainWindow::WheelOverPage);
  // A resize of the page area refits the page; one to the size the page was
  // last fitted to (the window being shown, say) would only draw it again.
  connect(PageArea.data(), &TPageArea::Resized, this, [this] {
    if (PageArea->size() != fittedBoxSize_) FitPageToWindow();
  });
  SlideShowLabel = new QLabel(this);
  QFont labelFont(QStringLiteral("Sans Serif"));
  labelFont.setStyleHint(QFont::SansSerif);
  labelFont.setPixelSize(15);
  labelFont.setBold(true);
  SlideShowLabel->setFont(labelFont);
  SlideShowLabel->setAttribute(Qt::WA_TranslucentBackground);
  SlideShowLabel->hide();
  BuildMenus();
  BuildToolBar();
  WaitForFonts();
  BuildStatusBar();
  resize(kStartWidth, kStartHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  PageShown = false;
  SlideShowActive = false;
  Settings.Load(*store_);
  if (!Settings.ToolBarTicked) {
    Settings.ToolBarTicked = true;
    ToggleToolBar();
  }
  if (!Settings.StatusBarTicked) {
    Settings.StatusBarTicked = true;
    ToggleStatusBar();
  }
  SilentModeItem->setChecked(Settings.SilentMode);
  MaximizeMainItem->setChecked(Settings.MaximizeMainWindow);
  MaximizePreviewItem->setChecked(Settings.MaximizePreviewWindow);
  ShowEmailProgram();
  ShowQuickSaveState();
  if (!Settings.Keys.isEmpty() && Settings.Keys != kDefaultKeysText) ApplyShortcutKeys();
  if (Settings.MaximizeMainWindow) setWindowState(windowState() | Qt::WindowMaximized);
  ProductName = QStringLiteral("Velomira");
  PageCount = 0;
  DocumentFileName.clear();
  DisplayDpi = 96;
  FitMode = 1;
  NextPageItem->setShortcut(QKeySequence(Qt::Key_Space));
  PreviousPageItem->setShortcut(QKeySequence(Qt::Key_Backspace));
  if (startup_) PdfApi = startup_->TakeEngine();
  if (!PdfApi) PdfApi = std::make_unique<TOrvantaPDFLibrary1111>();
  PageArea->hide();
  if (!arguments.isEmpty()) {
    QString name = arguments.first();
    if (!name.contains(u'/')) name = QCoreApplication::applicationDirPath() + u'/' + name;
    // The window is not shown yet: lay it out now, so that the page is fitted to
    // the page area it will have rather than to a widget's default size.
    if (this->layout()) this->layout()->activate();
    if (centralWidget()->layout()) centralWidget()->layout()->activate();
    OpenFileName = name;
    Open(false);
  }
  startup_.reset();
  if (Settings.ShowTipsAtStartup) TipTimer->start();
}

// Closed or only destroyed, the window lets a mail program that is still
// being opened run on, and its answer no longer comes back to the window.
TMainWindow::~TMainWindow() { DetachMailProcesses(); }

void TMainWindow::DetachMailProcesses() {
  for (const QPointer<QProcess>& process : MailProcesses) {
    if (process && process->state() != QProcess::NotRunning) {
      process->disconnect(this);
      process->setParent(nullptr);
    }
  }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  Settings.MenuBarTicked = !MenuDestroyed;
  Settings.SilentMode = SilentModeItem ? SilentModeItem->isChecked() : Settings.SilentMode;
  Settings.MaximizeMainWindow = MaximizeMainItem ? MaximizeMainItem->isChecked() : Settings.MaximizeMainWindow;
  Settings.MaximizePreviewWindow =
      MaximizePreviewItem ? MaximizePreviewItem->isChecked() : Settings.MaximizePreviewWindow;
  if (SlideShowActive) {
    // The show took the bars away, not the user: the next start looks as before it.
    Settings.MenuBarTicked = true;
    Settings.ToolBarTicked = keptOptions_.toolBar;
    Settings.StatusBarTicked = keptOptions_.statusBar;
    Settings.MaximizeMainWindow = keptOptions_.maximizeMain;
    Settings.MaximizePreviewWindow = keptOptions_.maximizePreview;
  }
  Sound->Stop();
  DetachMailProcesses();
  if (!Settings.Save(*store_)) {
    Notify(QStringLiteral("The settings could not be saved to %1.").arg(store_->fileName()));
  }
  event->accept();
}

// ---- Menus, toolbar and status bar ----

QAction* TMainWindow::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                            void (TMainWindow::*handler)()) {
  QAction* action = menu->addAction(caption);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  if (handler) {
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  } else {
    action->setEnabled(false);  // its command comes with a later part of the viewer
  }
  return action;
}

void TMainWindow::BuildMenus() {
  using K = QKeySequence;
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  AddCommand(file, QStringLiteral("&Open..."), K(Qt::CTRL | Qt::Key_O), nullptr)->setEnabled(true);
  connect(file->actions().last(), &QAction::triggered, this, [this] { Open(true); });
  SaveAsItem = AddCommand(file, QStringLiteral("&Save As..."), K(Qt::CTRL | Qt::Key_S), nullptr);
  SaveAsItem->setEnabled(true);
  connect(SaveAsItem, &QAction::triggered, this, [this] { SaveAs(); });
  SaveDocumentAsItem = AddCommand(file, QStringLiteral("Save &Document As..."), K(), &TMainWindow::SaveDocumentAs);
  AddCommand(file, QStringLiteral("&Close"), K(), &TMainWindow::CloseDocument);
  AddCommand(file, QStringLiteral("&Print"), K(), &TMainWindow::Print);
  AddCommand(file, QStringLiteral("P&rinter Setup..."), K(), &TMainWindow::PrinterSetup);
  AddCommand(file, QStringLiteral("Properties..."), K(), &TMainWindow::Properties);
  file->addSeparator();
  connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  FullScreenItem = AddCommand(view, QStringLiteral("&Full Screen"), K(), &TMainWindow::FullScreen);
  AddCommand(view, QStringLiteral("Zoom &In"), K(Qt::Key_Insert), &TMainWindow::ZoomIn);
  AddCommand(view, QStringLiteral("Zoom &Out"), K(Qt::Key_Delete), &TMainWindow::ZoomOut);
  AddCommand(view, QStringLiteral("Zoom &To..."), K(Qt::CTRL | Qt::Key_T), &TMainWindow::ZoomTo);
  AddCommand(view, QStringLiteral("&Actual Size"), K(), &TMainWindow::ActualSize);
  AddCommand(view, QStringLiteral("Fit &Page"), K(), &TMainWindow::FitPage);
  AddCommand(view, QStringLiteral("Fit &Width"), K(), &TMainWindow::FitWidth);
  connect(view->addAction(QStringLiteral("Rotate &Clockwise")), &QAction::triggered, this,
          [this] { RotateDisplayedPage(270); });
  connect(view->addAction(QStringLiteral("Rotate Counterclosewise")), &QAction::triggered, this,
          [this] { RotateDisplayedPage(90); });

  QMenu* page = bar->addMenu(QStringLiteral("&Page"));
  AddCommand(page, QStringLiteral("&First Page"), K(), &TMainWindow::FirstPage);
  AddCommand(page, QStringLiteral("&Last Page"), K(), &TMainWindow::LastPage);
  PreviousPageItem = AddCommand(page, QStringLiteral("&Previous Page"), K(), &TMainWindow::PreviousPage);
  NextPageItem = AddCommand(page, QStringLiteral("&Next Page"), K(), &TMainWindow::NextPage);
  AddCommand(page, QStringLiteral("&Go to page..."), K(Qt::CTRL | Qt::Key_G), &TMainWindow::GoToPage);

  QMenu* copy = bar->addMenu(QStringLiteral("&Copy"));
  CopyAsTextItem = AddCommand(copy, QStringLiteral("&Copy as text"), K(Qt::CTRL | Qt::Key_C), &TMainWindow::CopyAsText);
  CopyAsImageItem = copy->addAction(QStringLiteral("Copy as &image"));
  connect(CopyAsImageItem, &QAction::triggered, this, [this] { CopyAsImage(); });
  CopyAsImageItem->setShortcut(K(Qt::CTRL | Qt::Key_X));
  CopyAsImageAndAdjustItem = AddCommand(copy, QStringLiteral("Copy as image and &adjust"), K(Qt::CTRL | Qt::Key_I),
                                     &TMainWindow::CopyAsImageAndAdjust);

  // The page's popup menu. Its shortcuts are shown only: the Copy menu's items
  // carry the same keys.
  PageMenu = new QMenu(this);
  PageMenuCopyAsText = PageMenu->addAction(QStringLiteral("&Copy as text"), this, &TMainWindow::CopyAsText);
  PageMenuCopyAsImage = PageMenu->addAction(QStringLiteral("Copy as &image"), this, [this] { CopyAsImage(); });
  PageMenuCopyAsImageAndAdjust =
      PageMenu->addAction(QStringLiteral("Copy as image and adjust size"), this, &TMainWindow::CopyAsImageAndAdjust);
  PageMenuCopyAsText->setShortcut(K(Qt::CTRL | Qt::Key_C));
  PageMenuCopyAsImage->setShortcut(K(Qt::CTRL | Qt::Key_X));
  PageMenuCopyAsImageAndAdjust->setShortcut(K(Qt::CTRL | Qt::Key_I));
  for (QAction* a : {PageMenuCopyAsText, PageMenuCopyAsImage, PageMenuCopyAsImageAndAdjust}) a->setShortcutContext(Qt::WidgetShortcut);

  QMenu* send = bar->addMenu(QStringLiteral("&Send"));
  const std::pair<const char*, Qt::Key> sendItems[] = {
      {"Send to Microsoft &Word", Qt::Key_W},      {"Send to Microsoft &Excel", Qt::Key_E},
      {"Send to Microsoft &PowerPoint", Qt::Key_P}, {"Send to Microsoft &Visio", Qt::Key_V},
      {"Send to Microsoft Pu&blisher", Qt::Key_B},  {"Send to &Adobe Photoshop", Qt::Key_A},
      {"Send to Adobe &Illustrator", Qt::Key_I},    {"Send to &CorelDRAW", Qt::Key_C}};
  QPointer<QAction>* sendSlots[] = {&SendToWordItem,      &SendToExcelItem,       &SendToPowerPointItem,
                                    &SendToVisioItem,     &SendToPublisherItem,   &SendToPhotoshopItem,
                                    &SendToIllustratorItem, &SendToCorelItem};
  int slot = 0;
  for (const auto& [caption, key] : sendItems) {
    QAction* item = send->addAction(QString::fromLatin1(caption));
    item->setShortcut(K(Qt::CTRL | Qt::ALT | key));
    connect(item, &QAction::triggered, this, [this, target = slot] { SendToProgram(target); });
    *sendSlots[slot++] = item;
  }
  SendAsEmailItem = AddCommand(send, QStringLiteral("Send as &Email attachment"), K(Qt::CTRL | Qt::Key_E),
                                      &TMainWindow::SendAsEmailAttachment);

  QMenu* options = bar->addMenu(QStringLiteral("&Options"));
  AddCommand(options, QStringLiteral("&General Settings..."), K(), &TMainWindow::GeneralSettings);
  AddCommand(options, QStringLiteral("&Hotkey Settings..."), K(), &TMainWindow::HotkeySettings);
  AddCommand(options, QStringLiteral("Email Settings..."), K(), &TMainWindow::EmailSettings);
  SilentModeItem = options->addAction(QStringLiteral("Silent Mode"));
  SilentModeItem->setCheckable(true);
  connect(SilentModeItem, &QAction::toggled, this, [this](bool on) { Settings.SilentMode = on; });

  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  connect(tools->addAction(QStringLiteral("&Extract Document...")), &QAction::triggered, this,
          [this] { Launch(TLauncher::ExtractDocument); });
  connect(tools->addAction(QStringLiteral("Batch Extraction &Wizard...")), &QAction::triggered, this,
          [this] { Launch(TLauncher::BatchWizard); });
  connect(tools->addAction(QStringLiteral("Split && &Merge PDF...")), &QAction::triggered, this,
          [this] { Launch(TLauncher::SplitMerge); });
  SlideShowItem = AddCommand(tools, QStringLiteral("&Slide Show"), K(), &TMainWindow::SlideShow);
  AddCommand(tools, QStringLiteral("&Associate PDF extension"), K(), &TMainWindow::AssociatePdfExtension);

  QMenu* window = bar->addMenu(QStringLiteral("&Window"));
  MenuBarItem = AddCommand(window, QStringLiteral("&Menu Bar"), K(), &TMainWindow::ToggleMenuBar);
  ToolBarItem = AddCommand(window, QStringLiteral("&Tool Bar"), K(), &TMainWindow::ToggleToolBar);
  StatusBarItem = AddCommand(window, QStringLiteral("&Status Bar"), K(), &TMainWindow::ToggleStatusBar);
  for (QAction* item : {MenuBarItem.data(), ToolBarItem.data(), StatusBarItem.data()}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  MaximizeMainItem = AddCommand(window, QStringLiteral("Maximize Main Window"), K(),
                                &TMainWindow::ToggleMaximizeMainWindow);
  MaximizeMainItem->setCheckable(true);
  MaximizePreviewItem = window->addAction(QStringLiteral("Maximize Preview Window"));
  MaximizePreviewItem->setCheckable(true);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  const std::pair<const char*, TLauncher> helpItems[] = {{"&User Manual", TLauncher::UserManual},
                                                         {"Other &Products", TLauncher::OtherProducts},
                                                         {"&Company Web Site", TLauncher::CompanySite},
                                                         {"Contact &Support", TLauncher::Support}};
  for (const auto& [caption, target] : helpItems) {
    connect(help->addAction(QString::fromLatin1(caption)), &QAction::triggered, this, [this, t = target] { Launch(t); });
  }
  AddCommand(help, QStringLiteral("&About..."), K(), &TMainWindow::About);
}

void TMainWindow::BuildToolBar() {
  MainToolBar = addToolBar(QStringLiteral("Toolbar"));
  MainToolBar->setMovable(false);
  MainToolBar->setIconSize(QSize(24, 24));
  MainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto button = [this](const QString& hint, int imageIndex, std::function<void()> handler) {
    if (ToolbarImageHasText(imageIndex)) WaitForFonts();
    QAction* a = MainToolBar->addAction(ToolbarImage(imageIndex), hint);
    a->setToolTip(hint);
    if (handler) {
      connect(a, &QAction::triggered, this, handler);
    } else {
      a->setEnabled(false);  // its command comes with a later part of the viewer
    }
    return a;
  };
  OpenButton = button(QStringLiteral("Open"), 0, [this] { Open(true); });
  button(QStringLiteral("Print"), 1, [this] { Print(); });
  button(QStringLiteral("Document Properties"), 2, [this] { Properties(); });
  MainToolBar->addSeparator();
  button(QStringLiteral("First Page"), 3, [this] { FirstPage(); });
  button(QStringLiteral("Previous Page"), 4, [this] { PreviousPage(); });
  button(QStringLiteral("Next Page"), 5, [this] { NextPage(); });
  button(QStringLiteral("Last Page"), 6, [this] { LastPage(); });
  MainToolBar->addSeparator();
  CropButton = button(QStringLiteral("Velomira"), 7, [this] { OnCropButton(); });
  CropButton->setCheckable(true);
  button(QStringLiteral("Copy as text"), 8, [this] { CopyAsText(); });
  button(QStringLiteral("Copy as image"), 9, [this] { CopyAsImage(); });
  button(QStringLiteral("Copy as image and adjust size"), 10, [this] { CopyAsImageAndAdjust(); });
  SaveButton = button(QStringLiteral("Save"), 11, [this] { SaveAs(); });
  MainToolBar->addSeparator();
  button(QStringLiteral("Zoom In"), 12, [this] { ZoomIn(); });
  button(QStringLiteral("Zoom Out"), 13, [this] { ZoomOut(); });
  MainToolBar->addSeparator();
  button(QStringLiteral("Rotate Counterclockwise"), 14, [this] { RotateDisplayedPage(90); });
  button(QStringLiteral("Rotate Clockwise"), 15, [this] { RotateDisplayedPage(270); });
  MainToolBar->addSeparator();
  button(QStringLiteral("Actual Size"), 16, [this] { ActualSize(); });
  button(QStringLiteral("Fit Page"), 17, [this] { FitPage(); });
  button(QStringLiteral("Fit Width"), 18, [this] { FitWidth(); });
  MainToolBar->addSeparator();
  for (int target = 0; target < SendTo::kTargetCount; ++target) {
    button(QString::fromLatin1(SendTo::kTargets[target].hint), SendTo::kTargets[target].toolImage,
           [this, target] { SendToProgram(target); });
  }
  EmailButton = button(QStringLiteral("Send to Email"), 33, [this] { SendAsEmailAttachment(); });
  MainToolBar->addSeparator();
  button(QStringLiteral("General Settings"), 21, [this] { GeneralSettings(); });
  button(QStringLiteral("Exit"), 24, [this] { close(); });
}

void TMainWindow::WaitForFonts() {
  if (startup_) startup_->WaitForFonts();
}

void TMainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, QColor(0x88, 0xAE, 0xE4));
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
  bar->setSizeGripEnabled(true);
  const int widths[3] = {250, kPanel1Width, kPanel2Width};
  const QString texts[3] = {kReady, QStringLiteral("File: N/A"), QString()};
  auto* panels = new TStatusPanels(bar, widths, texts);
  for (int i = 0; i < 3; ++i) StatusPanel[i] = panels->Panel[i];
  bar->addWidget(panels, 1);
}

// ---- Reporting ----

void TMainWindow::Notify(const QString& text) {
  if (text.isEmpty()) return;
  if (Settings.SilentMode) {
    StatusPanel[0]->setText(text);
  } else {
    dialogs_->ShowMessage(this, ProductName, text);
  }
}

void TMainWindow::ShowStatus(const QString& text, bool quiet) {
  if (quiet) return;
  StatusPanel[0]->setText(text);
  StatusPanel[0]->repaint();
}

// ---- Window menu toggles ----

void TMainWindow::ToggleMenuBar() {
  // The menu bar goes for good, and the shortcuts of its items with it.
  if (MenuDestroyed) return;
  MenuDestroyed = true;
  QWidget* bar = menuWidget();
  setMenuWidget(nullptr);
  if (bar) bar->deleteLater();
  FitPageToWindow();
}

void TMainWindow::ToggleToolBar() {
  const bool show = !Settings.ToolBarTicked;
  Settings.ToolBarTicked = show;
  if (ToolBarItem) ToolBarItem->setChecked(show);
  MainToolBar->setVisible(show);
  FitPageToWindow();
}

void TMainWindow::ToggleStatusBar() {
  const bool show = !Settings.StatusBarTicked;
  Settings.StatusBarTicked = show;
  if (StatusBarItem) StatusBarItem->setChecked(show);
  statusBar()->setVisible(show);
  FitPageToWindow();
}

void TMainWindow::ToggleMaximizeMainWindow() {
  if (MaximizeMainItem && MaximizeMainItem->isChecked()) {
    showMaximized();
  } else {
    showNormal();
  }
}

// ---- Full screen and slide show ----

void TMainWindow::FullScreen() { showMaximized(); }

void TMainWindow::SlideShow() {
  OpenButton->setEnabled(false);
  if (SlideShowLabel->isVisible() || SlideShowActive) return;
  if (DocumentFileName.isEmpty()) Open(true);
  showMaximized();
  if (FitMode == 3) FitPage();
  keptOptions_ = {Settings.ToolBarTicked, Settings.StatusBarTicked,
                  MaximizeMainItem ? MaximizeMainItem->isChecked() : Settings.MaximizeMainWindow,
                  MaximizePreviewItem ? MaximizePreviewItem->isChecked() : Settings.MaximizePreviewWindow};
  SlideShowActive = true;
  // The page leaves its area for the window itself; the area, and the page
  // scroll bar in it, go.
  const QPoint at = PageView->pos();
  PageView->setParent(this);
  PageView->move(at.x(), MainToolBar->height() + 2);
  PageView->show();
  DestroyPageScrollBar();
  delete PageArea.data();
  // The status bar goes whatever its state; the menu bar is destroyed.
  statusBar()->hide();
  ToggleMenuBar();
  // The toolbar leaves its dock and is placed by hand below the page.
  removeToolBar(MainToolBar);
  MainToolBar->setParent(this);
  MainToolBar->setVisible(keptOptions_.toolBar);
  // No caption bar. The flag goes to the window system directly: through
  // setWindowFlags the window would be hidden and shown again, and a window
  // manager forgets the maximised state of a window it saw withdrawn.
  const Qt::WindowFlags flags = windowFlags() | Qt::FramelessWindowHint;
  overrideWindowFlags(flags);
  if (QWindow* handle = windowHandle()) handle->setFlags(flags);
  show();
  SlideShowLabel->show();
  ActualSize();
  FitPageToWindow();
  // The keys reach the show whatever has the focus, or when nothing has.
  qApp->installEventFilter(this);
  activateWindow();
}

void TMainWindow::PlaceSlideShow() {
  if (!SlideShowActive) return;
  SlideShowLabel->setText(PageText());
  SlideShowLabel->adjustSize();
  SlideShowLabel->move((width() - SlideShowLabel->width()) / 2, 8);
  SlideShowLabel->raise();
  const int bar = MainToolBar->isVisible() ? MainToolBar->height() : 0;
  if (!Picture.isNull()) PageView->resize(Picture.width(), PageView->height());
  PageView->move((width() - PageView->width()) / 2, bar + 2);
  PageView->raise();
  MainToolBar->resize(MainToolBar->sizeHint());
  MainToolBar->move((width() - MainToolBar->width()) / 2, PageView->y() + PageView->height() + 1);
  MainToolBar->raise();
}

bool TMainWindow::SlideShowKey(int key) {
  if (!SlideShowLabel->isVisible()) return false;
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      NextPage();
      return true;
    case Qt::Key_Backspace:
      PreviousPage();
      return true;
    case Qt::Key_Home:
      FirstPage();
      return true;
    case Qt::Key_End:
      LastPage();
      return true;
    case Qt::Key_Escape:
      close();
      return true;
    default:
      return false;
  }
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (SlideShowKey(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Without its page area the window itself tells of a new size: a window
  // manager maximises the presentation some time after it was asked to.
  if (SlideShowActive) FitPageToWindow();
}

// ---- Opening and closing ----

void TMainWindow::Open(bool fromDialog) {
  if (fromDialog) {
    QString name = OpenFileName;
    if (!dialogs_->OpenFileName(this, kOpenFilter, name)) return;
    OpenFileName = name;
  }
  ShowStatus(QStringLiteral("Opening PDF document ..."));
  AdjustQuarterTurns = 0;
  if (!Background->Tip.isNull()) {
    Background->Tip = QImage();  // the page goes over the tip
    Background->update();
  }
  DropEmptySelection();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  SelectionTimer->stop();
  CropButton->setChecked(false);
  CropToolTag = 0;
  RestoreCleanPage();

  const std::u16string fileName = OpenFileName.toStdU16String();
  const bool openedAlready = !fromDialog && startup_ && startup_->Opened(fileName);
  int loaded = openedAlready ? 1 : PdfApi->OpenDocumentFile(fileName, std::u16string());
  int code = openedAlready ? 0 : PdfApi->TakeErrorCode();
  QString openedWith;
  if (loaded != 1 && code == TKestrel::kErrorPassword) {
    QString answer;  // a cancelled prompt tries the previous answer again
    int attempts = 0;
    while (loaded != 1 && code != 0) {
      if (attempts == 3) {
        CloseDocument();
        Notify(kInvalidPassword);
        return;
      }
      QString typed;  // never pre-filled with the previous answer
      if (dialogs_->InputText(this, kPasswordTitle, kPasswordPrompt, typed, true)) answer = typed;
      ++attempts;
      loaded = PdfApi->OpenDocumentFile(fileName, answer.toStdU16String());
      code = PdfApi->TakeErrorCode();
      openedWith = answer;
    }
  }
  if (loaded != 1) {
    // The view keeps the document it showed before, under its own name.
    ShowStatus(kReady);
    Notify(QStringLiteral("The file \"%1\" could not be opened as a PDF document.")
               .arg(QFileInfo(OpenFileName).fileName()));
    return;
  }

  DestroyPageScrollBar();
  PageShown = false;
  DocumentFileName = OpenFileName;
  DocumentPassword = openedWith;
  const QString shortName = QFileInfo(DocumentFileName).fileName();
  StatusPanel[1]->setText(QStringLiteral("File: ") + shortName);
  PageCount = PdfApi->GetPageTotal();
  if (PageCount <= 0) PageCount = 1;
  CurrentPage = 1;
  if (PageCount >= 2 && PageArea) CreatePageScrollBar();
  if (BoxScrollBar) BoxScrollBar->setVisible(PageCount < 2);
  DocumentBasePath = ViewGeometry::DocumentBase(QString::fromStdU16String(PlatformTempFolder()), DocumentFileName);
  PageShown = true;
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  PdfApi->ActivatePage(1);
  if (ZoomState != 777) PageView->resize(FittedSize());
  DisplayDpi = ControlDpi();
  // The page's picture at this resolution gives the aspect that Fit Width
  // keeps; its size is all that is needed of it, Fit Width draws the page.
  int32_t pictureWidth = 0, pictureHeight = 0;
  if (PdfApi->GetPageBitmapSize(PdfApi->GetActivePageNumber(), DisplayDpi, pictureWidth, pictureHeight) != 1)
    pictureWidth = pictureHeight = 0;
  ZoomPercent = 100;
  StatusPanel[2]->setText(PageText());
  OpenPictureHeight = pictureHeight;
  OpenPictureWidth = pictureWidth;
  setWindowTitle(ProductName + QStringLiteral(" - [") + shortName + u']');
  if (PageArea) {
    const QSignalBlocker fittedNext(PageArea);  // Fit Width below fits the page
    PageArea->show();
  }
  FitWidth();
  StoreCleanPage();
  if (lastRenderOk_) ShowStatus(kReady);
}

void TMainWindow::CloseDocument() {
  DocumentBasePath.clear();
  PageShown = false;
  PageView->clear();
  Picture = QImage();
  setWindowTitle(ProductName);
  if (PageArea) PageArea->hide();
  DestroyPageScrollBar();
  if (BoxScrollBar) BoxScrollBar->hide();
  PageCount = 0;
  CurrentPage = 0;
  DocumentFileName.clear();
  DocumentPassword.clear();
  StatusPanel[0]->setText(kReady);
  StatusPanel[1]->setText(QStringLiteral("File: N/A"));
  StatusPanel[2]->clear();
}

// ---- Rendering and fitting ----

double TMainWindow::PageWidthInches() {
  const double w = PdfApi->GetActivePageWidth();
  return w > 0 ? w : ViewGeometry::kDefaultPageWidthInches;
}

double TMainWindow::PageHeightInches() {
  const double h = PdfApi->GetActivePageHeight();
  return h > 0 ? h : ViewGeometry::kDefaultPageHeightInches;
}

int TMainWindow::ControlDpi() {
  const double w = PageWidthInches();
  const double h = PageHeightInches();
  return FitMode == 3 ? ViewGeometry::FitDpi(PageView->width(), w, w, h, BitmapLimits)
                      : ViewGeometry::FitDpi(PageView->height(), h, w, h, BitmapLimits);
}

QSize TMainWindow::FittedSize() const {
  if (!PageArea) {
    // The slide show: the window less a margin, the toolbar's row above the
    // page and the toolbar itself below it.
    const int bar = MainToolBar->isVisible() ? MainToolBar->height() + 2 : 0;
    return {std::max(width() - 30, 1), std::max(height() - 2 * bar - 39, 1)};
  }
  // Room for the page scroll bar on the right and a small border.
  const int w = PageArea->width() - kScrollBarRoom;
  const int h = PageArea->height() - 4;
  return {std::max(w, 1), std::max(h, 1)};
}

QImage TMainWindow::RenderPageImage(int page, int dpi) {
  // The engine's 32-bit raster is laid out as QImage's RGB32: the image takes
  // the bitmap over and frees it with itself, nothing is copied or encoded.
  std::unique_ptr<TBitmap> bitmap = startup_ ? startup_->TakePage(page, dpi) : nullptr;
  if ((!bitmap && PdfApi->RenderPageToBitmap(page, dpi, bitmap) != 1) || !bitmap || bitmap->Empty() ||
      bitmap->PixelFormat() != TPixelFormat::pf32bit ||
      bitmap->Stride() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return QImage();
  TBitmap* raw = bitmap.release();
  return QImage(raw->Bits(), raw->Width(), raw->Height(), static_cast<qsizetype>(raw->Stride()),
                QImage::Format_RGB32, [](void* b) { delete static_cast<TBitmap*>(b); }, raw);
}

bool TMainWindow::RenderSelectedPage() {
  const QImage image = RenderPageImage(PdfApi->GetActivePageNumber(), DisplayDpi);
  ViewQuarterTurns = 0;
  lastRenderOk_ = !image.isNull();
  if (!lastRenderOk_) {
    Picture = QImage();
    PageView->clear();
    ShowStatus(kRenderFailed);
    return false;
  }
  Picture = image;
  PageView->setPixmap(QPixmap::fromImage(Picture));
  return true;
}

void TMainWindow::StoreCleanPage() { CleanPage = Picture; }

QString TMainWindow::PageText() const {
  return QStringLiteral("Page %1 of %2").arg(CurrentPage).arg(PageCount);
}

void TMainWindow::RenderCurrentPage() {
  if (DocumentBasePath.isEmpty()) return;
  PageShown = true;
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  PdfApi->ActivatePage(CurrentPage);
  DisplayDpi = ControlDpi();
  ShowStatus(QStringLiteral("Loading page ..."));
  RenderSelectedPage();
  StatusPanel[2]->setText(PageText());
  if (PageScrollBar && !SlideShowActive && PageScrollBar->isVisible()) {
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(CurrentPage);
  }
  if (FitMode == 3) PageView->move(0, 2);
  SyncBoxScrollBar();
  PlaceSlideShow();
  if (lastRenderOk_) ShowStatus(kReady);
  StoreCleanPage();
}

void TMainWindow::FitPageToWindow() {
  if (!PdfApi) return;
  if (PageArea) fittedBoxSize_ = PageArea->size();
  centralWidget()->update();
  if (ZoomState == 777) {
    PageView->resize(ViewGeometry::ZoomedSize(PageView->size(), ZoomPercent, BitmapLimits));
  } else {
    PageView->resize(FittedSize());
  }
  if (!PageShown) {
    PlaceSlideShow();
    return;
  }
  DisplayDpi = ControlDpi();
  if (FitMode == 3) {
    // Keep the aspect of the first picture (of the page itself when none was drawn).
    const double aspect = OpenPictureWidth > 0 && OpenPictureHeight > 0
                              ? static_cast<double>(OpenPictureHeight) / OpenPictureWidth
                              : PageHeightInches() / PageWidthInches();
    PageView->resize(PageView->width(), std::clamp(RoundEven(PageView->width() * aspect), 1, BitmapLimits.maxSide));
  }
  RenderSelectedPage();
  StoreCleanPage();
  if (SlideShowActive || !PageArea) {
    // The presentation is laid out again around the page as now drawn.
    PlaceSlideShow();
    return;
  }
  PageView->move(0, 0);
  PanMinLeft = PageArea->width() - PageView->width();
  PanMinTop = PageArea->height() - PageView->height();
  PlacePageScrollBar();
  SyncBoxScrollBar();
}

// ---- Fit, zoom and rotation ----

void TMainWindow::FitPage() {
  ZoomState = 0;
  ZoomPercent = 100;
  FitMode = 1;
  FitPageToWindow();
}

void TMainWindow::FitWidth() {
  ZoomState = 0;
  ZoomPercent = 100;
  FitMode = 3;
  FitPageToWindow();
}

void TMainWindow::ActualSize() {
  FitMode = 2;
  if (Picture.isNull()) return;
  PageView->resize(Picture.width(), PageView->height());
  const int room = PageArea ? PageArea->width() : width();
  PageView->move((room - PageView->width()) / 2, PageView->y());
}

void TMainWindow::ZoomIn() {
  ShowStatus(QStringLiteral("Zooming in..."));
  ZoomState = 777;
  ZoomPercent = ViewGeometry::ZoomInPercent(ZoomPercent);
  FitPageToWindow();
  if (CropToolTag == 1) {
    // The tool goes off and the enlarged rectangle's corners drive the image's
    // mouse handlers, which now pan the page towards it.
    CropButton->setChecked(false);
    OnCropButton();
    SelX1 = RoundEven(SelX1 * 1.25);
    SelX2 = RoundEven(SelX2 * 1.25);
    SelY1 = RoundEven(SelY1 * 1.25);
    SelY2 = RoundEven(SelY2 * 1.25);
    const QPoint to(RoundEven(SelX1 / 1.25), RoundEven(SelY1 / 1.25));
    OnPageMouseDown(Qt::LeftButton, QPoint(SelX2, SelY2));
    OnPageMouseMove(Qt::LeftButton, to);
    OnPageMouseUp(Qt::LeftButton, to);
  }
  if (lastRenderOk_ || !PageShown) ShowStatus(kReady);
}

void TMainWindow::ZoomOut() {
  ShowStatus(QStringLiteral("Zooming out..."));
  ZoomState = 0;
  ZoomPercent = ViewGeometry::ZoomOutPercent(ZoomPercent);
  FitPageToWindow();
  if (lastRenderOk_ || !PageShown) ShowStatus(kReady);
}

void TMainWindow::ZoomTo() {
  QString answer = QString::number(ZoomPercent);
  if (!dialogs_->InputText(this, QStringLiteral("Zoom To..."), QStringLiteral("Zoom Rate (in percentage):"), answer,
                           false)) {
    return;
  }
  int percent = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, ViewGeometry::kMaxZoomPercent, percent)) {
    ShowStatus(QStringLiteral("Zoom rate must be a whole number from 1 to %1.").arg(ViewGeometry::kMaxZoomPercent));
    return;
  }
  ZoomPercent = percent;
  ZoomState = percent == 100 ? 0 : 777;
  FitPageToWindow();
}

void TMainWindow::RotateDisplayedPage(int angle) {
  ShowStatus(QStringLiteral("Rotating ..."));
  if (!Picture.isNull()) {
    PageView->resize(Picture.width(), PageView->height());
    QImage canvas(PageView->width(), PageView->height(), QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
      QPainter painter(&canvas);
      painter.drawImage(0, 0, Picture);
    }
    QString error;
    const QImage rotated = Rotate90(angle, canvas, &error);
    if (rotated.isNull()) {
      ShowStatus(error);
      return;
    }
    if (ViewQuarterTurns == 0) viewUnturnedSize_ = canvas.size();
    ViewQuarterTurns = (ViewQuarterTurns + angle / 90) % 4;
    PageView->resize(rotated.size());
    Picture = rotated;
    PageView->setPixmap(QPixmap::fromImage(Picture));
    // The turned page is what the crop tool now outlines and copies.
    StoreCleanPage();
    SyncBoxScrollBar();
  }
  ShowStatus(kReady);
}

// ---- Navigation ----

void TMainWindow::FirstPage() {
  if (DocumentBasePath.isEmpty()) return;
  CurrentPage = 1;
  RenderCurrentPage();
}

void TMainWindow::LastPage() {
  if (DocumentBasePath.isEmpty()) return;
  CurrentPage = PageCount;
  RenderCurrentPage();
}

void TMainWindow::NextPage() {
  if (DocumentBasePath.isEmpty() || CurrentPage == PageCount) return;
  ++CurrentPage;
  RenderCurrentPage();
}

void TMainWindow::PreviousPage() {
  if (DocumentBasePath.isEmpty() || CurrentPage == 1) return;
  --CurrentPage;
  RenderCurrentPage();
}

void TMainWindow::GoToPage() {
  if (DocumentBasePath.isEmpty()) return;
  QString answer = QString::number(CurrentPage);
  if (!dialogs_->InputText(this, QStringLiteral("Go To..."), QStringLiteral("Page Number (1-%1):").arg(PageCount),
                           answer, false)) {
    return;
  }
  int page = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, PageCount, page)) return;
  CurrentPage = page;
  RenderCurrentPage();
}

void TMainWindow::PageScrollBarScroll(int position) {
  if (DocumentBasePath.isEmpty() || CurrentPage < 1 || CurrentPage > PageCount) return;
  if (position == CurrentPage) return;
  CurrentPage = position;
  RenderCurrentPage();
}

void TMainWindow::WheelOverPage(int delta) {
  if (DocumentBasePath.isEmpty() || FitMode != 3) return;
  const ViewGeometry::TWheelStep step =
      ViewGeometry::WheelStep(PageView->width(), PageView->height(), PageView->y(), delta);
  if (step.action == ViewGeometry::TWheelStep::PreviousPage) PreviousPage();
  if (step.action == ViewGeometry::TWheelStep::NextPage) NextPage();
  PageView->move(PageView->x(), step.newTop);
  SyncBoxScrollBar();
}

// ---- The page scroll bar ----

void TMainWindow::CreatePageScrollBar() {
  auto* bar = new QScrollBar(Qt::Vertical, PageArea);
  bar->setRange(1, PageCount);
  bar->setValue(1);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setFocusPolicy(Qt::NoFocus);
  connect(bar, &QScrollBar::valueChanged, this, &TMainWindow::PageScrollBarScroll);
  PageScrollBar = bar;
  PlacePageScrollBar();
  bar->show();
}

void TMainWindow::DestroyPageScrollBar() {
  if (PageScrollBar) delete PageScrollBar.data();
  PageScrollBar = nullptr;
}

void TMainWindow::SyncBoxScrollBar() {
  if (!BoxScrollBar || !PageArea || BoxScrollBar->isHidden()) return;
  const int w = BoxScrollBar->sizeHint().width();
  BoxScrollBar->setGeometry(PageArea->width() - w - 1, 0, w, PageArea->height());
  BoxScrollBar->raise();
  const QSignalBlocker block(BoxScrollBar);
  BoxScrollBar->setRange(0, std::max(0, PageView->height() - PageArea->height()));
  BoxScrollBar->setPageStep(std::max(1, PageArea->height()));
  BoxScrollBar->setValue(-PageView->y());
}

void TMainWindow::PlacePageScrollBar() {
  if (PageCount <= 1 || !PageScrollBar || !PageArea) return;
  const int w = PageScrollBar->sizeHint().width();
  PageScrollBar->setGeometry(PageArea->width() - w - 1, 0, w, PageArea->height());
  PageScrollBar->raise();
}

// ---- The crop tool ----

QRect TMainWindow::CropRect() const {
  return CropGeometry::NormalizeRect(QPoint(SelX1, SelY1), QPoint(SelX2, SelY2));
}

void TMainWindow::OnCropButton() {
  CropToolTag = CropButton->isChecked() ? 1 : 0;
  if (CropToolTag == 0) {
    SelectionTimer->stop();
    RestoreCleanPage();
    StatusPanel[0]->setText(kReady);
    return;
  }
  StatusPanel[0]->setText(QStringLiteral("Select an area to crop."));
  SelX1 = SelY1 = SelX2 = SelY2 = 0;
  AntsPhase = 128;
  ShowSelectionOutline();
  SelectionTimer->start(kAntsInterval);
}

void TMainWindow::OnPageMouseDown(Qt::MouseButton button, QPoint position) {
  if (CropToolTag == 1) {
    // A right press opens the popup menu, whose commands act on the rectangle:
    // it must stay as it is.
    if (button == Qt::RightButton) return;
    InvalidateSelectionOutline();
    const QPoint p = CropGeometry::MouseToBitmap(position, Picture.size());
    SelX1 = SelX2 = p.x();
    SelY1 = SelY2 = p.y();
    ShowSelectionOutline();
  } else {
    PanStartX = position.x();
    PanStartY = position.y();
  }
}

void TMainWindow::OnPageMouseMove(Qt::MouseButtons buttons, QPoint position) {
  if (!(buttons & Qt::LeftButton)) return;
  if (CropToolTag == 1) {
    InvalidateSelectionOutline();
    const QPoint p = CropGeometry::MouseToBitmap(position, Picture.size());
    SelX2 = p.x();
    SelY2 = p.y();
    DrawSelectionOutline();
    return;
  }
  const std::optional<int> left = CropGeometry::PanStep(position.x(), PageView->x(), PanStartX, PanMinLeft);
  const std::optional<int> top = CropGeometry::PanStep(position.y(), PageView->y(), PanStartY, PanMinTop);
  if (left || top) {
    PageView->move(left.value_or(PageView->x()), top.value_or(PageView->y()));
    SyncBoxScrollBar();
  }
}

void TMainWindow::OnPageMouseUp(Qt::MouseButton, QPoint) {
  // The pointer is not confined while dragging (positions are kept on the
  // bitmap instead), so there is nothing to release.
}

void TMainWindow::OnSelectionTimer() {
  AntsPhase = CropGeometry::NextAntsPhase(AntsPhase);
  DrawSelectionOutline();
}

void TMainWindow::DropEmptySelection() {
  if (CropToolTag == 1 && (SelX2 == SelX1 || SelY2 == SelY1)) {
    CropButton->setChecked(false);
    OnCropButton();
  }
}

void TMainWindow::RestoreCleanPage() { PageView->SetOutline(false, QPoint(SelX1, SelY1), QPoint(SelX2, SelY2), AntsPhase); }

void TMainWindow::ShowSelectionOutline() {
  PageView->SetOutline(CropToolTag == 1, QPoint(SelX1, SelY1), QPoint(SelX2, SelY2), AntsPhase);
}

void TMainWindow::DrawSelectionOutline() { ShowSelectionOutline(); }

void TMainWindow::InvalidateSelectionOutline() { PageView->UpdateOutline(QPoint(SelX1, SelY1), QPoint(SelX2, SelY2)); }

void TMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (centralWidget() && centralWidget()->geometry().contains(event->pos())) {
    PageMenu->exec(event->globalPos());
    event->accept();
    return;
  }
  QMainWindow::contextMenuEvent(event);
}

// ---- Copying ----

void TMainWindow::PutImageOnClipboard(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

int TMainWindow::LargestDpi() {
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  return ViewGeometry::MaxDpi(PageWidthInches(), PageHeightInches(), BitmapLimits);
}

bool TMainWindow::RenderSelection(int dpi, QImage& image, QString& error) {
  const int largest = LargestDpi();
  if (dpi < 1 || dpi > largest) {
    error = QStringLiteral("The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.").arg(dpi).arg(largest);
    return false;
  }
  QImage page = RenderPageImage(CurrentPage, dpi);
  if (page.isNull()) {
    error = kRenderFailed;
    return false;
  }
  if (CropToolTag == 1 && DisplayDpi > 0) {
    QRect area = CropRect();
    if (ViewQuarterTurns != 0) area = CropGeometry::ToUnturned(area, ViewQuarterTurns, viewUnturnedSize_);
    const QRect cut = CropGeometry::ScaledRect(area, static_cast<double>(dpi) / DisplayDpi).intersected(page.rect());
    if (cut.isEmpty()) {
      error = kNothingInside;
      return false;
    }
    page = page.copy(cut);
  }
  if (ViewQuarterTurns != 0) page = Rotate90(ViewQuarterTurns * 90, page);
  image = page;
  return !image.isNull();
}

bool TMainWindow::ReadPageText(bool inCropArea, QString& text, QString& error, int page) {
  text.clear();
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  std::u16string raw;
  int code = 0;
  if (inCropArea) {
    QRect area = CropRect();
    if (ViewQuarterTurns != 0) area = CropGeometry::ToUnturned(area, ViewQuarterTurns, viewUnturnedSize_);
    const double d = DisplayDpi;
    PdfApi->ChooseOriginCorner(1);
    PdfApi->LimitTextToArea(area.x() / d, area.y() / d, area.width() / d, area.height() / d);
    raw = PdfApi->ExtractActivePageText(8);
    code = PdfApi->TakeErrorCode();
  } else {
    // The page read straight from the file, with the document's own password;
    // the loaded document answers when the file reader has nothing to say.
    const int p = page > 0 ? page : CurrentPage;
    raw = PdfApi->ExtractFilePageText(DocumentFileName.toStdU16String(), DocumentPassword.toStdU16String(), p, 8);
    code = PdfApi->TakeErrorCode();
    if (raw.empty() && code == 0) {
      if (p != CurrentPage) PdfApi->ActivatePage(p);
      PdfApi->LimitTextToArea(0, 0, 0, 0);
      raw = PdfApi->ExtractActivePageText(8);
      code = PdfApi->TakeErrorCode();
      if (p != CurrentPage) PdfApi->ActivatePage(CurrentPage);
    }
  }
  if (code == TKestrel::kErrorLoad || code == TKestrel::kErrorPassword || code == TKestrel::kErrorDirectRead) {
    error = QStringLiteral("The text of the page could not be read (error %1).").arg(code);
    return false;
  }
  text = QString::fromStdU16String(raw);
  return true;
}

bool TMainWindow::GetSelectionText(QString& text) {
  QString error;
  if (!ReadPageText(CropToolTag == 1 && DisplayDpi > 0, text, error)) {
    StatusPanel[0]->setText(error);
    return false;
  }
  text = CropGeometry::TrimControls(text);
  return !text.isEmpty();
}

void TMainWindow::CopyAsText() {
  if (DocumentBasePath.isEmpty()) return;
  QString text;
  if (!GetSelectionText(text)) return;
  QGuiApplication::clipboard()->setText(text);
  ShowStatus(QStringLiteral("Text copied to clipboard."));
}

bool TMainWindow::CopyAsImage(bool silent) {
  if (DocumentBasePath.isEmpty() || Picture.isNull()) return false;
  QImage b = Picture;
  if (CropToolTag == 1) {
    const QRect inside = CropGeometry::InsideOutline(CropRect(), b.size());
    if (inside.isEmpty()) {
      Notify(kNothingInside);
      return false;
    }
    b = b.copy(inside);
  }
  if (silent && AdjustQuarterTurns != 0) b = Rotate90(AdjustQuarterTurns * 90, b);
  PutImageOnClipboard(b);
  if (!silent) ShowStatus(QStringLiteral("Image copied to clipboard."));
  return true;
}

void TMainWindow::CopyAsImageAndAdjust() {
  if (DocumentBasePath.isEmpty()) return;
  ShowStatus(QStringLiteral("Preparing ..."));
  DropEmptySelection();
  ShowStatus(QStringLiteral("Adjust image size and/or DPI"));
  AdjustQuarterTurns = 0;
  {
    TAdjustDialog adjust(*this);
    if (dialogs_->RunModal(adjust) != QDialog::Accepted) return;
  }
  const int d = OutputDpi;
  if (d <= 0) return;
  if (d == DisplayDpi) {
    if (CopyAsImage(true)) ShowStatus(QStringLiteral("Image copied to clipboard."));
    return;
  }
  QImage b;
  QString error;
  if (!RenderSelection(d, b, error)) {
    Notify(error);
    return;
  }
  if (AdjustQuarterTurns != 0) b = Rotate90(AdjustQuarterTurns * 90, b);
  PutImageOnClipboard(b);
  ShowStatus(d < DisplayDpi ? QStringLiteral("Reduced image copied to clipboard.")
                            : QStringLiteral("Enlarged image copied to clipboard."));
}

// ---- Settings and shortcuts ----

void TMainWindow::ShowQuickSaveState() {
  SaveButtonImage = Settings.QuickSaveEnabled ? 34 : 11;
  SaveButton->setIcon(ToolbarImage(SaveButtonImage));
  if (SaveAsItem) SaveAsItem->setText(Settings.QuickSaveEnabled ? QStringLiteral("Quick &Save") : QStringLiteral("&Save As..."));
}

void TMainWindow::ApplyShortcutKeys() { ApplyShortcuts(ParseKeys(Settings.Keys)); }

void TMainWindow::ApplyShortcuts(const TShortcutValues& values) {
  // The menu items of each operation, in the order of the stored values.
  const std::array<std::vector<QAction*>, kShortcutCount> items = {{
      {CopyAsTextItem, PageMenuCopyAsText},
      {CopyAsImageItem, PageMenuCopyAsImage},
      {CopyAsImageAndAdjustItem, PageMenuCopyAsImageAndAdjust},
      {SaveAsItem},
      {SendAsEmailItem},
      {SendToWordItem},
      {SendToPowerPointItem},
      {SendToExcelItem},
      {SendToVisioItem},
      {SendToPublisherItem},
      {SendToPhotoshopItem},
      {SendToIllustratorItem},
      {SendToCorelItem},
  }};
  for (int i = 0; i < kShortcutCount; ++i) {
    for (QAction* item : items[i]) {
      if (item) item->setShortcut(ShortcutToKeySequence(values[i]));  // gone with a destroyed menu bar
    }
  }
}

void TMainWindow::GeneralSettings() {
  TSaveSettingsDialog form(*this);
  dialogs_->RunModal(form);
}

void TMainWindow::HotkeySettings() {
  TShortcutSettingsDialog form(*this);
  dialogs_->RunModal(form);
}

// ---- Printing and document properties ----

void TMainWindow::Print() {
  if (DocumentBasePath.isEmpty()) return;
  TPrinter& printer = ::Printer();
  QString chosen = QString::fromStdString(printer.PrinterName());
  int from = 0, to = 0;
  if (!dialogs_->PrintDialog(this, PageCount, chosen, from, to)) return;
  if (!chosen.isEmpty()) printer.SetPrinter(chosen.toStdString());
  // The dialog gives 0 to 0 for all pages (and for the selection).
  if (from <= 0 || to <= 0) {
    from = 1;
    to = PageCount;
  }
  const int32_t options =
      PdfApi->BuildPrintOptionWord(0, 1, QFileInfo(DocumentFileName).fileName().toStdU16String());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const int32_t done =
      PdfApi->PrintToPrinter(QString::fromStdString(printer.PrinterName()).toStdU16String(), from, to, options);
  QGuiApplication::restoreOverrideCursor();
  if (done != 1) {
    const QString why = QString::fromStdString(PdfApi->PrintErrorText);
    Notify(QStringLiteral("The document could not be printed") +
           (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why + u'.'));
  }
}

void TMainWindow::PrinterSetup() {
  TPrinter& printer = ::Printer();
  QString chosen = QString::fromStdString(printer.PrinterName());
  QString media;
  bool landscape = false;
  if (!dialogs_->PrinterSetup(this, chosen, media, landscape) || chosen.isEmpty()) return;
  printer.SetPrinter(chosen.toStdString());
  SetPrinterOption(printer.DeviceMode(), "media", media.toStdString());
  SetPrinterOption(printer.DeviceMode(), "orientation-requested", landscape ? "4" : "");
}

void TMainWindow::Properties() {
  if (DocumentBasePath.isEmpty()) return;
  QString text, error;
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  if (!DocumentProperties::Text(*PdfApi, DocumentFileName, PageCount, text, error)) {
    dialogs_->ShowMessage(this, ProductName, error);
    return;
  }
  dialogs_->ShowMessage(this, QStringLiteral("Document Properties"), text);
}

void TMainWindow::About() {
  TAboutBox form(this);
  dialogs_->RunModal(form);
}

// ---- Tips of the day ----

void TMainWindow::OnTipTimer() {
  TipTimer->stop();
  ShowTipsOfTheDay(Settings.Tips);
}

void TMainWindow::ShowTipsOfTheDay(int n) {
  const int number = TipsOfTheDay::TipNumber(n);
  QImage canvas(Background->size(), QImage::Format_RGB32);
  {
    QPainter painter(&canvas);
    TGradientBackground::PaintGradient(painter, canvas.width(), canvas.height(), canvas.depth());
  }
  TipsOfTheDay::DrawTip(canvas, number, [this](int tip) {
    QAction* item = tip == 10   ? SendToWordItem.data()
                    : tip == 11 ? SendToPowerPointItem.data()
                    : tip == 12 ? SendAsEmailItem.data()
                                : SendToIllustratorItem.data();
    return item ? item->shortcut().toString(QKeySequence::PortableText) : QString();
  });
  Background->Tip = canvas;
  Background->update();
  Settings.Tips = number + 1;
}

// ---- File association and launchers ----

void TMainWindow::AssociatePdfExtension() {
  const QString failed = DesktopIntegration::AssociatePdf(
      QCoreApplication::applicationFilePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  if (!failed.isEmpty()) {
    dialogs_->ShowMessage(this, ProductName, QStringLiteral("Not enough privilege to complete this operation.\n") + failed);
    return;
  }
  dialogs_->ShowMessage(this, ProductName, ProductName + QStringLiteral(" has been associated with .PDF extension now."));
}

void TMainWindow::Launch(DesktopIntegration::TLauncher launcher) {
  const DesktopIntegration::TLaunchTarget target =
      DesktopIntegration::LaunchTarget(launcher, QCoreApplication::applicationDirPath(), ProductName);
  if (!target.program.isEmpty()) {
    QProcess::startDetached(target.program, {});
    return;
  }
  // The desktop's opener, started with the address as its one argument; the
  // toolkit's own services where there is none.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty() || !QProcess::startDetached(opener, {target.url.toString(QUrl::FullyEncoded)})) {
    QDesktopServices::openUrl(target.url);
  }
}

// ---- Sending to other programs and by e-mail ----

QString TMainWindow::TempFolder() const { return QString::fromStdU16String(PlatformTempFolder()); }

void TMainWindow::ShowEmailProgram() {
  const int emailImages[] = {20, 19, 33};
  if (Settings.EmailProgram < 0 || Settings.EmailProgram > 2) return;
  EmailButtonImage = emailImages[Settings.EmailProgram];
  EmailButton->setIcon(ToolbarImage(EmailButtonImage));
}

void TMainWindow::EmailSettings() {
  TEmailSettingsDialog form(*this);
  form.MessageLabel->setText(
      form.MessageLabel->text().replace(QStringLiteral("<%APPNAME%>"), ProductName, Qt::CaseInsensitive));
  dialogs_->RunModal(form);
}

bool TMainWindow::ExportToFile(const QString& fileName, int k, bool quiet, int& width, int& height, QString& error) {
  if (DocumentBasePath.isEmpty() || fileName.isEmpty()) {
    error = QStringLiteral("no document is open");
    return false;
  }
  const QRect area = CropRect();
  const bool cropArea = CropToolTag == 1 && area.width() != 0 && area.height() != 0 && (k < 6 || k > 8);
  QString name = fileName;
  QString message;
  if (!WriteOutput(name, k, 0, message, error)) return false;
  if (k >= 2 && cropArea) {
    const QSize written = QImageReader(name).size();
    if (written.isValid()) {
      width = written.width();
      height = written.height();
    }
  } else if (k >= 2) {
    PdfApi->ChooseUnits(TKestrel::kUnitInches);
    width = RoundEven(PageWidthInches() * DisplayDpi);
    height = RoundEven(PageHeightInches() * DisplayDpi);
    message = QStringLiteral("Created file ") + name;
  }
  ShowStatus(message, quiet);
  return true;
}

namespace {

// The private folder's files go to other programs, so they are made there
// under names nobody else can take first.
QString StampedFileOrSay(TMainWindow& form, TViewerDialogs& dialogs, const QString& extension) {
  const QString folder = form.TempFolder();
  QString error;
  const QString name = folder.isEmpty() ? QString() : SendTo::CreateStampedFile(folder, form.Clock(), extension, error);
  if (name.isEmpty()) {
    const QByteArray base = qgetenv("TMPDIR");
    dialogs.ShowMessage(&form, form.ProductName,
                        folder.isEmpty()
                            ? QStringLiteral("No private temporary folder could be made in %1; nothing was sent.")
                                  .arg(base.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(base))
                            : QStringLiteral("No file could be made in %1 (%2); nothing was sent.").arg(folder, error));
  }
  return name;
}

}  // namespace

void TMainWindow::SendToProgram(int index) {
  if (index < 0 || index >= SendTo::kTargetCount || DocumentBasePath.isEmpty()) return;
  const SendTo::TTarget& target = SendTo::kTargets[index];
  const QString programName = QString::fromLatin1(target.programName);
  if (index == SendTo::Publisher) DropEmptySelection();
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(target.program));
  if (program.isEmpty()) {
    dialogs_->ShowMessage(this, ProductName, programName + u' ' + QStringLiteral("is not installed."));
    return;
  }
  ShowStatus(QStringLiteral("Connecting to ") + programName + u' ' + QStringLiteral("..."));
  DropEmptySelection();
  if (index == SendTo::Visio) CopyAsImage(true);
  const QString png = StampedFileOrSay(*this, *dialogs_, QStringLiteral("png"));
  if (png.isEmpty()) return;
  int w = 0, h = 0;
  QString error;
  if (!ExportToFile(png, 4, true, w, h, error)) {
    QFile::remove(png);
    dialogs_->ShowMessage(this, ProductName, QStringLiteral("%1 was not written: %2.").arg(png, error));
    return;
  }
  QString file = png;
  if (target.kind != SendTo::TFlatKind::None) {
    QFile picture(png);
    const QByteArray bytes = picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
    file = StampedFileOrSay(*this, *dialogs_, SendTo::FlatExtension(target.kind));
    if (file.isEmpty()) return;
    QSaveFile flat(file);
    const QByteArray document =
        SendTo::FlatDocument(target.kind, bytes, QSize(w, h), target.leftPoints, target.topPoints);
    if (bytes.isEmpty() || !flat.open(QIODevice::WriteOnly) || flat.write(document) != document.size() ||
        !flat.commit()) {
      QFile::remove(file);
      dialogs_->ShowMessage(this, ProductName, QStringLiteral("%1 was not written: %2.")
                                                   .arg(file, bytes.isEmpty() ? picture.errorString() : flat.errorString()));
      return;
    }
  }
  // Started on its own, with its arguments as they are: no shell sees the names.
  if (!QProcess::startDetached(program, SendTo::ProgramArguments(target, file))) {
    dialogs_->ShowMessage(this, ProductName,
                          QStringLiteral("%1 could not be started (%2); the picture is in %3.").arg(programName, program, file));
    return;
  }
  ShowStatus(kReady);
}

void TMainWindow::SendAsEmailAttachment() {
  if (DocumentBasePath.isEmpty()) return;
  DropEmptySelection();
  ShowStatus(QStringLiteral("Connecting to email client software ..."));
  int k = Settings.EmailPicture + 2;
  if (FileTypeExtension(k).isEmpty()) k = 2;
  const QString file = StampedFileOrSay(*this, *dialogs_, FileTypeExtension(k));
  if (file.isEmpty()) {
    ShowStatus(kReady);
    return;
  }
  int w = 0, h = 0;
  QString error;
  if (!ExportToFile(file, k, true, w, h, error)) {
    QFile::remove(file);
    dialogs_->ShowMessage(this, ProductName, QStringLiteral("%1 was not written: %2.").arg(file, error));
    ShowStatus(kReady);
    return;
  }
  if (Settings.EmailProgram < 0) Settings.EmailProgram = DetectMailClient();
  // Notes and Outlook have no counterpart here: their choice mails like the other.
  if (Settings.EmailProgram >= 0 && Settings.EmailProgram <= 2) {
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (mailer.isEmpty()) {
      dialogs_->ShowMessage(this, ProductName,
                            QStringLiteral("xdg-email is not installed (package xdg-utils); the picture is in %1.").arg(file));
    } else {
      // The mail program may take its time: its answer is read when it comes.
      auto* process = new QProcess(this);
      process->setProgram(mailer);
      process->setArguments(SendTo::MailArguments(file));
      process->setStandardInputFile(QProcess::nullDevice());
      connect(process, &QProcess::errorOccurred, this, [this, process, file](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        dialogs_->ShowMessage(this, ProductName,
                              QStringLiteral("xdg-email could not be started (%1); the picture is in %2.")
                                  .arg(process->errorString(), file));
        process->deleteLater();
      });
      connect(process, &QProcess::finished, this, [this, process, file](int status, QProcess::ExitStatus how) {
        if (how != QProcess::NormalExit || status != 0) {
          dialogs_->ShowMessage(this, ProductName,
                                QStringLiteral("The mail program could not be opened: %1; the picture is in %2.")
                                    .arg(how == QProcess::NormalExit ? SendTo::MailExitReason(status)
                                                                     : QStringLiteral("xdg-email crashed"),
                                         file));
        }
        process->deleteLater();
      });
      process->start();
      MailProcesses.removeIf([](const QPointer<QProcess>& p) { return p.isNull(); });
      MailProcesses.append(process);
    }
  }
  ShowStatus(kReady);
}

// ---- Save As and the output steps ----

namespace {

bool SaveWhole(const QString& fileName, const std::function<bool(QIODevice&)>& write, QString& error) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
    error = file.errorString();
    if (error.isEmpty() || error == QStringLiteral("Unknown error")) error = QStringLiteral("it could not be written");
    return false;
  }
  return true;
}

}  // namespace

bool TMainWindow::WriteCropAreaText(const QString& fileName, QString& error) {
  QString text;
  if (!ReadPageText(true, text, error)) return false;
  const QByteArray bytes = CropGeometry::TrimControls(text).toUtf8();
  return SaveWhole(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, error);
}

bool TMainWindow::WritePageText(const QString& fileName, QString& error) {
  QString text;
  if (!ReadPageText(false, text, error)) return false;
  const QByteArray bytes = text.toUtf8();
  return SaveWhole(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, error);
}

bool TMainWindow::WriteCropAreaImage(const QString& fileName, int formatIndex, int angle, QString& error) {
  QImage image;
  if (!RenderSelection(std::max(OutputDpi, DisplayDpi), image, error)) return false;
  if (angle == 90 || angle == 180 || angle == 270) image = Rotate90(angle, image);
  if (formatIndex == 9) return SaveBitmapAsTiff(image.convertToFormat(QImage::Format_RGB888), fileName, error);
  if (formatIndex == 3) {
    return SaveWhole(fileName, [&](QIODevice& d) {
      if (WriteGif(image, d)) return true;
      error = QStringLiteral("the picture could not be written as GIF");
      return false;
    }, error);
  }
  const char* format = formatIndex == 2 ? "jpeg" : formatIndex == 4 ? "png" : "bmp";
  return SaveWhole(fileName, [&](QIODevice& d) {
    QImageWriter writer(&d, format);
    if (formatIndex == 2) writer.setQuality(90);
    const bool ok = writer.write(image.convertToFormat(QImage::Format_RGB888));
    if (!ok) error = writer.errorString();
    return ok;
  }, error);
}

bool TMainWindow::ExportPageFile(int page, double dpi, int code, const QString& target, QString& error) {
  // The engine writes under a name of its own in the target's folder; the
  // file takes the target's place once it is complete.
  const QFileInfo info(target);
  const QString stem = info.path() + QStringLiteral("/.velomira-") +
                       QString::number(QRandomGenerator::global()->generate64(), 16) + u'-';
  const QString written = stem + QString::number(page) + u'.' + info.suffix();
  {
    // Taken first, so that a folder that cannot hold it is reported as such.
    QFile place(written);
    if (!place.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      error = place.errorString();
      return false;
    }
  }
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  const int done =
      PdfApi->ExportPageRangeImages(page, page, dpi, code, (stem + QStringLiteral("%p.") + info.suffix()).toStdU16String());
  if (done != 1 || !QFileInfo(written).isFile() || QFileInfo(written).size() == 0) {
    QFile::remove(written);
    error = QStringLiteral("the page could not be drawn");
    return false;
  }
  std::error_code failed;
  std::filesystem::rename(QFile::encodeName(written).toStdString(), QFile::encodeName(target).toStdString(), failed);
  if (failed) {
    QFile::remove(written);
    error = QString::fromStdString(failed.message());
    return false;
  }
  return true;
}

bool TMainWindow::WritePageImage(QString& fileName, int formatIndex, QString& error) {
  const QString e = FileTypeExtension(formatIndex);
  SaveDefaultExtension = e;
  fileName = WithExtension(fileName, e);
  return ExportPageFile(CurrentPage, DisplayDpi, PageFormatCode(formatIndex), fileName, error);
}

bool TMainWindow::WriteOutput(QString& name, int k, int angle, QString& message, QString& error) {
  const QRect area = CropRect();
  const bool cropArea = CropToolTag == 1 && area.width() != 0 && area.height() != 0 && (k < 6 || k > 8);
  if (cropArea) {
    if (k == 1) {
      message = QStringLiteral("Text in crop area is saved to ") + name;
      return WriteCropAreaText(name, error);
    }
    message = QStringLiteral("Image in crop area is saved to ") + name;
    return WriteCropAreaImage(name, k, angle, error);
  }
  const bool ok = k == 1 ? WritePageText(name, error) : WritePageImage(name, k, error);
  message = QStringLiteral("Saved to ") + name + u'.';
  return ok;
}

void TMainWindow::SaveAs(bool fromAdjustWindow) {
  if (DocumentBasePath.isEmpty()) return;
  const int angle = fromAdjustWindow && AdjustQuarterTurns != 0 ? AdjustQuarterTurns * 90 : 0;
  if (Settings.QuickSaveEnabled) {
    QuickSave(angle);
    return;
  }
  QStringList filters;
  for (const TFileTypeFilter& f : kFileTypeFilters) filters << QString::fromLatin1(f.description);
  QString name;
  int k = SaveFilterIndex;
  if (!dialogs_->SaveFileName(this, QStringLiteral("Save As..."), filters, k, SaveDefaultExtension, name)) return;
  if (k < 1 || k > 9 || name.isEmpty()) return;
  SaveFilterIndex = k;
  QString message, error;
  if (WriteOutput(name, k, angle, message, error)) {
    Notify(message);
  } else {
    Notify(QStringLiteral("%1 was not saved: %2.").arg(name, error));
  }
}

namespace {

// Page numbers as a list: "3", "3 and 5", "3, 5 and 8".
QString PageList(const QList<int>& pages) {
  QStringList numbers;
  for (int p : pages) numbers << QString::number(p);
  const QString last = numbers.takeLast();
  return numbers.isEmpty() ? last : numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString PagesWord(const QList<int>& pages) {
  return pages.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages ");
}

}  // namespace

void TMainWindow::SaveDocumentAs() {
  if (DocumentBasePath.isEmpty()) return;
  QStringList filters;
  for (const TFileTypeFilter& f : kFileTypeFilters) filters << QString::fromLatin1(f.description);
  QString name;
  int k = SaveFilterIndex;
  if (!dialogs_->SaveFileName(this, QStringLiteral("Save Document As..."), filters, k, SaveDefaultExtension, name)) {
    return;
  }
  if (k < 1 || k > 9 || name.isEmpty()) return;
  SaveFilterIndex = k;
  const int count = PageCount;
  // Between pages the window repaints, but no command may change the document.
  auto nextPage = [this, count](int p) {
    ShowStatus(QStringLiteral("Processing Page %1 of %2  ...").arg(p).arg(count));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  QStringList notes;

  if (k == 1) {
    ShowStatus(QStringLiteral("Processing ..."));
    QString text;
    QList<int> unread;
    QString readError;
    for (int p = 1; p <= count; ++p) {
      QString page, error;
      if (ReadPageText(false, page, error, p)) {
        text += page;
      } else {
        unread << p;
        readError = error;
      }
      text += QStringLiteral("\r\n");
      nextPage(p);
    }
    if (unread.size() == count) {
      ShowStatus(kReady);
      Notify(QStringLiteral("%1 was not saved: %2").arg(name, readError));
      return;
    }
    QString error;
    const QByteArray bytes = text.toUtf8();
    if (!SaveWhole(name, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, error)) {
      ShowStatus(kReady);
      Notify(QStringLiteral("%1 was not saved: %2.").arg(name, error));
      return;
    }
    notes << QStringLiteral("PDF document is saved to ") + name;
    if (!unread.isEmpty()) {
      notes << PagesWord(unread) + PageList(unread) +
                   (unread.size() == 1 ? QStringLiteral(" could not be read and is left empty: ")
                                       : QStringLiteral(" could not be read and are left empty: ")) +
                   readError;
    }
    Notify(notes.join(u'\n'));
    ShowStatus(kReady);
    return;
  }

  // Pictures: one file per page, named by the page number in front of the
  // extension; a one-page document is written to the chosen name itself.
  const QString e = FileTypeExtension(k);
  SaveDefaultExtension = e;
  name = WithExtension(name, e);
  const QString stem = name.left(name.size() - 4);
  auto target = [&](int p) { return count == 1 ? name : stem + QString::number(p) + u'.' + e; };
  if (count > 1) {
    QStringList existing;
    for (int p = 1; p <= count; ++p) {
      if (QFileInfo::exists(target(p))) existing << target(p);
    }
    if (!existing.isEmpty()) {
      const QString question =
          existing.size() == 1
              ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing.first())
              : QStringLiteral("%1 files of these names already exist, the first %2.\nDo you want to replace them?")
                    .arg(existing.size())
                    .arg(existing.first());
      if (!dialogs_->Confirm(this, QStringLiteral("Save Document As..."), question)) return;
    }
  }
  ShowStatus(QStringLiteral("Processing ..."));
  // The resolution of the page on screen, kept in a local: the view's own
  // stays as it is.
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  const int dpi = ControlDpi();
  const int code = PageFormatCode(k);
  QList<int> failed;
  QString failError;
  QStringList reducedNotes;
  for (int p = 1; p <= count; ++p) {
    // One resolution for every page, unless a page would be larger than a
    // bitmap may be at it.
    PdfApi->ActivatePage(p);
    const int largest = ViewGeometry::MaxDpi(PdfApi->GetActivePageWidth(), PdfApi->GetActivePageHeight(), BitmapLimits);
    PdfApi->ActivatePage(CurrentPage);
    const int pageDpi = std::min(dpi, largest);
    QString error;
    if (!ExportPageFile(p, pageDpi, code, target(p), error)) {
      failed << p;
      failError = error;
    } else if (pageDpi < dpi) {
      reducedNotes << QStringLiteral("Page %1 is too large for %2 dpi and is saved at %3 dpi.").arg(p).arg(dpi).arg(pageDpi);
    }
    nextPage(p);
  }
  if (failed.size() == count) {
    notes << QStringLiteral("%1 was not saved: %2.").arg(count == 1 ? name : stem + QStringLiteral("%p.") + e, failError);
  } else if (count == 1) {
    notes << QStringLiteral("PDF document is saved to ") + name;
  } else {
    const QString range = QStringLiteral("[%1 ... %2]").arg(target(1), QFileInfo(target(count)).fileName());
    if (failed.isEmpty()) {
      notes << QStringLiteral("All pages are saved to files ") + range + u'.';
    } else {
      notes << PagesWord(failed) + PageList(failed) + QStringLiteral(" could not be saved: ") + failError +
                   QStringLiteral(". The other pages are saved to files ") + range + u'.';
    }
  }
  notes << reducedNotes;
  Notify(notes.join(u'\n'));
  ShowStatus(kReady);
}

void TMainWindow::QuickSave(int angle) {
  if (QuickSaveBusy) return;
  int k = Settings.FileType + 1;
  if (k < 1 || k > 9) k = 2;  // a stored type the dialog cannot give: JPEG, the default
  const QString e = FileTypeExtension(k);
  const QString folder = Settings.AutoSaveFolder.trimmed();
  if (folder.isEmpty()) {
    Notify(QStringLiteral("Automatic Output is enabled, however, no output folder is specified."));
    return;
  }
  if (!QFileInfo(folder).isDir()) {
    // One level only: the parent must exist.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
      Notify(QStringLiteral("Folder creation failed with error code %1.").arg(errno));
      return;
    }
  }
  DropEmptySelection();
  const QString D = QFileInfo(DocumentFileName).fileName();
  const QString base = QFileInfo(D).completeBaseName();
  const QString stamp = Clock().toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss"));
  const QString page = QString::number(CurrentPage);
  QString name;
  switch (Settings.NamingConvention) {
    case 1: {
      const QString area = CropToolTag == 1 ? QStringLiteral("(%1,%2)-(%3,%4)").arg(SelX1).arg(SelY1).arg(SelX2).arg(SelY2)
                                            : QStringLiteral("FullPage");
      name = folder + u'/' + base + QStringLiteral("___") + page + QStringLiteral("___") + area +
             QStringLiteral("__DPI_") + QString::number(DisplayDpi) + u'.' + e;
      break;
    }
    case 2: {
      if (Settings.NamingLength < 20) Settings.NamingLength = 20;
      QString text;
      GetSelectionText(text);
      const int room = 255 - static_cast<int>(e.toUtf8().size()) - 1;
      name = folder + u'/' +
             QuickSaveNames::FileNameFromText(text, Settings.NamingLength,
                                              QStringLiteral("UnRecognizedText__") + stamp, room) +
             u'.' + e;
      break;
    }
    case 3:
      name = QuickSaveNames::NextSequenceFileName(folder, D.left(D.size() - 4) + QStringLiteral("___") + page +
                                                          QStringLiteral("___"),
                                                  e, 3);
      break;
    case 4:
      name = folder + u'/' + base + QStringLiteral("__") + stamp + u'.' + e;
      break;
    case 5:
      name = folder + u'/' + base + QStringLiteral("__") + page + QStringLiteral("__") + stamp + u'.' + e;
      break;
    default:
      name = QuickSaveNames::NextSequenceFileName(folder, D.left(D.size() - 4), e, 3);
      break;
  }
  if (!Settings.QuickSaveEnabled) return;
  // Never over an earlier output: a free name, taken at once.
  QFile placeholder;
  for (int tries = 0; tries < 100; ++tries) {
    name = QuickSaveNames::FreeFileName(name);
    placeholder.setFileName(name);
    if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
  }
  if (!placeholder.isOpen()) {
    Notify(QStringLiteral("%1 was not saved: %2.").arg(name, placeholder.errorString()));
    return;
  }
  placeholder.close();
  QuickSaveBusy = true;
  const QString keptExtension = SaveDefaultExtension;
  QString message, error;
  const bool ok = WriteOutput(name, k, angle, message, error);
  SaveDefaultExtension = keptExtension;
  QuickSaveBusy = false;
  if (!ok) {
    QFile::remove(placeholder.fileName());
    Notify(QStringLiteral("%1 was not saved: %2.").arg(name, error));
    return;
  }
  if (Settings.ShowResultOnStatusBar) ShowStatus(message);
  if (Settings.PlaySoundOnSave) {
    Sound->Stop();
    Sound->Play(Settings.SoundFile);
  }
}
