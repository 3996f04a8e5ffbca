// SPDX-License-Identifier: Apache-2.0
// The main window: the page view, its commands, the status bar and the
// settings it loads at start and saves when it closes. This class holds the
// state the commands share; the commands themselves are in MainWindow*.cpp,
// one file per job (pages, crop, slide show, settings), and in the
// controllers it owns (zoom and layout, navigation, crop tool, copying and
// text recognition, slide show and full screen, saving, sending and
// printing, settings and shortcuts).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "app/CropCopy.h"
#include "app/CropTool.h"
#include "app/DesktopIntegration.h"
#include "app/DesktopProgramRuns.h"
#include "app/DocumentNavigation.h"
#include "app/DocumentPlaces.h"
#include "app/GradientBackground.h"
#include "app/NavigationHistory.h"
#include "app/OpenDocument.h"
#include "app/PageView.h"
#include "app/SaveSendPrint.h"
#include "app/SettingsAndShortcuts.h"
#include "app/SettingsDialogHost.h"
#include "app/SlideShowAndFullScreen.h"
#include "app/SoundPlayer.h"
#include "app/StartupWork.h"
#include "app/TextRecognition.h"
#include "app/VectorCropExport.h"
#include "app/ViewGeometry.h"
#include "app/ViewZoom.h"
#include "app/WindowWidgets.h"
#include "app/ViewerDialogs.h"
#include "app/ViewerSettings.h"
#include "app/ZoomAndLayout.h"

class QAction;
class QLineEdit;
class QProcess;
class QMenu;
class QScrollBar;
class QSettings;
class QToolBar;
class TKestrel;
class TPageDrawQueue;
class TPageLayoutView;
class TThumbnailPanel;
class CropPagesJob;
class TToolbarPictures;

