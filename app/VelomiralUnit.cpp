/*
 * The viewer's main window: it builds the menus, toolbar and three-panel status bar, opens a PDF
 * through PdfApi, and shows the active page as a BMP drawn by the library in the label Image1,
 * which sits in a page area over a gradient background. FitMode (1 fit page, 2 actual size, 3 fit
 * width), ZoomState (777 while zoomed) and ZoomPercent together decide how large the page is
 * drawn. Layout changes, toggles, fit and zoom commands all go through FormResize, which resizes
 * the label, draws the page again and places the scroll bars. A non-empty DocumentBasePath marks
 * an open document, and every navigation command checks it first. The constructor builds the menus
 * before applying the settings, because the toggles set the menu items' ticks.
 */
#include "app/VelomiralUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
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
#include <algorithm>

#include "app/FlipReverseRotateLibrary.h"
#include "app/ToolbarImages.h"
#include "app/ViewGeometry.h"
#include "platform/PlatformFile.h"
#include "platform/Stream.h"
#include "render/Kestrel.h"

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
constexpr int kPanel1Width = 350;
constexpr int kPanel2Width = 200;
// Gradient colours, red-green-blue.
constexpr QRgb kGradientTop = 0xDAEAFD;
constexpr QRgb kGradientBottom = 0x88AEE4;

// Moves linearly from top to bottom as p goes from 0 to 100; for red, top 218 and bottom 136 at p
// 50 give 218 - 82 * 50 / 100 = 177.
int Channel(int top, int bottom, int p) {
  return top > bottom ? top - (top - bottom) * p / 100 : top + (bottom - top) * p / 100;
}

}  // namespace

// ---- Page area and background ----

TPageBox::TPageBox(QWidget* parent) : QWidget(parent) {
  // Not opaque, so the gradient of the parent shows around and behind the page.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setRetainSizeWhenHidden(true);  // the page keeps its room while no document is open
  setSizePolicy(policy);
}

void TPageBox::wheelEvent(QWheelEvent* event) {
  // Only the vertical wheel delta is passed on, and the event is accepted so that no parent
  // scrolls as well.
  emit Wheel(event->angleDelta().y());
  event->accept();
}

void TPageBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Emitted after the base class has handled the resize, so receivers read the new size.
  emit Resized();
}

void TGradientBackground::paintEvent(QPaintEvent*) {
  const int H = height();
  if (H <= 0) return;
  QPainter painter(this);
  const int depth = painter.device()->depth();
  // At most 250 bands (50 on an 8-bit device, 4 below 8 bits). Each band is H / n + 1 pixels high
  // and n + 1 bands are drawn, so together they always reach past the bottom: H 482 gives n 250,
  // bands of 2 pixels and 502 pixels drawn.
  int n = H < 250 ? H : 250;
  if (depth == 8 && n > 50) n = 50;
  if (depth < 8) n = 4;
  const int band = H / n + 1;
  for (int e = 0; e <= n; ++e) {
    const int p = e * 100 / n;
    const QColor colour(Channel(qRed(kGradientTop), qRed(kGradientBottom), p),
                        Channel(qGreen(kGradientTop), qGreen(kGradientBottom), p),
                        Channel(qBlue(kGradientTop), qBlue(kGradientBottom), p));
    painter.fillRect(0, e * band, width(), band, colour);
  }
}

// The three labels are children of this widget and are placed by hand in resizeEvent rather than
// by a layout.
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
  // Preferred width is the sum of the three panel widths; the minimum width is 0, so the status
  // bar may get narrower than the panels.
  return {widths_[0] + widths_[1] + widths_[2], Panel[0]->sizeHint().height()};
}

QSize TStatusPanels::minimumSizeHint() const { return {0, Panel[0]->sizeHint().height()}; }

void TStatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = height();
  // The first panel takes whatever the other two leave: with widths 250, 350, 200 and an 800-pixel
  // widget it is 250 wide. Below 550 pixels it shrinks to 0 and the other two run past the right
  // edge.
  const int first = std::max(0, width() - widths_[1] - widths_[2]);
  Panel[0]->setGeometry(0, 0, first, h);
  Panel[1]->setGeometry(first, 0, widths_[1], h);
  Panel[2]->setGeometry(first + widths_[1], 0, widths_[2], h);
}

// ---- Creation and shut-down ----

