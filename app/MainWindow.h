// SPDX-License-Identifier: Apache-2.0
// The main window: the page view, its commands, the status bar and the
// settings it loads at start and saves when it closes. This class holds the
// state the commands share; the commands themselves are in MainWindow*.cpp,
// one file per job (pages, crop, save, send, print, slide show, settings).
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
#include "app/SettingsDialogHost.h"
#include "app/SoundPlayer.h"
#include "app/StartupWork.h"
#include "app/TextRecognition.h"
#include "app/VectorCropExport.h"
#include "app/ViewGeometry.h"
#include "app/ViewZoom.h"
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
                    private TCropCopyHost,
                    private TRecognitionHost {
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
  bool InSlideShow() const { return SlideShowActive; }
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
  QDateTime Now() const { return Clock(); }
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
  QAction* ReloadMenuItem() const { return ReloadItem; }
  void RenderCurrentPage();
  void FirstPage();
  void PreviousPage();
  void NextPage();
  void LastPage();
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
  // Gives the view keys to their actions, except those the menus now hold.
  void SyncViewKeys();
  void ToggleMenuBar();
  void ToggleToolBar();
  void ToggleStatusBar();
  void ToggleMaximizeMainWindow();
  // View > Full Screen (F11): the window over the whole screen, without its
  // frame, the bars as they are; again, F11 or Esc put the window back as it
  // was (maximised or not). The item is ticked while it is on. Nothing
  // during the slide show, which has a presentation of its own.
  void FullScreen();
  // Back from full screen; false when the window was not in it.
  bool LeaveFullScreen();
  // Tools > Slide Show: the window becomes a borderless presentation of the
  // page with its number above and the toolbar below. Esc leaves it for the
  // window as it was, at the page shown (with EscEndsSlideShowProgram, Esc
  // closes the window instead); the toolbar's Exit closes the window.
  void SlideShow();
  // Back from the presentation: the menu bar (unless the user had destroyed
  // it), the page area, the bars, the frame, the window's place and the fit
  // mode as before the show, at the page the show was on.
  void EndSlideShow();
  // The presentation's layout: the label centred at the top, the page at its
  // natural width centred under the toolbar's height, the toolbar centred
  // below the page.
  void PlaceSlideShow() override;
  // The slide show's keys (Space, Enter, Backspace, Home, End, Esc); false
  // for any other key or outside the show.
  bool SlideShowKey(int key);

  // File > Print (and the toolbar's Print): the print dialog, then the chosen
  // pages of the open document as one job on the chosen printer, titled with
  // the file's name; a job that fails is reported.
  void Print();
  // File > Printer Setup...: the chosen printer (with its paper and
  // orientation) becomes the current printer that Print uses.
  void PrinterSetup();
  // File > Properties... (and the toolbar's Document Properties): the
  // document's information, file and page facts and permissions in a box.
  void Properties();

  // File > Recent Files: the files last opened, the latest first. A file that
  // is gone when chosen is taken off the list, and the user told so.
  QMenu* RecentFilesSubmenu() const;
  void ShowRecentFiles();
  void OpenRecentFile(const QString& fileName);

  // Settings, shortcuts, tips, about box, association and launchers.
  void GeneralSettings();
  void HotkeySettings();
  void About();
  void AssociatePdfExtension();
  void Launch(DesktopIntegration::TLauncher launcher);
  // Opens an address with the desktop's opener (xdg-open, the address its
  // one argument; the toolkit's own services where there is none); a
  // failure is said in the status bar when the opener reports it.
  void OpenWithDesktop(const QUrl& url);
  // The Keys setting to the menu items, and a set of values to them.
  void ApplyShortcutKeys();
  void ApplyShortcuts(const TShortcutValues& values) override;
  // The find item's shortcut: the user's FindKey, unless one of the other
  // shortcuts the user gave holds that key.
  void ApplyFindKey(const TShortcutValues& values);
  // "Trim to ink"'s items take the user's TrimToInkKey (the context menu's
  // only shows it).
  void ApplyTrimToInkKey() override;
  // The Save button's image and the Save menu item's caption for the Quick Save setting.
  void ShowQuickSaveState() override;
  void OnTipTimer();
  void ShowTipsOfTheDay(int n);

  // The page's layout, fit, zoom and turn in the page area, and the commands
  // that change them (View > Fit Page, Zoom In, Rotate, Page Layout, ...).
  TZoomAndLayout& ZoomAndLayout() const override { return *zoomLayout_; }

  // Finding, links and the outline panel: their state and commands (Ctrl+F,
  // F3, View > Outline, a click on a link) are the navigation's.
  TDocumentNavigation& Navigation() { return *navigation_; }
  QAction* FindMenuItem() const { return FindItem; }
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
  // The Back and Forward menu items.
  QAction* BackItem() const { return backItem_; }
  QAction* ForwardItem() const { return forwardItem_; }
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
  // View > Page Layout: the item of a layout (0 to 3) and "first page alone".
  QAction* PageLayoutMenuItem(int layout) const { return PageLayoutItems[layout]; }
  QAction* FirstPageAloneMenuItem() const { return FirstPageAloneItem; }
  // Scrolling the strip made another page the one most in view.
  void OnPageMostInView(int page);

  // The View menu's item that shows the outline panel.
  QAction* OutlineMenuItem() const { return OutlineItem; }

  // The thumbnails panel at the side of the page (View > Thumbnails), a tab
  // beside the outline; shown while the user keeps it shown
  // ("ThumbnailsShown") and a document is open. A click on a page goes there.
  QDockWidget* ThumbnailsDockWidget() const { return ThumbnailsDock; }
  TThumbnailPanel* ThumbnailsPanel() const { return Thumbnails; }
  QAction* ThumbnailsMenuItem() const { return ThumbnailsItem; }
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
  // Writes text as the clipboard takes it (see TCropCopy::WithChosenLineEnds),
  // UTF-8 without a byte-order mark, to a new file renamed over fileName;
  // false with the reason in error.
  bool SaveTextFile(const QString& fileName, const QString& text, QString& error);
  // Save As: the crop area, or the whole page, to a file the user names. From
  // the adjust window the adjust window's rotation applies.
  // askForName: the dialog even while Quick Save is on.
  void SaveAs(bool fromAdjustWindow = false, bool askForName = false);
  // The name the save dialog gave, with the extension of format k
  // (SaveAsFileName); false when that makes it the name of an existing file
  // that the user does not want replaced.
  bool TakeSaveAsFileName(const QString& title, int k, QString& name);
  // The output steps; each writes to a new file beside the target and renames
  // it over the target when complete. False with the reason in error.
  bool WriteCropAreaText(const QString& fileName, QString& error);
  bool WriteCropAreaImage(const QString& fileName, int formatIndex, int angle, QString& error);
  bool WritePageText(const QString& fileName, QString& error);
  // May change fileName's extension to the format's.
  bool WritePageImage(QString& fileName, int formatIndex, QString& error);
  // Page at dpi in the engine's page format code, written beside target and
  // renamed over it when complete. False with the reason in error.
  bool ExportPageFile(int page, double dpi, int code, const QString& target, QString& error);
  // Save Document As: every page's text into one file, or every page as a
  // picture file of its own.
  void SaveDocumentAs();
  // The crop area (when the tool is on with an area, in a format that keeps
  // it) or the page, by format index k; message says what was saved.
  bool WriteOutput(QString& fileName, int k, int angle, QString& message, QString& error);
  // Export for sending: the crop area (or the page) to fileName in format k,
  // quietly unless told; width and height receive a picture's pixel size and
  // are left alone for text. False with the reason in error.
  bool ExportToFile(const QString& fileName, int k, bool quiet, int& width, int& height, QString& error);
  // Send to a program (an index of SendTo::kTargets) and Send as Email attachment.
  void SendToProgram(int target);
  void SendAsEmailAttachment();
  // The Send menu's items and the send buttons name the program each opens
  // where the desktop knows it ("Send to LibreOffice Writer"); the others
  // keep their own captions.
  void NameSendTargets();
  // The mail program the settings choose when none was chosen: the desktop's own.
  int DetectMailClient() const override { return 2; }
  // The e-mail tool button's image for the EmailProgram setting.
  void ShowEmailProgram() override;
  void EmailSettings();
  // xdg-email and xdg-open runs started by the e-mail command and the launchers.
  const TDesktopProgramRuns& ProgramRuns() const { return programRuns_; }
  // The folder of the files made for sending (the private temporary folder,
  // with its trailing slash); empty when it could not be made.
  QString TempFolder() const;
  // Quick Save: the crop area or the page into the output folder under a
  // generated name, never over an existing file.
  void QuickSave(int angle);
  bool QuickSaveBusy() const { return quickSaveBusy_; }
  // Save crop area of pages...: the crop area's place (in points) saved
  // from each page of a range the user chooses, one file per page in the
  // Quick Save folder and type, named as Quick Save names them; drawn on a
  // thread of its own behind a progress dialog whose Cancel keeps the files
  // written. A page the area misses is skipped and counted.
  void SaveCropAreaOfPages();
  bool CropPagesRunning() const { return !cropPagesJob_.isNull(); }
  // The save dialog's default extension (kept between uses).
  QString SaveDefaultExtension() const { return saveDefaultExtension_; }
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
  TGradientBackground* BackgroundWidget() const { return Background; }
  // The status bar's panels 0 to 2.
  QLabel* StatusLabel(int panel) const { return StatusPanel[panel]; }
  QToolBar* MainToolBarWidget() const override { return MainToolBar; }
  // The toolbar's crop and open buttons, and the page number box on it.
  QAction* CropButtonAction() const { return CropButton; }
  QAction* OpenButtonAction() const { return OpenButton; }
  QLineEdit* PageNumberEdit() const { return PageNumberBox; }
  // The crop tool's menu item, checked with the button; its shortcut is the
  // user's (CropToolKey).
  QAction* CropToolMenuItem() const override { return CropToolItem; }
  // Redraws the crop selection's outline (the marching ants) while it runs.
  QTimer* SelectionOutlineTimer() const { return SelectionTimer; }
  // The page's context menu's copy items.
  QAction* PageMenuCopyAsTextItem() const { return PageMenuCopyAsText; }
  QAction* PageMenuCopyAsImageItem() const { return PageMenuCopyAsImage; }
  QAction* PageMenuCopyAsImageAndAdjustItem() const { return PageMenuCopyAsImageAndAdjust; }
  // The page menu's text form items (form 0 to 2; null for another), and the menu.
  QAction* PageMenuTextFormItem(int form) const { return form >= 0 && form < 3 ? PageMenuTextForms[form] : nullptr; }
  QMenu* PageContextMenu() const { return PageMenu; }
  // "Trim to ink" in the Copy menu (its shortcut the user's TrimToInkKey)
  // and in the page's context menu.
  QAction* TrimToInkMenuItem() const { return TrimToInkItem; }
  QAction* PageMenuTrimToInkItem() const { return PageMenuTrimToInk; }
  // The toolbar image indexes of the Save and e-mail buttons.
  int SaveButtonImage() const { return saveButtonImage_; }
  int EmailButtonImage() const { return emailButtonImage_; }
  // Shows the tip of the day a moment after the start.
  QTimer* TipTimer() const { return tipTimer_; }
  // The page number during the slide show; visible exactly while it runs.
  QLabel* SlideShowLabel() const { return slideShowLabel_; }
  // Menu items; they go with the menu bar when it is destroyed (null then).
  QAction* CopyAsTextMenuItem() const { return CopyAsTextItem; }
  QAction* CopyAsImageMenuItem() const { return CopyAsImageItem; }
  QAction* CopyAsImageAndAdjustMenuItem() const { return CopyAsImageAndAdjustItem; }
  QAction* SaveAsMenuItem() const override { return SaveAsItem; }
  // The File menu's Save As that asks for a name while Quick Save is on (hidden otherwise).
  QAction* SaveAsAskingMenuItem() const { return saveAsAskingItem_; }
  QAction* SaveDocumentAsMenuItem() const { return SaveDocumentAsItem; }
  QAction* SaveCropAreaOfPagesMenuItem() const { return SaveCropAreaOfPagesItem; }
  QAction* PageMenuSaveCropAreaOfPagesItem() const { return PageMenuSaveCropAreaOfPages; }
  QAction* SendAsEmailMenuItem() const { return SendAsEmailItem; }
  QAction* SendToWordMenuItem() const { return SendToWordItem; }
  QAction* SendToCorelMenuItem() const { return SendToCorelItem; }
  QAction* ToolBarMenuItem() const { return ToolBarItem; }
  QAction* StatusBarMenuItem() const { return StatusBarItem; }
  QAction* MaximizeMainMenuItem() const { return MaximizeMainItem; }
  QAction* MaximizePreviewMenuItem() const { return MaximizePreviewItem; }
  QAction* SilentModeMenuItem() const { return SilentModeItem; }
  QAction* NextPageMenuItem() const { return NextPageItem; }
  QAction* PreviousPageMenuItem() const { return PreviousPageItem; }
  QAction* FullScreenMenuItem() const { return FullScreenItem; }
  QAction* SlideShowMenuItem() const { return SlideShowItem; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's widgets and menu items (see their accessors).
  QPointer<QAction> ReloadItem;
  QPointer<QMenu> RecentFilesMenu;
  QPointer<QAction> FindItem;
  TPageDrawQueue* PageQueue = nullptr;
  QPointer<TPageLayoutView> LayoutView;
  QPointer<QAction> PageLayoutItems[4];
  QPointer<QAction> FirstPageAloneItem;
  QPointer<QAction> OutlineItem;
  QDockWidget* ThumbnailsDock = nullptr;
  TThumbnailPanel* Thumbnails = nullptr;
  QPointer<QAction> ThumbnailsItem;
  // The page area goes for good when the slide show starts.
  QPointer<TPageArea> PageArea;
  TPageView* PageView = nullptr;
  QToolBar* MainToolBar = nullptr;
  QAction* CropButton = nullptr;  // the crop button
  // The crop tool's menu item, checked with the button; its shortcut is the
  // user's (CropToolKey).
  QPointer<QAction> CropToolItem;
  QPointer<QAction> TrimToInkItem;
  // The page number box on the toolbar.
  QLineEdit* PageNumberBox = nullptr;
  // The page view's keys: an action each, window wide.
  QList<QAction*> ViewKeys;
  QTimer* SelectionTimer = nullptr;
  QMenu* PageMenu = nullptr;
  QAction *PageMenuCopyAsText = nullptr, *PageMenuCopyAsImage = nullptr, *PageMenuCopyAsImageAndAdjust = nullptr;
  // The crop area's text forms, CropTextForm 0 to 2, one of them ticked.
  QAction* PageMenuTextForms[3] = {};
  QAction* PageMenuTrimToInk = nullptr;
  QPointer<QAction> CopyAsTextItem, CopyAsImageItem, CopyAsImageAndAdjustItem, SaveAsItem, SendAsEmailItem, SendToWordItem,
      SendToExcelItem, SendToPowerPointItem, SendToVisioItem, SendToPublisherItem, SendToPhotoshopItem, SendToIllustratorItem, SendToCorelItem;
  // The toolbar's send buttons, in the order of SendTo::kTargets.
  std::array<QPointer<QAction>, 8> sendButtons_;
  QPointer<QAction> SaveDocumentAsItem;
  TGradientBackground* Background = nullptr;
  QLabel* StatusPanel[3] = {};
  // The page area's own vertical scroll bar, shown for one-page documents: it
  // moves the page up and down inside the area.
  QPointer<QScrollBar> BoxScrollBar;
  QAction* OpenButton = nullptr;
  // Menu items; they go with the menu bar when it is destroyed.
  QPointer<QAction> ToolBarItem, StatusBarItem, MaximizeMainItem, MaximizePreviewItem,
      SilentModeItem, NextPageItem, PreviousPageItem, FullScreenItem, SlideShowItem;

  // The window's state, read and written by the commands (MainWindow*.cpp).
  bool PageShown = false;
  QString ProductName;
  QImage CleanPage;
  // The displayed page bitmap (the picture of PageView).
  QImage Picture;
  QPointer<QScrollBar> PageScrollBar;
  std::unique_ptr<TKestrel> PdfApi;
  // Panning with the crop tool off.
  int PanStartX = 0, PanStartY = 0;
  bool SlideShowActive = false;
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
  bool SlideShowRunning() const override { return SlideShowActive; }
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
  // The crop controllers' calls that the save and send commands make.
  void DropEmptySelection() { crop_->DropEmptySelection(); }
  TKestrelCropArea ViewCropArea(bool inCropArea, int extraQuarterTurns = 0) const {
    return crop_->ViewCropArea(inCropArea, extraQuarterTurns);
  }
  int CropPictureDpi() const { return crop_->CropPictureDpi(); }
  bool GetSelectionText(QString& text) { return cropCopy_->GetSelectionText(text); }
  QString TrimCropText(const QString& text) const { return cropCopy_->TrimCropText(text); }
  bool ReadPageText(bool inCropArea, QString& text, QString& error, int page = 0) {
    return cropCopy_->ReadPageText(inCropArea, text, error, page);
  }
  bool TextToRecognise(bool inCropArea) { return cropCopy_->TextToRecognise(inCropArea); }
  QString WithChosenLineEnds(const QString& text) const { return cropCopy_->WithChosenLineEnds(text); }
  bool RenderSelection(int dpi, QImage& image, QString& error) { return cropCopy_->RenderSelection(dpi, image, error); }
  bool CopyAsImage(bool silent = false) { return cropCopy_->CopyAsImage(silent); }
  void RecogniseText(bool inCropArea, std::function<void(const QString& text, bool recognised)> deliver,
                     std::function<void()> done = {}) {
    recognition_->RecogniseText(inCropArea, std::move(deliver), std::move(done));
  }
  void RecogniseIntoPdf(const TKestrelCropArea& area, std::function<void(const QByteArray& pdf, bool recognised)> deliver,
                        std::function<void()> done = {}) {
    recognition_->RecogniseIntoPdf(area, std::move(deliver), std::move(done));
  }
  void CancelRecognition() { recognition_->CancelRecognition(); }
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
  QPointer<QScrollBar> acrossScrollBar_;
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
  void DestroyPageScrollBar();
  void CreatePageScrollBar();
  void PlacePageScrollBar() override;
  QString PageText() const;

  // The Window menu's bar and Maximize ticks as they stood when the slide
  // show began: the show hides and destroys these, and the user did not.
  struct TKeptWindowOptions {
    bool toolBar = true, statusBar = true, maximizeMain = false, maximizePreview = false;
  } keptOptions_;
  // The window's place and size as they stood when the slide show began.
  QByteArray keptGeometry_;
  // The fit mode, the window's state and whether the user had destroyed the
  // menu bar, when the slide show began.
  TFitMode keptFitMode_ = TFitMode::FitPage;
  Qt::WindowStates keptWindowState_;
  bool keptMenuDestroyed_ = false;
  // Full screen: its command (window wide, so that F11 outlives a destroyed
  // menu bar; in the View menu while there is one), and the window's state
  // and place before it, to go back to and to be kept when the window closes.
  QAction* fullScreenAction_ = nullptr;
  Qt::WindowStates stateBeforeFullScreen_;
  QByteArray geometryBeforeFullScreen_;

  // The Back and Forward menu items.
  QPointer<QAction> backItem_, forwardItem_;
  QPointer<CropPagesJob> cropPagesJob_;
  QPointer<QAction> SaveCropAreaOfPagesItem;
  QAction* PageMenuSaveCropAreaOfPages = nullptr;
  // Quick Save's steps, which Save crop area of pages... takes as well: the
  // output folder (made when missing; false after saying why), the name of
  // a file of format k from page pageNumber (areaText gives the area's text
  // for names made from it), and that name, or a free one beside it, taken
  // at once (false with the reason in error).
  bool QuickSaveFolderReady(QString& folder);
  QString QuickSaveFileName(const QString& folder, int k, int pageNumber, const std::function<QString()>& areaText);
  bool TakeFreeFileName(QString& name, QString& error);
  // A picture in format index k (2 JPEG, 3 GIF, 4 PNG, 5 BMP, 9 TIFF), and
  // bytes as they are, to a new file renamed over fileName when complete.
  bool WriteImageFile(const QImage& image, int k, const QString& fileName, QString& error);
  bool SaveBytesFile(const QString& fileName, const QByteArray& bytes, QString& error);
  TDesktopProgramRuns programRuns_;
  bool quickSaveBusy_ = false;
  QString saveDefaultExtension_ = QStringLiteral("txt");
  int saveFilterIndex_ = 1;
  QPointer<QAction> saveAsAskingItem_;
  QAction *saveButton_ = nullptr, *emailButton_ = nullptr;
  int saveButtonImage_ = 11, emailButtonImage_ = 33;
  QTimer* tipTimer_ = nullptr;
  QLabel* slideShowLabel_ = nullptr;
  // The Window menu's Menu Bar item, and whether the user destroyed the bar.
  QPointer<QAction> menuBarItem_;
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
};
