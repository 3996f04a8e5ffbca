// SPDX-License-Identifier: Apache-2.0
// The main window itself: its widgets, menus, toolbar and status bar, the
// settings it loads at start and saves when it closes, and the window menu's
// toggles. The commands are in the MainWindow*.cpp files beside this one.

#include "app/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/FindBar.h"
#include "app/OutlinePanel.h"
#include "app/PageAreaAccessibility.h"
#include "app/PageDrawQueue.h"
#include "app/PageLayoutView.h"
#include "app/StatusPanels.h"
#include "app/ThumbnailPanel.h"
#include "app/WindowKeyboardFocus.h"
#include "app/DeferredIcon.h"
#include "app/SendTo.h"
#include "app/TextRecognitionJob.h"
#include "app/StartupWork.h"
#include "app/ToolbarImages.h"
#include "app/VectorCropExport.h"
#include "api/Kestrel.h"

using DesktopIntegration::TLauncher;

namespace {

// Widths of the status bar's second and third panels.
constexpr int kPanel1Width = 350;
constexpr int kPanel2Width = 200;

}  // namespace

// Set when a window is made, in the language of the translator loaded then.
QString TMainWindow::kReady;
// Static, so every window shares the texts of the last one made.
QString TMainWindow::kRenderFailed;

// ---- Creation and shut-down ----

TMainWindow::TMainWindow(const QStringList& arguments, std::unique_ptr<TViewerDialogs> dialogs,
               std::unique_ptr<QSettings> store, std::unique_ptr<TStartupWork> startup)
    : startup_(std::move(startup)),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TQtViewerDialogs>()),
      store_(store ? std::move(store) : std::unique_ptr<QSettings>(NewViewerSettingsStore())) {
  std::function<void()> waitForFonts;
  // The toolbar pictures wait for the start-up work's fonts before they are drawn; without
  // start-up work there is nothing to wait for.
  if (startup_) waitForFonts = [fonts = startup_->FontsReady()] { fonts.wait(); };
  toolbarPictures_ = std::make_shared<TToolbarPictures>(std::move(waitForFonts));
  // The start-up work gets the pictures too, so it can draw them ahead of the first paint.
  if (startup_) startup_->HelpWith(toolbarPictures_);
  setWindowTitle(QStringLiteral("Velomira"));
  // Read after the translator is loaded, so the texts come out in its language.
  kReady = tr("Ready.");
  kRenderFailed = tr("The page could not be drawn.");
  auto* background = Background = new TGradientBackground(this);
  Sound = std::make_unique<TSoundPlayer>();
  tipTimer_ = new QTimer(this);
  tipTimer_->setSingleShot(true);
  // A single 600 ms delay, started at the end of construction when tips are to show at start.
  tipTimer_->setInterval(600);
  connect(tipTimer_, &QTimer::timeout, settingsAndShortcuts_.get(), &TSettingsAndShortcuts::OnTipTimer);
  auto* layout = new QVBoxLayout(background);
  // The same margin on all four sides of the page area.
  layout->setContentsMargins(kPageAreaMargin, kPageAreaMargin, kPageAreaMargin, kPageAreaMargin);
  setCentralWidget(background);
  PageView = new TPageView(background);
  PageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PageView->setAutoFillBackground(false);
  connect(PageView, &TPageView::Pressed, this, &TMainWindow::OnPageMouseDown);
  connect(PageView, &TPageView::Moved, this, &TMainWindow::OnPageMouseMove);
  connect(PageView, &TPageView::Released, this, &TMainWindow::OnPageMouseUp);
  connect(
      PageView, &TPageView::RatioChanged, this,
      [this] {
        // Only a shown page whose screen pixel ratio differs from the one the layout was drawn for
        // is fitted and drawn again.
        if (PageShown && !qFuzzyCompare(PageView->Ratio(), zoomLayout_->PixelRatio())) {
          FitPageBudgetToScreen();
          RenderCurrentPage();
        }
      },
      Qt::QueuedConnection);
  // Pages drawn on up to two threads (each holds an engine of its own on the
  // file: more cost memory and take cores from the window for little a
  // reader sees); pictures kept up to a few screens' worth.
  PageQueue = new TPageDrawQueue(this, 0, std::clamp(QThread::idealThreadCount() - 1, 1, 2));
  // The picture budget is set from the screen before any page is queued.
  FitPageBudgetToScreen();
  connect(PageQueue, &TPageDrawQueue::Drawn, this, [this](int page, QSize pixels, int rotation) {
    // The current page's picture arrived: the crop tool and the copies take it.
    if (page != document_->CurrentPage() || pictureExact_) return;
    if (OnePageFromQueue()) {
      // In one-page mode only a picture of exactly the expected size, unrotated and with the view
      // unturned, is taken.
      if (pixels != onePagePixels_ || rotation != 0 || zoomLayout_->QuarterTurns() != 0) return;
      ShowOnePageFromQueue();
    } else {
      // In the layouts a picture is taken only while a layout is shown and only at the size the
      // layout gives that page.
      if (!zoomLayout_->LayoutShown() || pixels != LayoutView->PagePixels(document_->CurrentPage())) return;
      ShowPageFromQueue();
    }
    // The picture just shown becomes the clean copy the crop tool restores from.
    StoreCleanPage();
  });
  connect(PageQueue, &TPageDrawQueue::Failed, this, [this](int page) {
    // Failures count only for the current page in one-page mode before an exact picture arrived.
    if (page != document_->CurrentPage() || pictureExact_ || !OnePageFromQueue()) return;
    // Marked exact so that a picture arriving later does not replace the failure.
    pictureExact_ = true;
    lastRenderOk_ = false;
    onePageShown_ = 0;
    Picture = QImage();
    PageView->clear();
    // The cleared view becomes the clean page, so the crop tool restores nothing stale.
    StoreCleanPage();
    ShowStatus(kRenderFailed);
  });
  SelectionTimer = new QTimer(this);
  connect(SelectionTimer, &QTimer::timeout, this, [this] { crop_->OnSelectionTimer(); });
  // The page area goes in first: it needs PageQueue and the background's layout made above.
  BuildPageArea();
  BuildFindAndOutline(layout);
  BuildThumbnails();
  // A change on disk that has settled reloads the document.
  connect(&document_->Watcher(), &TDocumentFileWatcher::Settled, this, &TMainWindow::ReloadDocument);
  slideShowLabel_ = new QLabel(this);
  QFont labelFont(QStringLiteral("Sans Serif"));
  labelFont.setStyleHint(QFont::SansSerif);
  labelFont.setPixelSize(15);
  labelFont.setBold(true);
  slideShowLabel_->setFont(labelFont);
  // Translucent, so the gradient shows round the label's text.
  slideShowLabel_->setAttribute(Qt::WA_TranslucentBackground);
  slideShowLabel_->hide();
  BuildMenus();
  BuildToolBar();
  // Named after both the Send menu and the toolbar buttons exist.
  saveSendPrint_->NameSendTargets();
  // Does nothing without start-up work.
  WaitForFonts();
  BuildStatusBar();
  // The keyboard's order between the page number, the find bar, the page area and the two panels.
  WindowKeyboardFocus::Arrange(PageNumberBox, navigation_->FindBar(), PageArea, {navigation_->Outline(), Thumbnails});
  // A start size first; with a primary screen, two thirds of its free area, centred on it.
  resize(kStartWidth, kStartHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(FirstWindowSize(screen->availableGeometry().size()));
    move(screen->availableGeometry().center() - rect().center());
  }

  // Cleared before settings are read, so toggles applied below refit no page.
  PageShown = false;
  Settings.Load(*store_);
  document_->Places().Load(*store_);
  crop_->LoadOutputDpi();
  saveSendPrint_->LoadSaveAsFileType();
  // Where the window was when it last closed (the toolkit keeps it on a screen there is).
  if (!Settings.WindowGeometry.isEmpty()) restoreGeometry(Settings.WindowGeometry);
  // The toolbar is shown and its setting true at this point; setting true and toggling flips both
  // to hidden.
  if (!Settings.ToolBarTicked) {
    Settings.ToolBarTicked = true;
    ToggleToolBar();
  }
  // The same flip hides the status bar when it was off when the window last closed.
  if (!Settings.StatusBarTicked) {
    Settings.StatusBarTicked = true;
    ToggleStatusBar();
  }
  ShowEmailProgram();
  ApplySettingsToMenus();
  navigation_->ShowOutlinePanel();
  ShowThumbnailsPanel();
  // Takes the stored option without starting a search.
  navigation_->FindBar()->SetMatchAccents(Settings.FindMatchAccents);
  if (Settings.MaximizeMainWindow) setWindowState(windowState() | Qt::WindowMaximized);
  ProductName = QStringLiteral("Velomira");
  zoomLayout_->SetDpi(96);
  zoomLayout_->Zoom().SetFitMode(TFitMode::FitPage);
  // The start-up work's engine when it made one, else a new engine.
  if (startup_) PdfApi = startup_->TakeEngine();
  if (!PdfApi) PdfApi = std::make_unique<TOrvantaPDFLibrary1111>();
  PageArea->hide();
  if (!arguments.isEmpty()) {
    QString name = arguments.first();
    // A bare name is taken from the program's directory: "a.pdf" becomes the directory followed by
    // "/a.pdf".
    if (!name.contains(u'/')) name = QCoreApplication::applicationDirPath() + u'/' + name;
    // The window is not shown yet: lay it out now, so that the page is fitted to
    // the page area it will have rather than to a widget's default size.
    if (this->layout()) this->layout()->activate();
    if (centralWidget()->layout()) centralWidget()->layout()->activate();
    document_->SetFileToOpen(name);
    Open(false);
  }
  // From now on ToolbarIcon reads images directly instead of waiting for these pictures.
  toolbarPictures_.reset();
  // The start-up work may still be drawing toolbar pictures for the first
  // paint: it is waited for when the window goes.
  startupHelper_ = std::move(startup_);
  if (Settings.ShowTipsAtStartup) tipTimer_->start();
}