TForm1::TForm1(const QStringList& arguments, std::unique_ptr<TViewerDialogs> dialogs,
               std::unique_ptr<QSettings> store)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TQtViewerDialogs>()),
      store_(store ? std::move(store) : std::unique_ptr<QSettings>(NewViewerSettingsStore())) {
  setWindowTitle(QStringLiteral("Velomira"));
  auto* background = new TGradientBackground(this);
  auto* layout = new QVBoxLayout(background);
  layout->setContentsMargins(4, 4, 4, 4);
  ScrollBox1 = new TPageBox(background);
  layout->addWidget(ScrollBox1);
  setCentralWidget(background);
  Image1 = new QLabel(ScrollBox1);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setAutoFillBackground(false);
  BoxScrollBar = new QScrollBar(Qt::Vertical, ScrollBox1);
  BoxScrollBar->setTracking(true);
  BoxScrollBar->setSingleStep(12);
  BoxScrollBar->setFocusPolicy(Qt::NoFocus);
  BoxScrollBar->hide();
  // Scrolling moves the label up by the scroll value, so value 300 puts the label's top at -300;
  // SyncBoxScrollBar reads the value back as -Image1->y().
  connect(BoxScrollBar, &QScrollBar::valueChanged, this, [this](int value) { Image1->move(Image1->x(), -value); });
  connect(ScrollBox1, &TPageBox::Wheel, this, &TForm1::WheelOverPage);
  // A resize of the page area refits the page; one to the size the page was
  // last fitted to (the window being shown, say) would only draw it again.
  connect(ScrollBox1, &TPageBox::Resized, this, [this] {
    if (ScrollBox1->size() != fittedBoxSize_) FormResize();
  });
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  resize(801, 482);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  PageShown = false;
  SlideShowActive = false;
  Settings.Load(*store_);
  // The tick is set to true first, because the toggle flips it; the toggle then hides the bar and
  // stores false again. Its FormResize does nothing yet, as PdfApi has not been made at this
  // point.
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
  // The menu ticks are taken from the settings here, as the toggle slots only read them when
  // triggered.
  if (Settings.MaximizeMainWindow) setWindowState(windowState() | Qt::WindowMaximized);
  ProductName = QStringLiteral("Velomira");
  PageCount = 0;
  DocumentFileName.clear();
  DisplayDpi = 96;
  FitMode = 1;
  NextPageItem->setShortcut(QKeySequence(Qt::Key_Space));
  PreviousPageItem->setShortcut(QKeySequence(Qt::Key_Backspace));
  // From here on FormResize is live, since it returns early while PdfApi is null.
  PdfApi = std::make_unique<TOrvantaPDFLibrary1111>();
  ScrollBox1->hide();
  if (!arguments.isEmpty()) {
    QString name = arguments.first();
    // A bare file name is taken relative to the program's folder, not to the current directory.
    if (!name.contains(u'/')) name = QCoreApplication::applicationDirPath() + u'/' + name;
    // The window is not shown yet: lay it out now, so that the page is fitted to
    // the page area it will have rather than to a widget's default size.
    if (this->layout()) this->layout()->activate();
    if (centralWidget()->layout()) centralWidget()->layout()->activate();
    OpenFileName = name;
    Open(false);
  }
}

TForm1::~TForm1() = default;

void TForm1::closeEvent(QCloseEvent* event) {
  // Checks of the items guard against a menu bar already deleted by ToggleMenuBar; the stored
  // value is kept then.
  Settings.MenuBarTicked = !MenuDestroyed;
  Settings.SilentMode = SilentModeItem ? SilentModeItem->isChecked() : Settings.SilentMode;
  Settings.MaximizeMainWindow = MaximizeMainItem ? MaximizeMainItem->isChecked() : Settings.MaximizeMainWindow;
  Settings.MaximizePreviewWindow =
      MaximizePreviewItem ? MaximizePreviewItem->isChecked() : Settings.MaximizePreviewWindow;
  Settings.Save(*store_);
  event->accept();
}

// ---- Menus, toolbar and status bar ----

QAction* TForm1::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                            void (TForm1::*handler)()) {
  // A null handler leaves the item disabled; callers wanting a handler of another shape enable the
  // item and connect it themselves, as the Open item does.
  QAction* action = menu->addAction(caption);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  if (handler) {
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  } else {
    action->setEnabled(false);  // its command comes with a later part of the viewer
  }
  return action;
}