class TMainWindow : public QMainWindow,
                    public TSettingsDialogHost,
                    private TNavigationHost,
                    private TZoomLayoutHost,
                    private TCropHost,
                    private TSlideShowHost,
                    private TSaveSendPrintHost,
                    private TCropCopyHost,
                    private TRecognitionHost,
                    private TSettingsAndShortcutsHost,
                    private TWindowWidgets {
  Q_OBJECT
 public:
  // dialogs answers the window's questions (the real dialogs when null); store
  // holds the settings (the user's settings file when null). arguments are the
  // command-line arguments after the program name: the first names a file to open.
  // startup, when given, is the start-up work of main.cpp: the window waits for
  // its fonts before the first text, and takes over the file it opened and the
  // first page it drew for a page area of StartPageWidth() pixels.
  explicit TMainWindow(const QStringList& arguments = {}, std::unique_ptr<TViewerDialogs> dialogs = nullptr,
                  std::unique_ptr<QSettings> store = nullptr, std::unique_ptr<TStartupWork> startup = nullptr);
  ~TMainWindow() override;

  // The window's size when it starts, the page area's margin and the room the
  // page leaves for its scroll bar: together, the width a page is fitted to
  // when a file is opened at start.
  static constexpr int kStartWidth = 801, kStartHeight = 482, kPageAreaMargin = 4,
                       kScrollBarRoom = TZoomAndLayout::kScrollBarRoom;
  static constexpr int StartPageWidth() { return kStartWidth - 2 * kPageAreaMargin - kScrollBarRoom; }

  // The open document: its file, pages and current page, the password
  // question, places, recent files, history and the file watcher.
  TOpenDocument& Document() const { return *document_; }
  // How the page is shown.
  TFitMode CurrentFitMode() const { return zoomLayout_->Zoom().FitMode(); }
  int CurrentZoomPercent() const { return zoomLayout_->Zoom().Percent(); }
  TZoomState CurrentZoomState() const { return zoomLayout_->Zoom().State(); }
  // The resolution the page is shown at, the displayed bitmap and the page
  // as drawn before any selection outline went on it: the page's own pixels,
  // drawn now when a stand-in is shown while the page is being drawn.
  int DisplayResolution() const { return zoomLayout_->Dpi(); }
  const QImage& DisplayedPicture() override {
    DrawCurrentPageNow();
    return Picture;
  }
  const QImage& CleanPagePicture() {
    DrawCurrentPageNow();
    return CleanPage;
  }
  // The current page is shown drawn at the view's size, not a stand-in.
  bool CurrentPageDrawn() const { return pictureExact_; }
  // Quarter turns counter-clockwise of the displayed page against the page as drawn.
  int ShownQuarterTurns() const { return zoomLayout_->QuarterTurns(); }
  // Full screen and the slide show: their state and commands (F11, Tools >
  // Slide Show and the show's keys).
  TSlideShowAndFullScreen& SlideShowAndFullScreen() const { return *slideShow_; }
  // The crop tool: on or off, the selection, the marching ants, the crop
  // area on its page and the adjust window's choices.
  TCropTool& Crop() const { return *crop_; }
  // The program's name, as message boxes title it.
  const QString& ProgramName() const override { return ProductName; }
  // The scroll bar through the pages beside the page (null when not shown).
  QScrollBar* PagesScrollBar() const override;
  // The engine of the open document (one is there from the start).
  TKestrel& Engine() const { return *PdfApi; }

  // The settings: read by all, changed by the settings dialogs (which save
  // them with the window's store).
  const TViewerSettings& ViewerSettings() const override { return Settings; }
  TViewerSettings& ViewerSettingsToChange() override { return Settings; }
  // How large a page bitmap or the image control may grow.
  const ViewGeometry::TBitmapLimits& PageBitmapLimits() const override { return BitmapLimits; }
  void SetPageBitmapLimits(const ViewGeometry::TBitmapLimits& limits) { BitmapLimits = limits; }
  // Plays the sounds of the settings dialog and of saving; another player
  // (a quiet one) may take its place.
  TSoundPlayer& SoundPlayer() const override { return *Sound; }
  void SetSoundPlayer(std::unique_ptr<TSoundPlayer> player) { Sound = std::move(player); }
  // The clock of the names with a time stamp.
  QDateTime Now() const override { return Clock(); }
  void SetClock(std::function<QDateTime()> clock) { Clock = std::move(clock); }

  // The resolution of the displayed bitmap taken as given, without drawing
  // again: the way a test measures crops at a chosen resolution.
  void SetDisplayResolution(int dpi) { zoomLayout_->SetDpi(dpi); }

  // Notes where the open document is, for when it is opened again.
  void RememberDocumentPlace();
  // The page, fit mode and zoom shown, as a document's place keeps them.
  TDocumentPlaces::TPlace PlaceOfView() const;
  // The start size of a window without a kept place: about two thirds of
  // the room the screen gives windows (never less than kStartWidth x
  // kStartHeight, never more than the room).
  static QSize FirstWindowSize(QSize available);

  // What panel 0 says when nothing is going on, and when a page could not be drawn.
  static QString kReady, kRenderFailed;  // in the user's language once a window is made

  // Reporting: a message box (the status bar in Silent Mode), and panel 0.
  void Notify(const QString& text) override;
  void ShowStatus(const QString& text, bool quiet = false) override;

  // Commands. Open with fromDialog false opens the document's FileToOpen()
  // without asking.
  void Open(bool fromDialog);
  void CloseDocument();
  // Reads the open document again from its file (View > Reload, F5, and by
  // itself when the file changed on disk and settled) and shows it at the
  // same page, place, zoom and turn; the password it was opened with is tried
  // first, the user asked only when that fails. A file that cannot be read
  // whole (being written, damaged, or the password not given) leaves the
  // pages shown as they were and says so in the status bar.
  void ReloadDocument();
  void RenderCurrentPage();
  void FirstPage() override;
  void PreviousPage() override;
  void NextPage() override;
  void LastPage() override;
  void GoToPage();
  void PageScrollBarScroll(int position);
  // A turn of the wheel over the page (120 a notch): scrolls the page and
  // turns to the next or previous one at its end; with Ctrl it zooms a step
  // about the pointer at (in the page area; the area's centre when not over it).
  void WheelOverPage(int delta, bool zoom = false, QPoint at = QPoint(-1, -1));

  // The keys of the page view, besides the menus' own: Page Down / Page Up,
  // Home / End, Ctrl+Home / Ctrl+End, the arrows, Ctrl+plus / Ctrl+minus and
  // Ctrl+0. A key the user gave a menu item in the hotkey settings stays
  // with that item.
  void PageDownKey();
  void PageUpKey();
  // Scrolls the page by pixels along one axis (negative: on down or right),
  // turning to the next or previous page at its end.
  void ScrollOrTurn(Qt::Orientation orientation, int pixels);
  // The page number box of the toolbar: the page typed there is shown.
  void OnPageNumberEntered();
  void ToggleMenuBar();
  void ToggleToolBar();
  void ToggleStatusBar();
  void ToggleMaximizeMainWindow();

  // Saving, sending and printing: their state and commands (Save As, Quick
  // Save, Save Document As, Save crop area of pages, Send, Print, Printer
  // Setup, Properties).
  TSaveSendPrint& SaveSendPrint() const { return *saveSendPrint_; }

  // File > Recent Files: the files last opened, the latest first. A file that
  // is gone when chosen is taken off the list, and the user told so.
  void ShowRecentFiles();
  void OpenRecentFile(const QString& fileName);

  // Settings, shortcuts, tips, about box, association and launchers.
  TSettingsAndShortcuts& SettingsAndShortcuts() const { return *settingsAndShortcuts_; }
  // What the settings dialogs ask: the menu items' keys from a set of values,
  // and "Trim to ink"'s items from the TrimToInkKey setting.
  void ApplyShortcuts(const TShortcutValues& values) override { settingsAndShortcuts_->ApplyShortcuts(values); }
  void ApplyTrimToInkKey() override { settingsAndShortcuts_->ApplyTrimToInkKey(); }
  // The Save button's image and the Save menu item's caption for the Quick Save setting.
  void ShowQuickSaveState() override;

  // The page's layout, fit, zoom and turn in the page area, and the commands
  // that change them (View > Fit Page, Zoom In, Rotate, Page Layout, ...).
  TZoomAndLayout& ZoomAndLayout() const override { return *zoomLayout_; }

  // Finding, links and the outline panel: their state and commands (Ctrl+F,
  // F3, View > Outline, a click on a link) are the navigation's.
  TDocumentNavigation& Navigation() { return *navigation_; }
  // A rectangle in inches on the current page (from the top-left corner of
  // the page as drawn) in pixels of the displayed bitmap, turned as the view is.
  QRect InchesToShownPixels(const QRectF& inches) const;
  // A point of the displayed bitmap in inches on the current page.
  QPointF ShownPixelToInches(QPoint pixel) const;
  // Moves the page so that a rectangle of the displayed bitmap is in view.
  void ScrollIntoView(const QRect& pixels);

  // Back and forward (Alt+Left, Alt+Right, the mouse's back and forward
  // buttons) through the places that links, outline items, find results,
  // the page box, Go to page and Home / End jumped from.
  TNavigationHistory::TPlace PlaceShown() const;
  // Before a jump: the place shown goes on the history.
  void NoteJump();
  void GoBack();
  void GoForward();
  // Shows a place of the history: its page, the page where it stood.
  void ShowPlace(const TNavigationHistory::TPlace& place);
  // The Back and Forward items enabled as the history allows.
  void SyncHistoryItems();

  // The pages as one scrolled strip (every layout but Single Page), drawn
  // by the workers of the draw queue; the page view rides on the current
  // page's place in it, and the current page is the page most in view.
  TPageDrawQueue* PageDrawQueue() const { return PageQueue; }
  TPageLayoutView* LayoutViewWidget() const override;
  // Scrolling the strip made another page the one most in view.
  void OnPageMostInView(int page);

  // The thumbnails panel at the side of the page (View > Thumbnails), a tab
  // beside the outline; shown while the user keeps it shown
  // ("ThumbnailsShown") and a document is open. A click on a page goes there.
  void ToggleThumbnailsPanel();
  void ShowThumbnailsPanel();
  // The open document (or none) into the panel, at the current page.
  void LoadThumbnails();
  // A thumbnail clicked: its page, noted on the history as other jumps are.
  void GoToThumbnailPage(int page);

  // The pointer on the page view: the crop tool's drag while it is on,
  // else panning; the mouse's back and forward buttons walk the history.
  void OnPageMouseDown(Qt::MouseButton button, QPointF position);
  void OnPageMouseMove(Qt::MouseButtons buttons, QPointF position);
  void OnPageMouseUp(Qt::MouseButton button, QPointF position);

  // The crop area's copying and the text recognition it falls back on.
  TCropCopy& CropCopy() const { return *cropCopy_; }
  TTextRecognition& Recognition() const { return *recognition_; }
  // The mail program the settings choose when none was chosen: the desktop's own.
  int DetectMailClient() const override { return 2; }
  // The e-mail tool button's image for the EmailProgram setting.
  void ShowEmailProgram() override;
  // xdg-email and xdg-open runs started by the e-mail command and the launchers.
  const TDesktopProgramRuns& ProgramRuns() const { return programRuns_; }
  // The folder of the files made for sending (the private temporary folder,
  // with its trailing slash); empty when it could not be made.
  QString TempFolder() const override;
  // The highest resolution at which the current page can be drawn.
  int LargestDpi() override;
  TViewerDialogs& Dialogs() override { return *dialogs_; }
  QWidget& DialogParent() override { return *this; }


  // Widgets the commands and tests look at.
  // The page area (null once the slide show has started: it goes for good),
  // the page view in it and the area's own vertical scroll bar, shown for
  // one-page documents: it moves the page up and down inside the area.
  TPageArea* PageAreaWidget() const override { return PageArea; }
  TPageView* PageViewWidget() const override { return PageView; }
  QScrollBar* PageAreaScrollBar() const override;
  // The page area's horizontal scroll bar, shown while the page is wider than
  // the room it is seen in: it moves the page across, as the arrows and a
  // drag do.
  QScrollBar* AcrossScrollBar() const override;
  QToolBar* MainToolBarWidget() const override { return MainToolBar; }
  // The crop tool's menu item and File > Save As (null once the menu bar is destroyed).
  QAction* CropToolMenuItem() const override { return CropToolItem; }
  QAction* SaveAsMenuItem() const override { return SaveAsItem; }
  // The window's widgets, menu items, buttons and timers.
  const TWindowWidgets& Widgets() const { return *this; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TPageDrawQueue* PageQueue = nullptr;

  // The window's state, read and written by the commands (MainWindow*.cpp).
  bool PageShown = false;
  QString ProductName;
  QImage CleanPage;
  // The displayed page bitmap (the picture of PageView).
  QImage Picture;
  std::unique_ptr<TKestrel> PdfApi;
  // Panning with the crop tool off.
  int PanStartX = 0, PanStartY = 0;
  TViewerSettings Settings;
  ViewGeometry::TBitmapLimits BitmapLimits;
  std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
  std::unique_ptr<TSoundPlayer> Sound;

  // A menu item that runs handler when chosen.
  QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                      std::function<void()> handler);
  QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                      void (TMainWindow::*handler)());
  void BuildMenus();
  // The menu bar and its items; built again when the slide show ends.
  void BuildMenuBar();
  // The settings that the menu items show: ticks, captions and shortcuts.
  void ApplySettingsToMenus();
  // The page area at the top of the background's layout, with PageView in it
  // and its own scroll bar; built again when the slide show ends.
  void BuildPageArea();
  void BuildToolBar();
  void BuildStatusBar();
  // The find bar below the page, the outline panel beside it and the
  // handling of links on the page.
  void BuildFindAndOutline(class QBoxLayout* pageLayout);
  // What the navigation asks of the window.
  TShownDocument ShownDocument() const override;
  void SayStatus(const QString& text) override;
  QString ReadyStatus() const override;
  QString PanelStatus() const override;
  void SetPanelStatus(const QString& text) override;
  void ShowPageOf(int page) override;
  void RevealInches(const QRectF& inches) override;
  void JumpToPlace(int page, double x, double y) override;
  void SetMatchHighlights(const QList<QRectF>& others, const QList<QRectF>& current) override;
  bool PagePointAt(QPointF position, int& page, QPointF& inches) const override;
  void SetLinkPointer(bool hand) override;
  void OpenAddress(const QUrl& url) override;
  void CropToInches(const QRectF& inches, int marginPixels) override;
  // What sizing and placing the page asks of the window.
  TKestrel* PageEngine() const override { return PdfApi.get(); }
  QSize ShownPictureSize() const override { return Picture.size(); }
  bool DocumentOpen() const override;
  bool PagePictureShown() const override { return PageShown; }
  bool SlideShowRunning() const override { return slideShow_->InSlideShow(); }
  void PlaceSlideShow() override { slideShow_->PlaceSlideShow(); }
  int ShownPageNumber() const override;
  QSize OpenPictureSize() const override;
  bool LastDrawSucceeded() const override { return lastRenderOk_; }
  void ReplaceDisplayedPicture(const QImage& picture) override;
  void ShowFindHighlights() override;
  void ShowPageLayoutChoice(int layout, bool firstAlone) override;
  bool CropToolOn() const override { return crop_->IsOn(); }
  void ForgetCropArea() override { crop_->Area().Page = 0; }
  QPoint SelectionAnchor() const override { return crop_->Anchor(); }
  QPoint SelectionCorner() const override { return crop_->Corner(); }
  void CropToolOff() override;
  void MoveSelection(QPoint anchor, QPoint corner) override;
  // What the crop tool asks of the window.
  bool CropButtonChecked() const override { return CropButton->isChecked(); }
  void CheckCropButton(bool checked) override { CropButton->setChecked(checked); }
  void StartOutlineTimer(int interval) override { SelectionTimer->start(interval); }
  void StopOutlineTimer() override { SelectionTimer->stop(); }
  // What copying asks of the window.
  bool RunAdjustWindow() override;
  TDocumentNavigation* navigation_ = nullptr;  // a child of the window
  void BuildThumbnails();
  // Before the window's first text: waits until the start-up work has set up
  // fontconfig, so that Qt does not set it up a second time at the same moment.
  // The toolbar pictures' thread calls it too, before the pictures with text.
  void WaitForFonts();
  // The toolbar picture for an image-list index. While the window is being
  // made, one that is drawn when the toolbar is first painted (by the start-up
  // work's thread or this one, whichever takes it first); after, one drawn now.
  QIcon ToolbarIcon(int index);
  // The document read again into engine shown in place of the open one.
  void ShowReloadedDocument(std::unique_ptr<TKestrel> engine, const QString& password);
  // Renders the engine's selected page at DisplayDpi into PageView; false (and the
  // view emptied, the failure said in panel 0) when the engine drew nothing.
  bool RenderSelectedPage() override;
  void StoreCleanPage() override;
  // The engine's rendering of page at dpi as a bitmap; null when nothing was drawn.
  QImage RenderPageImage(int page, int dpi) override;
  void SyncBoxScrollBar() override;
  // The one-page view's horizontal bar shown while the page is wider than its
  // room, at the page's place (hidden in the other layouts), and the page
  // kept out from under the bars.
  void SyncAcrossScrollBar();
  // The open document in the strip, or back in the one-page view.
  void ShowDocumentInLayout() override;
  // The current page's picture from the draw queue (a stand-in scaled, or
  // its blank place, until it is drawn) for the strip.
  bool ShowPageFromQueue();
  // The same for the one-page view (Single Page) with the page area: the
  // page at DisplayDpi, its neighbours drawn ahead.
  bool OnePageFromQueue() const;
  bool ShowOnePageFromQueue();
  // The size of the page drawn at DisplayDpi in the one-page view, and the
  // page the picture shown there is of.
  QSize onePagePixels_;
  int onePageShown_ = 0;
  // The draw queue's bound set from the screen the window is on.
  void FitPageBudgetToScreen();
  // Whether Picture is the current page drawn at the view's size (not a
  // stand-in); a copy of the page that needs its pixels draws it now.
  bool pictureExact_ = true;
  void DrawCurrentPageNow();
  void DestroyPageScrollBar() override;
  void CreatePageScrollBar();
  void PlacePageScrollBar() override;
  QString PageText() const override;

  // What the slide show asks of the window.
  void OpenFromDialog() override { Open(true); }
  void HideSidePanels() override;
  void DestroyMenuBar() override { ToggleMenuBar(); }
  bool MenuBarDestroyed() const override { return menuDestroyed_; }
  void RebuildMenuBar() override;
  void RebuildPageArea() override;

  // What saving, sending and printing ask of the window (MainWindowSaveSendPrint.cpp).
  TSettingsDialogHost& SettingsDialogHost() override { return *this; }
  void KeepProgramRun(QProcess* process) override { programRuns_.Keep(process); }
  QAction* SendTargetMenuItem(int target) const override;
  QAction* SendTargetButton(int target) const override;
  QAction* EmailMenuItem() const override { return SendAsEmailItem; }
  TDesktopProgramRuns programRuns_;
  // Whether the user destroyed the menu bar.
  bool menuDestroyed_ = false;

  std::unique_ptr<TStartupWork> startup_;
  std::shared_ptr<TToolbarPictures> toolbarPictures_;  // while the window is being made
  std::unique_ptr<TStartupWork> startupHelper_;         // after: its thread may still draw pictures
  std::unique_ptr<TViewerDialogs> dialogs_;
  std::unique_ptr<QSettings> store_;
  std::unique_ptr<TCropTool> crop_ = std::make_unique<TCropTool>(Settings, static_cast<TCropHost&>(*this));
  std::unique_ptr<TOpenDocument> document_ =
      std::make_unique<TOpenDocument>(Settings, *dialogs_, static_cast<QWidget&>(*this));
  bool lastRenderOk_ = false;
  std::unique_ptr<TZoomAndLayout> zoomLayout_ = 
      std::make_unique<TZoomAndLayout>(static_cast<TZoomLayoutHost&>(*this), *this, Settings);
  std::unique_ptr<TTextRecognition> recognition_ = std::make_unique<TTextRecognition>(
      *document_, *crop_, Settings, static_cast<TRecognitionHost&>(*this), static_cast<QWidget&>(*this));
  std::unique_ptr<TCropCopy> cropCopy_ =
      std::make_unique<TCropCopy>(*document_, *crop_, *recognition_, Settings, static_cast<TCropCopyHost&>(*this));
  std::unique_ptr<TSlideShowAndFullScreen> slideShow_ = std::make_unique<TSlideShowAndFullScreen>(
      *this, static_cast<TSlideShowHost&>(*this), Widgets(), Settings, *zoomLayout_, *document_);
  std::unique_ptr<TSaveSendPrint> saveSendPrint_ =
      std::make_unique<TSaveSendPrint>(static_cast<TSaveSendPrintHost&>(*this), Settings, *document_, *crop_,
                                       *cropCopy_, *recognition_, *zoomLayout_);
  std::unique_ptr<TSettingsAndShortcuts> settingsAndShortcuts_ = std::make_unique<TSettingsAndShortcuts>(
      *this, static_cast<TSettingsDialogHost&>(*this), static_cast<TSettingsAndShortcutsHost&>(*this), Widgets(),
      Settings, *dialogs_, *document_);
};