QSize TMainWindow::FirstWindowSize(QSize available) {
  // Two thirds of the free area, but no less than the start size: 1920x1080 gives 1280x720 unless
  // the start size is larger.
  const int w = std::max(kStartWidth, available.width() * 2 / 3);
  const int h = std::max(kStartHeight, available.height() * 2 / 3);
  // Never larger than the free area, and never below 1 when that area is empty.
  return {std::min(w, std::max(available.width(), 1)), std::min(h, std::max(available.height(), 1))};
}

// Closed or only destroyed, the window lets a mail program that is still
// being opened run on, and its answer no longer comes back to the window.
TMainWindow::~TMainWindow() { programRuns_.Detach(this); }

void TMainWindow::closeEvent(QCloseEvent* event) {
  // The menu bar counts as ticked until it has been destroyed.
  Settings.MenuBarTicked = !menuDestroyed_;
  // A tick is read from its item when the item exists; otherwise the setting stays as it was.
  Settings.SilentMode = SilentModeItem ? SilentModeItem->isChecked() : Settings.SilentMode;
  Settings.MaximizeMainWindow = MaximizeMainItem ? MaximizeMainItem->isChecked() : Settings.MaximizeMainWindow;
  Settings.MaximizePreviewWindow =
      MaximizePreviewItem ? MaximizePreviewItem->isChecked() : Settings.MaximizePreviewWindow;
  // Everything to keep is gathered first, then places and settings are written to the store.
  slideShow_->KeepWindowForNextStart();
  navigation_->NoteOutlineWidth();
  // The search is stopped before the window goes.
  navigation_->StopSearch();
  Sound->Stop();
  programRuns_.Detach(this);
  RememberDocumentPlace();
  document_->Places().Save(*store_);
  // A failed save is reported, but the window still closes.
  if (!Settings.Save(*store_)) {
    Notify(tr("The settings could not be saved to %1.").arg(store_->fileName()));
  }
  event->accept();
}