void TForm1::BuildMenus() {
  using K = QKeySequence;
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  // Open takes a flag, so it cannot be passed as a handler: the item is made disabled, enabled
  // again, and its action (the menu's last) is connected to a lambda.
  AddCommand(file, QStringLiteral("&Open..."), K(Qt::CTRL | Qt::Key_O), nullptr)->setEnabled(true);
  connect(file->actions().last(), &QAction::triggered, this, [this] { Open(true); });
  AddCommand(file, QStringLiteral("&Save As..."), K(Qt::CTRL | Qt::Key_S), nullptr);
  AddCommand(file, QStringLiteral("Save &Document As..."), K(), nullptr);
  AddCommand(file, QStringLiteral("&Close"), K(), &TForm1::CloseDocument);
  AddCommand(file, QStringLiteral("&Print"), K(), nullptr);
  AddCommand(file, QStringLiteral("P&rinter Setup..."), K(), nullptr);
  AddCommand(file, QStringLiteral("Properties..."), K(), nullptr);
  file->addSeparator();
  connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  AddCommand(view, QStringLiteral("&Full Screen"), K(), nullptr);
  AddCommand(view, QStringLiteral("Zoom &In"), K(Qt::Key_Insert), &TForm1::ZoomIn);
  AddCommand(view, QStringLiteral("Zoom &Out"), K(Qt::Key_Delete), &TForm1::ZoomOut);
  AddCommand(view, QStringLiteral("Zoom &To..."), K(Qt::CTRL | Qt::Key_T), &TForm1::ZoomTo);
  AddCommand(view, QStringLiteral("&Actual Size"), K(), &TForm1::ActualSize);
  AddCommand(view, QStringLiteral("Fit &Page"), K(), &TForm1::FitPage);
  AddCommand(view, QStringLiteral("Fit &Width"), K(), &TForm1::FitWidth);
  // 270 for clockwise and 90 for counterclockwise, matching the toolbar buttons below.
  connect(view->addAction(QStringLiteral("Rotate &Clockwise")), &QAction::triggered, this,
          [this] { RotateDisplayedPage(270); });
  connect(view->addAction(QStringLiteral("Rotate Counterclosewise")), &QAction::triggered, this,
          [this] { RotateDisplayedPage(90); });

  QMenu* page = bar->addMenu(QStringLiteral("&Page"));
  AddCommand(page, QStringLiteral("&First Page"), K(), &TForm1::FirstPage);
  AddCommand(page, QStringLiteral("&Last Page"), K(), &TForm1::LastPage);
  PreviousPageItem = AddCommand(page, QStringLiteral("&Previous Page"), K(), &TForm1::PreviousPage);
  NextPageItem = AddCommand(page, QStringLiteral("&Next Page"), K(), &TForm1::NextPage);
  AddCommand(page, QStringLiteral("&Go to page..."), K(Qt::CTRL | Qt::Key_G), &TForm1::GoToPage);

  QMenu* copy = bar->addMenu(QStringLiteral("&Copy"));
  AddCommand(copy, QStringLiteral("&Copy as text"), K(Qt::CTRL | Qt::Key_C), nullptr);
  AddCommand(copy, QStringLiteral("Copy as &image"), K(Qt::CTRL | Qt::Key_X), nullptr);
  AddCommand(copy, QStringLiteral("Copy as image and &adjust"), K(Qt::CTRL | Qt::Key_I), nullptr);

  QMenu* send = bar->addMenu(QStringLiteral("&Send"));
  const std::pair<const char*, Qt::Key> sendItems[] = {
      {"Send to Microsoft &Word", Qt::Key_W},      {"Send to Microsoft &Excel", Qt::Key_E},
      {"Send to Microsoft &PowerPoint", Qt::Key_P}, {"Send to Microsoft &Visio", Qt::Key_V},
      {"Send to Microsoft Pu&blisher", Qt::Key_B},  {"Send to &Adobe Photoshop", Qt::Key_A},
      {"Send to Adobe &Illustrator", Qt::Key_I},    {"Send to &CorelDRAW", Qt::Key_C}};
  // Each of these gets Ctrl+Alt and its letter, so they do not clash with the Ctrl-only shortcuts
  // of the other menus.
  for (const auto& [caption, key] : sendItems) {
    AddCommand(send, QString::fromLatin1(caption), K(Qt::CTRL | Qt::ALT | key), nullptr);
  }
  AddCommand(send, QStringLiteral("Send as &Email attachment"), K(Qt::CTRL | Qt::Key_E), nullptr);

  QMenu* options = bar->addMenu(QStringLiteral("&Options"));
  AddCommand(options, QStringLiteral("&General Settings..."), K(), nullptr);
  AddCommand(options, QStringLiteral("&Hotkey Settings..."), K(), nullptr);
  AddCommand(options, QStringLiteral("Email Settings..."), K(), nullptr);
  SilentModeItem = options->addAction(QStringLiteral("Silent Mode"));
  SilentModeItem->setCheckable(true);
  connect(SilentModeItem, &QAction::toggled, this, [this](bool on) { Settings.SilentMode = on; });

  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  AddCommand(tools, QStringLiteral("&Extract Document..."), K(), nullptr);
  AddCommand(tools, QStringLiteral("Batch Extraction &Wizard..."), K(), nullptr);
  AddCommand(tools, QStringLiteral("Split && &Merge PDF..."), K(), nullptr);
  AddCommand(tools, QStringLiteral("&Slide Show"), K(), nullptr);
  AddCommand(tools, QStringLiteral("&Associate PDF extension"), K(), nullptr);

  QMenu* window = bar->addMenu(QStringLiteral("&Window"));
  MenuBarItem = AddCommand(window, QStringLiteral("&Menu Bar"), K(), &TForm1::ToggleMenuBar);
  ToolBarItem = AddCommand(window, QStringLiteral("&Tool Bar"), K(), &TForm1::ToggleToolBar);
  StatusBarItem = AddCommand(window, QStringLiteral("&Status Bar"), K(), &TForm1::ToggleStatusBar);
  // The three items start ticked, matching the bars as built; the constructor then untoggles the
  // ones the settings turn off.
  for (QAction* item : {MenuBarItem.data(), ToolBarItem.data(), StatusBarItem.data()}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  MaximizeMainItem = AddCommand(window, QStringLiteral("Maximize Main Window"), K(),
                                &TForm1::ToggleMaximizeMainWindow);
  MaximizeMainItem->setCheckable(true);
  MaximizePreviewItem = window->addAction(QStringLiteral("Maximize Preview Window"));
  MaximizePreviewItem->setCheckable(true);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  AddCommand(help, QStringLiteral("&User Manual"), K(), nullptr);
  AddCommand(help, QStringLiteral("Other &Products"), K(), nullptr);
  AddCommand(help, QStringLiteral("&Company Web Site"), K(), nullptr);
  AddCommand(help, QStringLiteral("Contact &Support"), K(), nullptr);
  AddCommand(help, QStringLiteral("&About..."), K(), nullptr);
}

void TForm1::BuildToolBar() {
  AdvToolBar1 = addToolBar(QStringLiteral("Toolbar"));
  AdvToolBar1->setMovable(false);
  AdvToolBar1->setIconSize(QSize(24, 24));
  AdvToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The same rule as AddCommand: a button without a handler is disabled.
  auto button = [this](const QString& hint, int imageIndex, std::function<void()> handler) {
    QAction* a = AdvToolBar1->addAction(ToolbarImage(imageIndex, style()), hint);
    a->setToolTip(hint);
    if (handler) {
      connect(a, &QAction::triggered, this, handler);
    } else {
      a->setEnabled(false);  // its command comes with a later part of the viewer
    }
    return a;
  };
  button(QStringLiteral("Open"), 0, [this] { Open(true); });
  button(QStringLiteral("Print"), 1, nullptr);
  button(QStringLiteral("Document Properties"), 2, nullptr);
  AdvToolBar1->addSeparator();
  button(QStringLiteral("First Page"), 3, [this] { FirstPage(); });
  button(QStringLiteral("Previous Page"), 4, [this] { PreviousPage(); });
  button(QStringLiteral("Next Page"), 5, [this] { NextPage(); });
  button(QStringLiteral("Last Page"), 6, [this] { LastPage(); });
  AdvToolBar1->addSeparator();
  button(QStringLiteral("Velomira"), 7, nullptr)->setCheckable(true);
  button(QStringLiteral("Copy as text"), 8, nullptr);
  button(QStringLiteral("Copy as image"), 9, nullptr);
  button(QStringLiteral("Copy as image and adjust size"), 10, nullptr);
  button(QStringLiteral("Save"), 11, nullptr);
  AdvToolBar1->addSeparator();
  button(QStringLiteral("Zoom In"), 12, [this] { ZoomIn(); });
  button(QStringLiteral("Zoom Out"), 13, [this] { ZoomOut(); });
  AdvToolBar1->addSeparator();
  button(QStringLiteral("Rotate Counterclockwise"), 14, [this] { RotateDisplayedPage(90); });
  button(QStringLiteral("Rotate Clockwise"), 15, [this] { RotateDisplayedPage(270); });
  AdvToolBar1->addSeparator();
  button(QStringLiteral("Actual Size"), 16, [this] { ActualSize(); });
  button(QStringLiteral("Fit Page"), 17, [this] { FitPage(); });
  button(QStringLiteral("Fit Width"), 18, [this] { FitWidth(); });
  AdvToolBar1->addSeparator();
  // The send buttons take image indexes 25 to 33 in this order; General Settings and Exit use 21
  // and 24.
  int image = 25;
  for (const char* hint : {"Send to Word", "Send to Excel", "Send to PowerPoint", "Send to Visio", "Send to Publisher",
                           "Send to Photoshop", "Send to Illustrator", "Send to CorelDRAW", "Send to Email"}) {
    button(QString::fromLatin1(hint), image++, nullptr);
  }
  AdvToolBar1->addSeparator();
  button(QStringLiteral("General Settings"), 21, nullptr);
  button(QStringLiteral("Exit"), 24, [this] { close(); });
}

void TForm1::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  QPalette palette = bar->palette();
  // The same colour as the bottom of the page area's gradient.
  palette.setColor(QPalette::Window, QColor(0x88, 0xAE, 0xE4));
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
  bar->setSizeGripEnabled(true);
  // Panel 0 (status text) stretches; panel 1 shows the file name and panel 2 the page number.
  const int widths[3] = {250, kPanel1Width, kPanel2Width};
  const QString texts[3] = {kReady, QStringLiteral("File: N/A"), QString()};
  auto* panels = new TStatusPanels(bar, widths, texts);
  for (int i = 0; i < 3; ++i) StatusPanel[i] = panels->Panel[i];
  bar->addWidget(panels, 1);
}

// ---- Reporting ----

void TForm1::Notify(const QString& text) {
  // In silent mode messages go to the first status panel instead of a dialog; an empty text shows
  // nothing at all.
  if (text.isEmpty()) return;
  if (Settings.SilentMode) {
    StatusPanel[0]->setText(text);
  } else {
    dialogs_->ShowMessage(this, ProductName, text);
  }
}

void TForm1::ShowStatus(const QString& text, bool quiet) {
  if (quiet) return;
  StatusPanel[0]->setText(text);
  // Painted at once, since callers show the text just before long work that does not return to the
  // event loop.
  StatusPanel[0]->repaint();
}

// ---- Window menu toggles ----

void TForm1::ToggleMenuBar() {
  // The menu bar goes for good, and the shortcuts of its items with it.
  if (MenuDestroyed) return;
  // One way: there is no path that builds the menu bar again, and closeEvent stores it as hidden.
  MenuDestroyed = true;
  QWidget* bar = menuWidget();
  setMenuWidget(nullptr);
  // Deleted later rather than now, as this slot may run from one of the bar's own menu items.
  if (bar) bar->deleteLater();
  FormResize();
}

void TForm1::ToggleToolBar() {
  const bool show = !Settings.ToolBarTicked;
  Settings.ToolBarTicked = show;
  if (ToolBarItem) ToolBarItem->setChecked(show);
  AdvToolBar1->setVisible(show);
  FormResize();
}