// ---- Menus, toolbar and status bar ----

QAction* TMainWindow::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                                 std::function<void()> handler) {
  QAction* action = menu->addAction(caption);
  // An empty key sequence leaves the item with no shortcut.
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, std::move(handler));
  return action;
}

QAction* TMainWindow::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                                 void (TMainWindow::*handler)()) {
  // Wraps the member function so both overloads connect the same way.
  return AddCommand(menu, caption, shortcut, [this, handler] { (this->*handler)(); });
}

void TMainWindow::BuildMenuBar() {
  using K = QKeySequence;
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(tr("&File"));
  AddCommand(file, tr("&Open..."), K(Qt::CTRL | Qt::Key_O), [this] { Open(true); });
  RecentFilesMenu = file->addMenu(tr("Recent &Files"));
  SaveAsItem = AddCommand(file, tr("&Save As..."), K(Qt::CTRL | Qt::Key_S), [this] { saveSendPrint_->SaveAs(); });
  // While the item above quick-saves, Save As stays beside it.
  saveAsAskingItem_ = AddCommand(file, tr("Save &As..."), K(),
                                 [this] { saveSendPrint_->SaveAs(false, true); });
  // Starts hidden.
  saveAsAskingItem_->setVisible(false);
  SaveCropAreaOfPagesItem =
      AddCommand(file, tr("Save crop area of pages..."), K(), [this] { saveSendPrint_->SaveCropAreaOfPages(); });
  SaveDocumentAsItem =
      AddCommand(file, tr("Save &Document As..."), K(), [this] { saveSendPrint_->SaveDocumentAs(); });
  AddCommand(file, tr("&Close"), K(), &TMainWindow::CloseDocument);
  AddCommand(file, tr("&Print"), K(), [this] { saveSendPrint_->Print(); });
  AddCommand(file, tr("P&rinter Setup..."), K(), [this] { saveSendPrint_->PrinterSetup(); });
  AddCommand(file, tr("Properties..."), K(), [this] { saveSendPrint_->Properties(); });
  file->addSeparator();
  connect(file->addAction(tr("E&xit")), &QAction::triggered, this, &QWidget::close);

  QMenu* view = bar->addMenu(tr("&View"));
  // Made only on the first call; later calls reuse it and only update its text and tick.
  if (!fullScreenAction_) {
    // One of the view's keys: a key the user gave another command wins.
    fullScreenAction_ = new QAction(this);
    fullScreenAction_->setCheckable(true);
    // Its data holds the default key as portable text, as the page view's keys hold theirs.
    fullScreenAction_->setData(QStringList{K(Qt::Key_F11).toString(K::PortableText)});
    fullScreenAction_->setShortcut(K(Qt::Key_F11));
    connect(fullScreenAction_, &QAction::triggered, this, [this] { slideShow_->FullScreen(); });
    // Added to the window as well as the menu, so the key works without the menu bar.
    addAction(fullScreenAction_);
    ViewKeys << fullScreenAction_;
  }
  fullScreenAction_->setText(tr("&Full Screen"));
  fullScreenAction_->setChecked(isFullScreen());
  view->addAction(fullScreenAction_);
  FullScreenItem = fullScreenAction_;
  ReloadItem = AddCommand(view, tr("&Reload"), K(Qt::Key_F5), &TMainWindow::ReloadDocument);
  AddCommand(view, tr("Zoom &In"), K(Qt::Key_Insert), [this] { zoomLayout_->ZoomIn(); });
  AddCommand(view, tr("Zoom &Out"), K(Qt::Key_Delete), [this] { zoomLayout_->ZoomOut(); });
  AddCommand(view, tr("Zoom &To..."), K(Qt::CTRL | Qt::Key_T), [this] { zoomLayout_->ZoomTo(); });
  AddCommand(view, tr("&Actual Size"), K(), [this] { zoomLayout_->ActualSize(); });
  AddCommand(view, tr("Fit &Page"), K(), [this] { zoomLayout_->FitPage(); });
  AddCommand(view, tr("Fit &Width"), K(), [this] { zoomLayout_->FitWidth(); });
  // 270 degrees turns clockwise and 90 counter-clockwise, as in Rotate90.
  connect(view->addAction(tr("Rotate &Clockwise")), &QAction::triggered, this,
          [this] { zoomLayout_->RotateDisplayedPage(270); });
  connect(view->addAction(tr("Rotate Counterclosewise")), &QAction::triggered, this,
          [this] { zoomLayout_->RotateDisplayedPage(90); });
  view->addSeparator();
  // Its shortcut is the user's (FindKey).
  FindItem = AddCommand(view, tr("Fin&d..."), K(), [this] { navigation_->Find(); });
  OutlineItem = AddCommand(view, tr("Outli&ne"), K(), [this] { navigation_->ToggleOutlinePanel(); });
  OutlineItem->setCheckable(true);
  navigation_->SetOutlineItem(OutlineItem);
  ThumbnailsItem = AddCommand(view, tr("T&humbnails"), K(), &TMainWindow::ToggleThumbnailsPanel);
  ThumbnailsItem->setCheckable(true);
  QMenu* layouts = view->addMenu(tr("Page &Layout"));
  auto* layoutGroup = new QActionGroup(layouts);
  const QString layoutNames[4] = {tr("&Single Page"), tr("&Continuous"),
                                  tr("&Two Pages"), tr("Two Pages C&ontinuous")};
  for (int i = 0; i < 4; ++i) {
    PageLayoutItems[i] = layouts->addAction(layoutNames[i]);
    PageLayoutItems[i]->setCheckable(true);
    layoutGroup->addAction(PageLayoutItems[i]);
    // Index 0 to 3 of the names above goes to SetPageLayout with the current first-page-alone
    // setting.
    connect(PageLayoutItems[i].data(), &QAction::triggered, this,
            [this, i] { zoomLayout_->SetPageLayout(i, Settings.FirstPageAlone); });
  }
  layouts->addSeparator();
  FirstPageAloneItem = layouts->addAction(tr("&First Page Alone"));
  FirstPageAloneItem->setCheckable(true);
  connect(FirstPageAloneItem.data(), &QAction::triggered, this,
          [this](bool checked) { zoomLayout_->SetPageLayout(Settings.PageLayout, checked); });

  QMenu* page = bar->addMenu(tr("&Page"));
  AddCommand(page, tr("&First Page"), K(), &TMainWindow::FirstPage);
  AddCommand(page, tr("&Last Page"), K(), &TMainWindow::LastPage);
  PreviousPageItem = AddCommand(page, tr("&Previous Page"), K(), &TMainWindow::PreviousPage);
  NextPageItem = AddCommand(page, tr("&Next Page"), K(), &TMainWindow::NextPage);
  AddCommand(page, tr("&Go to page..."), K(Qt::CTRL | Qt::Key_G), &TMainWindow::GoToPage);
  page->addSeparator();
  backItem_ = AddCommand(page, tr("&Back"), K(Qt::ALT | Qt::Key_Left), &TMainWindow::GoBack);
  forwardItem_ = AddCommand(page, tr("F&orward"), K(Qt::ALT | Qt::Key_Right), &TMainWindow::GoForward);
  SyncHistoryItems();

  QMenu* copy = bar->addMenu(tr("&Copy"));
  // The crop tool, as its toolbar button, for the keyboard.
  CropToolItem = copy->addAction(tr("Crop &Tool"));
  CropToolItem->setCheckable(true);
  connect(CropToolItem, &QAction::triggered, this, [this](bool on) {
    // The button's toggled handler ticks this item back; a tick that is already set changes
    // nothing, so the two do not loop.
    CropButton->setChecked(on);
    crop_->OnCropButton();
  });
  TrimToInkItem = copy->addAction(tr("Trim to ink"), this, [this] { crop_->TrimCropAreaToInk(); });
  copy->addSeparator();
  CopyAsTextItem =
      AddCommand(copy, tr("&Copy as text"), K(Qt::CTRL | Qt::Key_C), [this] { cropCopy_->CopyAsText(); });
  CopyAsImageItem = copy->addAction(tr("Copy as &image"));
  connect(CopyAsImageItem, &QAction::triggered, this, [this] { cropCopy_->CopyAsImage(); });
  CopyAsImageItem->setShortcut(K(Qt::CTRL | Qt::Key_X));
  CopyAsImageAndAdjustItem = AddCommand(copy, tr("Copy as image and &adjust"), K(Qt::CTRL | Qt::Key_I),
                                     [this] { cropCopy_->CopyAsImageAndAdjust(); });

  QMenu* send = bar->addMenu(tr("&Send"));
  // Each item's key is Ctrl+Alt and the letter of the product it stood for.
  const Qt::Key sendKeys[SendTo::kTargetCount] = {Qt::Key_W, Qt::Key_E, Qt::Key_P, Qt::Key_V,
                                                  Qt::Key_B, Qt::Key_A, Qt::Key_I, Qt::Key_C};
  // One member pointer per target, so the loop below fills every item field.
  static_assert(std::size(kSendTargetItems) == SendTo::kTargetCount);
  for (int target = 0; target < SendTo::kTargetCount; ++target) {
    QAction* item = send->addAction(QCoreApplication::translate("SendTo", SendTo::kTargets[target].caption));
    item->setShortcut(K(Qt::CTRL | Qt::ALT | sendKeys[target]));
    connect(item, &QAction::triggered, this, [this, target] { saveSendPrint_->SendToProgram(target); });
    // Stores the item in the window's field that the table names for this target.
    this->*kSendTargetItems[target] = item;
  }
  // Named for the programs found on this machine each time it opens.
  connect(send, &QMenu::aboutToShow, this, [this] { saveSendPrint_->NameSendTargets(); });
  SendAsEmailItem = AddCommand(send, tr("Send as &Email attachment"), K(Qt::CTRL | Qt::Key_E),
                               [this] { saveSendPrint_->SendAsEmailAttachment(); });

  QMenu* options = bar->addMenu(tr("&Options"));
  AddCommand(options, tr("&General Settings..."), K(), [this] { settingsAndShortcuts_->GeneralSettings(); });
  AddCommand(options, tr("&Hotkey Settings..."), K(), [this] { settingsAndShortcuts_->HotkeySettings(); });
  AddCommand(options, tr("Email Settings..."), K(), [this] { saveSendPrint_->EmailSettings(); });
  SilentModeItem = options->addAction(tr("Silent Mode"));
  SilentModeItem->setCheckable(true);
  connect(SilentModeItem, &QAction::toggled, this, [this](bool on) { Settings.SilentMode = on; });

  QMenu* tools = bar->addMenu(tr("&Tools"));
  SlideShowItem = AddCommand(tools, tr("&Slide Show"), K(), [this] { slideShow_->SlideShow(); });
  AddCommand(tools, tr("&Associate PDF extension"), K(), [this] { settingsAndShortcuts_->AssociatePdfExtension(); });

  QMenu* window = bar->addMenu(tr("&Window"));
  menuBarItem_ = AddCommand(window, tr("&Menu Bar"), K(), &TMainWindow::ToggleMenuBar);
  ToolBarItem = AddCommand(window, tr("&Tool Bar"), K(), &TMainWindow::ToggleToolBar);
  StatusBarItem = AddCommand(window, tr("&Status Bar"), K(), &TMainWindow::ToggleStatusBar);
  for (QAction* item : {menuBarItem_.data(), ToolBarItem.data(), StatusBarItem.data()}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  MaximizeMainItem = AddCommand(window, tr("Maximize Main Window"), K(),
                                &TMainWindow::ToggleMaximizeMainWindow);
  MaximizeMainItem->setCheckable(true);
  MaximizePreviewItem = window->addAction(tr("Maximize Preview Window"));
  MaximizePreviewItem->setCheckable(true);

  QMenu* help = bar->addMenu(tr("&Help"));
  // The companion programs are not part of this program: without one beside
  // it their items only open the maker's web pages, so they are here and not
  // under Tools. A null caption is a separator.
  const std::pair<const char*, TLauncher> helpItems[] = {
      {QT_TR_NOOP("&User Manual"), TLauncher::UserManual},
      {QT_TR_NOOP("Other &Products"), TLauncher::OtherProducts},
      {QT_TR_NOOP("&Company Web Site"), TLauncher::CompanySite},
      {QT_TR_NOOP("Contact &Support"), TLauncher::Support},
      {nullptr, TLauncher::Support},
      {QT_TR_NOOP("&Extract Document..."), TLauncher::ExtractDocument},
      {QT_TR_NOOP("Batch Extraction &Wizard..."), TLauncher::BatchWizard},
      {QT_TR_NOOP("Split && &Merge PDF..."), TLauncher::SplitMerge},
      {nullptr, TLauncher::Support}};
  for (const auto& [caption, target] : helpItems) {
    // A null caption adds a separator; its target is not used.
    if (!caption) {
      help->addSeparator();
      continue;
    }
    // QT_TR_NOOP only marks the caption; tr translates it here.
    connect(help->addAction(tr(caption)), &QAction::triggered, this,
            [this, t = target] { settingsAndShortcuts_->Launch(t); });
  }
  AddCommand(help, tr("&About..."), K(), [this] { settingsAndShortcuts_->About(); });
}

void TMainWindow::BuildMenus() {
  using K = QKeySequence;
  BuildMenuBar();
  // The page's popup menu. Its shortcuts are shown only: the Copy menu's items
  // carry the same keys.
  PageMenu = new QMenu(this);
  PageMenuCopyAsText = PageMenu->addAction(tr("&Copy as text"), this, [this] { cropCopy_->CopyAsText(); });
  PageMenuCopyAsImage = PageMenu->addAction(tr("Copy as &image"), this, [this] { cropCopy_->CopyAsImage(); });
  PageMenuCopyAsImageAndAdjust =
      PageMenu->addAction(tr("Copy as image and adjust size"), this, [this] { cropCopy_->CopyAsImageAndAdjust(); });
  // The Copy menu's items hold these keys in window scope; widget scope keeps the two from
  // clashing as ambiguous shortcuts.
  PageMenuCopyAsText->setShortcut(K(Qt::CTRL | Qt::Key_C));
  PageMenuCopyAsImage->setShortcut(K(Qt::CTRL | Qt::Key_X));
  PageMenuCopyAsImageAndAdjust->setShortcut(K(Qt::CTRL | Qt::Key_I));
  for (QAction* a : {PageMenuCopyAsText, PageMenuCopyAsImage, PageMenuCopyAsImageAndAdjust}) a->setShortcutContext(Qt::WidgetShortcut);
  // The form of the crop area's text, one of three, ticked as the settings
  // hold it whenever the menu opens.
  PageMenu->addSeparator();
  auto* textForms = new QActionGroup(PageMenu);
  for (int form = 0; form < 3; ++form) {
    // One item per form; choosing one stores its index in the settings.
    PageMenuTextForms[form] = PageMenu->addAction(tr(kCropTextFormCaptions[form]), this,
                                                  [this, form] { Settings.CropTextForm = form; });
    PageMenuTextForms[form]->setCheckable(true);
    textForms->addAction(PageMenuTextForms[form]);
  }
  connect(PageMenu, &QMenu::aboutToShow, this, [this] {
    // Ticks follow the settings each time the menu opens, even when they changed elsewhere.
    for (int form = 0; form < 3; ++form) PageMenuTextForms[form]->setChecked(Settings.CropTextForm == form);
  });
  PageMenu->addSeparator();
  PageMenuTrimToInk = PageMenu->addAction(tr("Trim to ink"), this, [this] { crop_->TrimCropAreaToInk(); });
  PageMenuTrimToInk->setShortcutContext(Qt::WidgetShortcut);
  PageMenuSaveCropAreaOfPages =
      PageMenu->addAction(tr("Save crop area of pages..."), this, [this] { saveSendPrint_->SaveCropAreaOfPages(); });


  // The page view's keys. They belong to the window, not to a menu, so they
  // outlive a destroyed menu bar.
  const auto viewKey = [this](std::initializer_list<QKeySequence> keys, std::function<void()> handler) {
    auto* action = new QAction(this);
    QStringList texts;
    // The keys are stored as portable text in the action's data.
    for (const QKeySequence& key : keys) texts << key.toString(QKeySequence::PortableText);
    action->setData(texts);
    connect(action, &QAction::triggered, this, std::move(handler));
    addAction(action);
    // Added to the window, and listed in ViewKeys with their keys in the data.
    ViewKeys << action;
  };
  const int line = ViewGeometry::kScrollLinePixels;
  viewKey({K(Qt::Key_PageDown)}, [this] { PageDownKey(); });
  viewKey({K(Qt::Key_PageUp)}, [this] { PageUpKey(); });
  viewKey({K(Qt::Key_Home), K(Qt::CTRL | Qt::Key_Home)}, [this] {
    // Only a real move to page 1 is noted as a jump.
    if (document_->CurrentPage() != 1) NoteJump();
    FirstPage();
  });
  viewKey({K(Qt::Key_End), K(Qt::CTRL | Qt::Key_End)}, [this] {
    if (document_->CurrentPage() != document_->PageCount()) NoteJump();
    LastPage();
  });
  // On a crop area the arrows move it a screen pixel (Shift: ten) and with
  // Ctrl size it by its right or bottom edge; without one they scroll.
  struct TArrowKey {
    Qt::Key key;
    Qt::Orientation along;
    int scroll;
    QPoint step;
  };
  // Down and Right scroll by minus a line, Up and Left by plus one.
  for (const TArrowKey& arrow : {TArrowKey{Qt::Key_Down, Qt::Vertical, -line, {0, 1}},
                                 TArrowKey{Qt::Key_Up, Qt::Vertical, line, {0, -1}},
                                 TArrowKey{Qt::Key_Right, Qt::Horizontal, -line, {1, 0}},
                                 TArrowKey{Qt::Key_Left, Qt::Horizontal, line, {-1, 0}}}) {
    viewKey({K(arrow.key)}, [this, arrow] {
      // A false result from NudgeCropArea means no crop area was moved, so the key scrolls or
      // turns the page.
      if (!crop_->NudgeCropArea(arrow.step, false)) ScrollOrTurn(arrow.along, arrow.scroll);
    });
    viewKey({K(Qt::SHIFT | arrow.key)}, [this, arrow] { crop_->NudgeCropArea(arrow.step * 10, false); });
    viewKey({K(Qt::CTRL | arrow.key)}, [this, arrow] { crop_->NudgeCropArea(arrow.step, true); });
    viewKey({K(Qt::CTRL | Qt::SHIFT | arrow.key)}, [this, arrow] { crop_->NudgeCropArea(arrow.step * 10, true); });
  }
  // From the keyboard the page zooms about the middle of what is shown.
  viewKey({K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)},
          [this] { zoomLayout_->ZoomStepAbout(1, QRect(QPoint(), zoomLayout_->PageRoom()).center()); });
  viewKey({K(Qt::CTRL | Qt::Key_Minus)},
          [this] { zoomLayout_->ZoomStepAbout(-1, QRect(QPoint(), zoomLayout_->PageRoom()).center()); });
  // Ctrl+0 fits the page again.
  viewKey({K(Qt::CTRL | Qt::Key_0)}, [this] { zoomLayout_->ZoomToFit(); });
  // Esc stops a recognition under way; it holds the key only then.
  addAction(recognition_->CancelKey());
  viewKey({K(Qt::Key_F3)}, [this] { navigation_->FindNext(); });
  viewKey({K(Qt::SHIFT | Qt::Key_F3)}, [this] { navigation_->FindPrevious(); });
  viewKey({K(Qt::CTRL | Qt::Key_L)}, [this] {
    // Does nothing while the toolbar is hidden or the box is missing.
    if (!PageNumberBox || !MainToolBar->isVisible()) return;
    PageNumberBox->setFocus(Qt::ShortcutFocusReason);
    PageNumberBox->selectAll();
  });
}