void TForm1::ToggleStatusBar() {
  const bool show = !Settings.StatusBarTicked;
  Settings.StatusBarTicked = show;
  if (StatusBarItem) StatusBarItem->setChecked(show);
  statusBar()->setVisible(show);
  FormResize();
}

void TForm1::ToggleMaximizeMainWindow() {
  // Follows the item's tick, which Qt has already flipped when the item is triggered.
  if (MaximizeMainItem && MaximizeMainItem->isChecked()) {
    showMaximized();
  } else {
    showNormal();
  }
}

// ---- Opening and closing ----

void TForm1::Open(bool fromDialog) {
  if (fromDialog) {
    QString name = OpenFileName;
    // A cancelled dialog leaves the current document and OpenFileName unchanged.
    if (!dialogs_->OpenFileName(this, kOpenFilter, name)) return;
    OpenFileName = name;
  }
  ShowStatus(QStringLiteral("Opening PDF document ..."));
  AdjustQuarterTurns = 0;
  // Lets the status text and the window paint before the blocking open, while keeping clicks and
  // keys out.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  const std::u16string fileName = OpenFileName.toStdU16String();
  int loaded = PdfApi->OpenDocumentFile(fileName, std::u16string());
  int code = PdfApi->TakeErrorCode();
  // A password prompt follows only when the first try, with an empty password, failed for a
  // password. The loop runs while the open fails with any non-zero code and allows three prompts,
  // so a fourth failure closes the shown document too and reports the invalid password.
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
      // A cancelled prompt keeps answer, so the library is tried with the previous answer (empty
      // at first) and still counts as an attempt.
      if (dialogs_->InputText(this, kPasswordTitle, kPasswordPrompt, typed, true)) answer = typed;
      ++attempts;
      loaded = PdfApi->OpenDocumentFile(fileName, answer.toStdU16String());
      code = PdfApi->TakeErrorCode();
    }
  }
  // Reached on any failure other than the password one, including a password loop left with code
  // 0.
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
  const QString shortName = QFileInfo(DocumentFileName).fileName();
  StatusPanel[1]->setText(QStringLiteral("File: ") + shortName);
  PageCount = PdfApi->GetPageTotal();
  // A document reported with no pages is still shown as one page.
  if (PageCount <= 0) PageCount = 1;
  CurrentPage = 1;
  if (PageCount >= 2) CreatePageScrollBar();
  // A document of two or more pages is scrolled page by page with PageScrollBar; only a single
  // page gets BoxScrollBar for moving within the page.
  BoxScrollBar->setVisible(PageCount < 2);
  DocumentBasePath = ViewGeometry::DocumentBase(QString::fromStdU16String(PlatformTempFolder()), DocumentFileName);
  PageShown = true;
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  PdfApi->ActivatePage(1);
  // Outside zoom, the label is fitted before the first draw, as ControlDpi reads its size.
  if (ZoomState != 777) Image1->resize(FittedSize());
  DisplayDpi = ControlDpi();
  const bool drawn = RenderSelectedPage();
  ZoomPercent = 100;
  StatusPanel[2]->setText(PageText());
  // The first picture's size is kept as the aspect FormResize uses in fit-width mode.
  OpenPictureHeight = Picture.height();
  OpenPictureWidth = Picture.width();
  setWindowTitle(ProductName + QStringLiteral(" - [") + shortName + u']');
  {
    // Blocks the Resized signal that showing the page area causes, so that the page is fitted
    // once, by FitWidth.
    const QSignalBlocker fittedNext(ScrollBox1);  // Fit Width below fits the page
    ScrollBox1->show();
  }
  FitWidth();
  StoreCleanPage();
  // drawn is the first draw, lastRenderOk_ the one done by FitWidth; both must have worked to show
  // Ready.
  if (drawn && lastRenderOk_) ShowStatus(kReady);
}

void TForm1::CloseDocument() {
  // Clearing DocumentBasePath is what makes navigation and RenderCurrentPage ignore the view from
  // here on.
  DocumentBasePath.clear();
  PageShown = false;
  Image1->clear();
  Picture = QImage();
  setWindowTitle(ProductName);
  ScrollBox1->hide();
  DestroyPageScrollBar();
  BoxScrollBar->hide();
  PageCount = 0;
  CurrentPage = 0;
  DocumentFileName.clear();
  StatusPanel[0]->setText(kReady);
  StatusPanel[1]->setText(QStringLiteral("File: N/A"));
  StatusPanel[2]->clear();
}

// ---- Rendering and fitting ----

double TForm1::PageWidthInches() {
  const double w = PdfApi->GetActivePageWidth();
  // A width of zero or less from the library falls back to the default page width, so fitting
  // never divides by it.
  return w > 0 ? w : ViewGeometry::kDefaultPageWidthInches;
}

double TForm1::PageHeightInches() {
  const double h = PdfApi->GetActivePageHeight();
  return h > 0 ? h : ViewGeometry::kDefaultPageHeightInches;
}

int TForm1::ControlDpi() {
  const double w = PageWidthInches();
  const double h = PageHeightInches();
  // Fit width fits the page's width to the label's width; the other modes fit its height to the
  // label's height.
  return FitMode == 3 ? ViewGeometry::FitDpi(Image1->width(), w, w, h, BitmapLimits)
                      : ViewGeometry::FitDpi(Image1->height(), h, w, h, BitmapLimits);
}

QSize TForm1::FittedSize() const {
  // Room for the page scroll bar on the right and a small border.
  const int w = ScrollBox1->width() - 24;
  const int h = ScrollBox1->height() - 4;
  return {std::max(w, 1), std::max(h, 1)};
}

bool TForm1::RenderSelectedPage() {
  TMemoryStream stream;
  const int page = PdfApi->GetActivePageNumber();
  QImage image;
  // The page is drawn as BMP bytes into memory and decoded; a failed call, empty stream or
  // undecodable data all give a null image.
  if (PdfApi->RenderPageToImageStream(page, 0, DisplayDpi, stream) == 1 && stream.Size() > 0) {
    const std::string& bytes = stream.Bytes();
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP");
  }
  lastRenderOk_ = !image.isNull();
  // On failure the old picture is dropped too, so Picture never holds another page than the active
  // one.
  if (!lastRenderOk_) {
    Picture = QImage();
    Image1->clear();
    ShowStatus(kRenderFailed);
    return false;
  }
  Picture = image;
  Image1->setPixmap(QPixmap::fromImage(Picture));
  return true;
}

void TForm1::StoreCleanPage() { CleanPage = Picture; }

QString TForm1::PageText() const {
  return QStringLiteral("Page %1 of %2").arg(CurrentPage).arg(PageCount);
}

void TForm1::RenderCurrentPage() {
  // Does nothing without an open document.
  if (DocumentBasePath.isEmpty()) return;
  PageShown = true;
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  PdfApi->ActivatePage(CurrentPage);
  DisplayDpi = ControlDpi();
  ShowStatus(QStringLiteral("Loading page ..."));
  RenderSelectedPage();
  StatusPanel[2]->setText(PageText());
  // Signals are blocked so that setting the bar's value does not call PageScrollBarScroll and draw
  // the page a second time.
  if (PageScrollBar && !SlideShowActive && PageScrollBar->isVisible()) {
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(CurrentPage);
  }
  // In fit-width mode each new page starts at its top.
  if (FitMode == 3) Image1->move(0, 2);
  SyncBoxScrollBar();
  if (lastRenderOk_) ShowStatus(kReady);
  StoreCleanPage();
}