void TMainWindow::BuildPageArea() {
  // The background's layout is the QVBoxLayout the constructor made.
  auto* layout = static_cast<QBoxLayout*>(Background->layout());
  PageArea = new TPageArea(Background);
  // At index 0, the page area is the first widget in the background's column.
  layout->insertWidget(0, PageArea);
  PageView->setParent(PageArea);
  PageView->move(0, 0);
  PageView->show();
  BoxScrollBar = new QScrollBar(Qt::Vertical, PageArea);
  BoxScrollBar->setTracking(true);
  BoxScrollBar->setSingleStep(12);
  // The scroll bar never takes focus, so the page keeps the keys.
  BoxScrollBar->setFocusPolicy(Qt::NoFocus);
  BoxScrollBar->hide();
  connect(BoxScrollBar.data(), &QScrollBar::valueChanged, this,
          [this](int value) { PageView->move(PageView->x(), -value); });
  acrossScrollBar_ = new QScrollBar(Qt::Horizontal, PageArea);
  acrossScrollBar_->setTracking(true);
  acrossScrollBar_->setFocusPolicy(Qt::NoFocus);
  acrossScrollBar_->hide();
  connect(acrossScrollBar_.data(), &QScrollBar::valueChanged, this,
          [this](int value) { zoomLayout_->PlacePage(-value, zoomLayout_->ShownPageRect().y()); });
  connect(PageArea.data(), &TPageArea::Wheel, this,
          [this](int delta, bool zoom, QPoint at) { WheelOverPage(delta, zoom, at); });
  LayoutView = new TPageLayoutView(PageArea, PageQueue);
  LayoutView->hide();
  connect(LayoutView.data(), &TPageLayoutView::PageMostInViewChanged, this, &TMainWindow::OnPageMostInView);
  // A press on another page makes it the current one first: a crop drag
  // selects on the page where it starts.
  connect(LayoutView.data(), &TPageLayoutView::PagePressed, this, [this](int page) {
    // With the crop tool on, the old page's selection and outline are removed before the page
    // changes.
    if (crop_->IsOn()) {
      crop_->InvalidateSelectionOutline();
      crop_->ClearSelection();
      crop_->RestoreCleanPage();
      PageView->SetOutline(false, {}, {}, crop_->AntsPhase());
    }
    OnPageMostInView(page);
  });
  connect(LayoutView.data(), &TPageLayoutView::ZoomWheel, this,
          [this](int delta, QPoint about) { zoomLayout_->ZoomStepAbout(delta > 0 ? 1 : -1, about); });
  // A resize of the page area refits the page; one to the size the page was
  // last fitted to (the window being shown, say) would only draw it again.
  connect(PageArea.data(), &TPageArea::Resized, this, [this] {
    // The layout view always covers the whole page area.
    if (LayoutView) LayoutView->setGeometry(PageArea->rect());
    // Refits only when the size differs from the one the page was last fitted to.
    if (PageArea->size() != zoomLayout_->FittedBoxSize()) zoomLayout_->FitPageToWindow();
    // The find bar opened or closed: the match shown stays in view.
    navigation_->PageAreaResized();
  });
  // Makes the shown page readable to accessibility tools.
  PageAreaAccessibility::Attach(*PageArea, static_cast<const TShownDocumentSource&>(*this), *PageView);
}

void TMainWindow::ApplySettingsToMenus() {
  ShowRecentFiles();
  if (ToolBarItem) ToolBarItem->setChecked(Settings.ToolBarTicked);
  if (StatusBarItem) StatusBarItem->setChecked(Settings.StatusBarTicked);
  SilentModeItem->setChecked(Settings.SilentMode);
  MaximizeMainItem->setChecked(Settings.MaximizeMainWindow);
  MaximizePreviewItem->setChecked(Settings.MaximizePreviewWindow);
  ShowQuickSaveState();
  // Stored keys are applied only when they differ from the defaults.
  if (!Settings.Keys.isEmpty() && Settings.Keys != kDefaultKeysText) settingsAndShortcuts_->ApplyShortcutKeys();
  CropToolItem->setShortcut(ShortcutToKeySequence(Settings.CropToolKey));
  ApplyTrimToInkKey();
  // With no stored keys, the find key comes from the default shortcuts.
  settingsAndShortcuts_->ApplyFindKey(Settings.Keys.isEmpty() ? kDefaultShortcuts : ParseKeys(Settings.Keys));
  if (OutlineItem) OutlineItem->setChecked(Settings.OutlinePanelShown);
  if (ThumbnailsItem) ThumbnailsItem->setChecked(Settings.ThumbnailsShown);
  for (int i = 0; i < 4; ++i) {
    if (PageLayoutItems[i]) PageLayoutItems[i]->setChecked(Settings.PageLayout == i);
  }
  if (FirstPageAloneItem) FirstPageAloneItem->setChecked(Settings.FirstPageAlone);
  // Space and Backspace are set again here, each time settings are applied to the menus.
  NextPageItem->setShortcut(QKeySequence(Qt::Key_Space));
  PreviousPageItem->setShortcut(QKeySequence(Qt::Key_Backspace));
  settingsAndShortcuts_->SyncViewKeys();
}