void TForm1::FormResize() {
  if (!ScrollBox1 || !PdfApi) return;
  // Recorded first, so that resizes to this same size later do not call FormResize again through
  // the Resized lambda.
  fittedBoxSize_ = ScrollBox1->size();
  centralWidget()->update();
  if (ZoomState == 777) {
    // While zoomed, the new size is taken from the label's current size and ZoomPercent, within
    // BitmapLimits.
    Image1->resize(ViewGeometry::ZoomedSize(Image1->size(), ZoomPercent, BitmapLimits));
  } else {
    Image1->resize(FittedSize());
  }
  if (!PageShown) return;
  DisplayDpi = ControlDpi();
  if (FitMode == 3) {
    // Keep the aspect of the first picture (of the page itself when none was drawn).
    const double aspect = OpenPictureWidth > 0 && OpenPictureHeight > 0
                              ? static_cast<double>(OpenPictureHeight) / OpenPictureWidth
                              : PageHeightInches() / PageWidthInches();
    // The height follows the width by that aspect, clamped to 1 .. BitmapLimits.maxSide: a
    // 776-pixel width with aspect 11 / 8.5 gives RoundEven of about 1004.2.
    Image1->resize(Image1->width(), std::clamp(RoundEven(Image1->width() * aspect), 1, BitmapLimits.maxSide));
  }
  // Drawing again replaces any rotated picture with the unrotated page.
  RenderSelectedPage();
  StoreCleanPage();
  // During a slide show the label keeps its place and the scroll bars are left as they are.
  if (SlideShowActive) return;
  Image1->move(0, 0);
  PlacePageScrollBar();
  SyncBoxScrollBar();
}

// ---- Fit, zoom and rotation ----

void TForm1::FitPage() {
  ZoomState = 0;
  ZoomPercent = 100;
  FitMode = 1;
  FormResize();
}

void TForm1::FitWidth() {
  ZoomState = 0;
  ZoomPercent = 100;
  FitMode = 3;
  FormResize();
}

void TForm1::ActualSize() {
  FitMode = 2;
  if (Picture.isNull()) return;
  // Only the width changes, to the picture's own; the label is then centred across the page area.
  Image1->resize(Picture.width(), Image1->height());
  Image1->move((ScrollBox1->width() - Image1->width()) / 2, Image1->y());
}

void TForm1::ZoomIn() {
  ShowStatus(QStringLiteral("Zooming in..."));
  // ZoomIn sets the zoomed state, so FormResize scales the label's current size by the new
  // percent.
  ZoomState = 777;
  ZoomPercent = ViewGeometry::ZoomInPercent(ZoomPercent);
  FormResize();
  if (lastRenderOk_ || !PageShown) ShowStatus(kReady);
}

void TForm1::ZoomOut() {
  ShowStatus(QStringLiteral("Zooming out..."));
  // ZoomState 0 makes FormResize size the label by FittedSize, with the new percent kept for the
  // next zoom.
  ZoomState = 0;
  ZoomPercent = ViewGeometry::ZoomOutPercent(ZoomPercent);
  FormResize();
  if (lastRenderOk_ || !PageShown) ShowStatus(kReady);
}

void TForm1::ZoomTo() {
  QString answer = QString::number(ZoomPercent);
  if (!dialogs_->InputText(this, QStringLiteral("Zoom To..."), QStringLiteral("Zoom Rate (in percentage):"), answer,
                           false)) {
    return;
  }
  int percent = 0;
  // Any answer that is not a whole number from 1 to kMaxZoomPercent leaves the zoom as it was.
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, ViewGeometry::kMaxZoomPercent, percent)) {
    ShowStatus(QStringLiteral("Zoom rate must be a whole number from 1 to %1.").arg(ViewGeometry::kMaxZoomPercent));
    return;
  }
  ZoomPercent = percent;
  // 100 percent returns to fitted sizing; any other rate uses the zoomed sizing.
  ZoomState = percent == 100 ? 0 : 777;
  FormResize();
}

void TForm1::RotateDisplayedPage(int angle) {
  ShowStatus(QStringLiteral("Rotating ..."));
  if (!Picture.isNull()) {
    // The picture is copied onto a white canvas the size of the label, so the area not covered by
    // the picture turns white and is rotated with it.
    Image1->resize(Picture.width(), Image1->height());
    QImage canvas(Image1->width(), Image1->height(), QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
      QPainter painter(&canvas);
      painter.drawImage(0, 0, Picture);
    }
    QString error;
    const QImage rotated = Rotate90(angle, canvas, &error);
    // On failure the error stays in the status panel and Ready is not shown.
    if (rotated.isNull()) {
      ShowStatus(error);
      return;
    }
    Image1->resize(rotated.size());
    // Only the shown picture turns; CleanPage keeps the unrotated page, and the next draw of the
    // page undoes the rotation.
    Picture = rotated;
    Image1->setPixmap(QPixmap::fromImage(Picture));
    SyncBoxScrollBar();
  }
  ShowStatus(kReady);
}