void TMainWindow::BuildToolBar() {
  MainToolBar = addToolBar(tr("Toolbar"));
  MainToolBar->setMovable(false);
  MainToolBar->setIconSize(QSize(24, 24));
  MainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Each button is an icon-only action whose hint is also its tooltip.
  auto button = [this](const QString& hint, int imageIndex, std::function<void()> handler) {
    QAction* a = MainToolBar->addAction(ToolbarIcon(imageIndex), hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, std::move(handler));
    return a;
  };
  OpenButton = button(tr("Open"), 0, [this] { Open(true); });
  button(tr("Print"), 1, [this] { saveSendPrint_->Print(); });
  button(tr("Document Properties"), 2, [this] { saveSendPrint_->Properties(); });
  MainToolBar->addSeparator();
  button(tr("First Page"), 3, [this] { FirstPage(); });
  button(tr("Previous Page"), 4, [this] { PreviousPage(); });
  button(tr("Next Page"), 5, [this] { NextPage(); });
  button(tr("Last Page"), 6, [this] { LastPage(); });
  // The page number: typed, then Enter. It takes the keyboard only when
  // clicked (or by Ctrl+L), so that the page's keys keep working.
  PageNumberBox = new QLineEdit(MainToolBar);
  PageNumberBox->setToolTip(tr("Page number"));
  PageNumberBox->setAccessibleName(tr("Page number"));
  PageNumberBox->setAccessibleDescription(tr("Type a page number and press Enter to go to that page"));
  PageNumberBox->setFocusPolicy(Qt::ClickFocus);
  PageNumberBox->setAlignment(Qt::AlignRight);
  // Nine characters at most; the box is as wide as five digits plus 12 pixels.
  PageNumberBox->setMaxLength(9);
  PageNumberBox->setFixedWidth(PageNumberBox->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  connect(PageNumberBox, &QLineEdit::returnPressed, this, [this] {
    OnPageNumberEntered();
    // Focus leaves only when the box shows the current page afterwards; otherwise it stays for
    // another try.
    if (PageNumberBox->text() == QString::number(document_->CurrentPage())) PageNumberBox->clearFocus();
  });
  // Esc leaves the box as it was, the keyboard back with the page.
  auto* leaveBox = new QAction(PageNumberBox);
  leaveBox->setShortcut(QKeySequence(Qt::Key_Escape));
  // Widget scope, so Esc belongs to the box only while it has focus.
  leaveBox->setShortcutContext(Qt::WidgetShortcut);
  connect(leaveBox, &QAction::triggered, this, [this] {
    // Shows the current page again, or nothing when there is none.
    PageNumberBox->setText(document_->CurrentPage() > 0 ? QString::number(document_->CurrentPage()) : QString());
    PageNumberBox->clearFocus();
  });
  PageNumberBox->addAction(leaveBox);
  MainToolBar->addWidget(PageNumberBox);
  MainToolBar->addSeparator();
  CropButton = button(QStringLiteral("Velomira"), 7, [this] { crop_->OnCropButton(); });
  CropButton->setCheckable(true);
  // Keeps the Copy menu's crop item ticked like the button.
  connect(CropButton, &QAction::toggled, this, [this](bool on) {
    if (CropToolItem) CropToolItem->setChecked(on);
  });
  button(tr("Copy as text"), 8, [this] { cropCopy_->CopyAsText(); });
  button(tr("Copy as image"), 9, [this] { cropCopy_->CopyAsImage(); });
  button(tr("Copy as image and adjust size"), 10, [this] { cropCopy_->CopyAsImageAndAdjust(); });
  saveButton_ = button(tr("Save"), 11, [this] { saveSendPrint_->SaveAs(); });
  MainToolBar->addSeparator();
  button(tr("Zoom In"), 12, [this] { zoomLayout_->ZoomIn(); });
  button(tr("Zoom Out"), 13, [this] { zoomLayout_->ZoomOut(); });
  MainToolBar->addSeparator();
  button(tr("Rotate Counterclockwise"), 14, [this] { zoomLayout_->RotateDisplayedPage(90); });
  button(tr("Rotate Clockwise"), 15, [this] { zoomLayout_->RotateDisplayedPage(270); });
  MainToolBar->addSeparator();
  button(tr("Actual Size"), 16, [this] { zoomLayout_->ActualSize(); });
  button(tr("Fit Page"), 17, [this] { zoomLayout_->FitPage(); });
  button(tr("Fit Width"), 18, [this] { zoomLayout_->FitWidth(); });
  MainToolBar->addSeparator();
  // One button per send target, with the target's hint and image.
  for (int target = 0; target < SendTo::kTargetCount; ++target) {
    sendButtons_[target] = button(QCoreApplication::translate("SendTo", SendTo::kTargets[target].hint),
                                  SendTo::kTargets[target].toolImage, [this, target] { saveSendPrint_->SendToProgram(target); });
  }
  emailButton_ = button(tr("Send to Email"), 33, [this] { saveSendPrint_->SendAsEmailAttachment(); });
  MainToolBar->addSeparator();
  button(tr("General Settings"), 21, [this] { settingsAndShortcuts_->GeneralSettings(); });
  button(tr("Exit"), 24, [this] { close(); });
  // The toolkit's button for the buttons that do not fit has no name of its own.
  if (auto* more = MainToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setAccessibleName(tr("More buttons"));
    more->setAccessibleDescription(tr("Shows the toolbar's buttons that do not fit in the window"));
  }
}

void TMainWindow::WaitForFonts() {
  if (startup_) startup_->WaitForFonts();
}

QIcon TMainWindow::ToolbarIcon(int index) {
  // After construction toolbarPictures_ is gone, so icons come straight from ToolbarImage.
  if (!toolbarPictures_) return ToolbarImage(index);
  // The picture is drawn only when the icon is first used.
  return DeferredIcon([pictures = toolbarPictures_, index] { return pictures->Icon(index); },
                      !ToolbarImageExists(index));
}

void TMainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  QPalette palette = bar->palette();
  // The same red-green-blue values as the gradient's bottom colour.
  palette.setColor(QPalette::Window, QColor(0x88, 0xAE, 0xE4));
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
  bar->setSizeGripEnabled(true);
  // Three panels: the first is 250 pixels wide and shows status, the second the file.
  const int widths[3] = {250, kPanel1Width, kPanel2Width};
  const QString texts[3] = {kReady, tr("File: N/A"), QString()};
  auto* panels = new TStatusPanels(bar, widths, texts);
  for (int i = 0; i < 3; ++i) StatusPanel[i] = panels->Panel[i];
  // Stretch 1: the panels take the status bar's free width.
  bar->addWidget(panels, 1);
}

// ---- Reporting ----

void TMainWindow::Notify(const QString& text) {
  if (text.isEmpty()) return;
  // In silent mode the message goes to the first status panel instead of a dialog.
  if (Settings.SilentMode) {
    StatusPanel[0]->setText(text);
  } else {
    dialogs_->ShowMessage(this, ProductName, text);
  }
}

void TMainWindow::ShowStatus(const QString& text, bool quiet) {
  if (quiet) return;
  StatusPanel[0]->setText(text);
  // Repainted at once, so the text shows before a long piece of work returns to the event loop.
  StatusPanel[0]->repaint();
}

// ---- Window menu toggles ----

void TMainWindow::ToggleMenuBar() {
  // The menu bar goes for good, and the shortcuts of its items with it.
  if (menuDestroyed_) return;
  // Set first, so a second call returns at once.
  menuDestroyed_ = true;
  QWidget* bar = menuWidget();
  setMenuWidget(nullptr);
  // Deleted later, since the call may come from one of the bar's own items.
  if (bar) bar->deleteLater();
  // The page area has grown, so the page is fitted again.
  zoomLayout_->FitPageToWindow();
}

void TMainWindow::ToggleToolBar() {
  // The setting, the item's tick and the toolbar flip together.
  const bool show = !Settings.ToolBarTicked;
  Settings.ToolBarTicked = show;
  if (ToolBarItem) ToolBarItem->setChecked(show);
  MainToolBar->setVisible(show);
  zoomLayout_->FitPageToWindow();
}

void TMainWindow::ToggleStatusBar() {
  // The same flip for the status bar.
  const bool show = !Settings.StatusBarTicked;
  Settings.StatusBarTicked = show;
  if (StatusBarItem) StatusBarItem->setChecked(show);
  statusBar()->setVisible(show);
  zoomLayout_->FitPageToWindow();
}

void TMainWindow::ToggleMaximizeMainWindow() {
  // Follows the item's tick: ticked maximizes, unticked restores the normal size.
  if (MaximizeMainItem && MaximizeMainItem->isChecked()) {
    showMaximized();
  } else {
    showNormal();
  }
}

QScrollBar* TMainWindow::PagesScrollBar() const { return PageScrollBar; }
QScrollBar* TMainWindow::PageAreaScrollBar() const { return BoxScrollBar; }
TPageLayoutView* TMainWindow::LayoutViewWidget() const { return LayoutView; }