// ---- Navigation ----

void TForm1::FirstPage() {
  if (DocumentBasePath.isEmpty()) return;
  CurrentPage = 1;
  RenderCurrentPage();
}

void TForm1::LastPage() {
  if (DocumentBasePath.isEmpty()) return;
  CurrentPage = PageCount;
  RenderCurrentPage();
}

void TForm1::NextPage() {
  // Stops at the last page; PreviousPage stops at the first.
  if (DocumentBasePath.isEmpty() || CurrentPage == PageCount) return;
  ++CurrentPage;
  RenderCurrentPage();
}

void TForm1::PreviousPage() {
  if (DocumentBasePath.isEmpty() || CurrentPage == 1) return;
  --CurrentPage;
  RenderCurrentPage();
}

void TForm1::GoToPage() {
  if (DocumentBasePath.isEmpty()) return;
  QString answer = QString::number(CurrentPage);
  if (!dialogs_->InputText(this, QStringLiteral("Go To..."), QStringLiteral("Page Number (1-%1):").arg(PageCount),
                           answer, false)) {
    return;
  }
  int page = 0;
  // An invalid or out-of-range page number is ignored without a message.
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, PageCount, page)) return;
  CurrentPage = page;
  RenderCurrentPage();
}

void TForm1::PageScrollBarScroll(int position) {
  if (DocumentBasePath.isEmpty() || CurrentPage < 1 || CurrentPage > PageCount) return;
  // A value equal to the current page, such as one set back by RenderCurrentPage, draws nothing.
  if (position == CurrentPage) return;
  CurrentPage = position;
  RenderCurrentPage();
}

void TForm1::WheelOverPage(int delta) {
  // Wheel scrolling only works in fit-width mode; WheelStep gives the new top and whether to turn
  // the page.
  if (DocumentBasePath.isEmpty() || FitMode != 3) return;
  const ViewGeometry::TWheelStep step =
      ViewGeometry::WheelStep(Image1->width(), Image1->height(), Image1->y(), delta);
  if (step.action == ViewGeometry::TWheelStep::PreviousPage) PreviousPage();
  if (step.action == ViewGeometry::TWheelStep::NextPage) NextPage();
  Image1->move(Image1->x(), step.newTop);
  SyncBoxScrollBar();
}

// ---- The page scroll bar ----

void TForm1::CreatePageScrollBar() {
  auto* bar = new QScrollBar(Qt::Vertical, ScrollBox1);
  // One step per page, so the value is the page number itself.
  bar->setRange(1, PageCount);
  bar->setValue(1);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setFocusPolicy(Qt::NoFocus);
  connect(bar, &QScrollBar::valueChanged, this, &TForm1::PageScrollBarScroll);
  PageScrollBar = bar;
  PlacePageScrollBar();
  bar->show();
}

void TForm1::DestroyPageScrollBar() {
  // Deleting the bar also disconnects it; the pointer is cleared so that PlacePageScrollBar and
  // RenderCurrentPage skip it.
  if (PageScrollBar) delete PageScrollBar.data();
  PageScrollBar = nullptr;
}

void TForm1::SyncBoxScrollBar() {
  // A hidden bar (documents of two or more pages) is left untouched.
  if (BoxScrollBar->isHidden()) return;
  const int w = BoxScrollBar->sizeHint().width();
  BoxScrollBar->setGeometry(ScrollBox1->width() - w - 1, 0, w, ScrollBox1->height());
  BoxScrollBar->raise();
  const QSignalBlocker block(BoxScrollBar);
  // The range is the part of the page below the area: a 1004-pixel label in a 440-pixel area gives
  // 0 .. 564; signals are blocked so that setting the value does not move the label.
  BoxScrollBar->setRange(0, std::max(0, Image1->height() - ScrollBox1->height()));
  BoxScrollBar->setPageStep(std::max(1, ScrollBox1->height()));
  BoxScrollBar->setValue(-Image1->y());
}

void TForm1::PlacePageScrollBar() {
  if (PageCount <= 1 || !PageScrollBar) return;
  const int w = PageScrollBar->sizeHint().width();
  // The same place as BoxScrollBar on the right edge; only one of the two is shown for any
  // document.
  PageScrollBar->setGeometry(ScrollBox1->width() - w - 1, 0, w, ScrollBox1->height());
  PageScrollBar->raise();
}
