// The main window: the page view, its commands, the status bar and the
// settings it loads at start and saves when it closes.
#pragma once

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <memory>

#include "app/ViewGeometry.h"
#include "app/ViewerDialogs.h"
#include "app/ViewerSettings.h"

class QAction;
class QMenu;
class QScrollBar;
class QSettings;
class QToolBar;
class TKestrel;

// The area that holds the page. It clips the page bitmap, hands wheel turns to
// the window and tells it when its size changes.
class TPageBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPageBox(QWidget* parent);
 signals:
  void Wheel(int delta);
  void Resized();
 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The central widget: a vertical gradient behind the page area.
class TGradientBackground : public QWidget {
 public:
  using QWidget::QWidget;
 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The status bar's three panels. Panels 1 and 2 keep their widths and panel 0
// takes what is left; a narrow window cuts the panels off on the right instead
// of refusing to shrink.
class TStatusPanels : public QWidget {
 public:
  TStatusPanels(QWidget* parent, const int (&widths)[3], const QString (&texts)[3]);
  QLabel* Panel[3] = {};
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
 protected:
  void resizeEvent(QResizeEvent* event) override;
 private:
  int widths_[3];
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // dialogs answers the window's questions (the real dialogs when null); store
  // holds the settings (the user's settings file when null). arguments are the
  // command-line arguments after the program name: the first names a file to open.
  explicit TForm1(const QStringList& arguments = {}, std::unique_ptr<TViewerDialogs> dialogs = nullptr,
                  std::unique_ptr<QSettings> store = nullptr);
  ~TForm1() override;

  // Window state read and written by the commands.
  int PageCount = 0;
  QString DocumentFileName;
  int ZoomPercent = 100;
  int FitMode = 1;  // 1 fit page, 2 actual size, 3 fit width
  int OpenPictureHeight = 0;
  int OpenPictureWidth = 0;
  QString DocumentBasePath;
  bool PageShown = false;
  int ZoomState = 0;  // 777 while zoomed
  QString ProductName;
  QImage CleanPage;
  // The displayed page bitmap (the picture of Image1).
  QImage Picture;
  QPointer<QScrollBar> PageScrollBar;
  std::unique_ptr<TKestrel> PdfApi;
  int CurrentPage = 0;
  int DisplayDpi = 96;
  int AdjustQuarterTurns = 0;
  bool SlideShowActive = false;
  TViewerSettings Settings;
  // How large a page bitmap or the image control may grow.
  ViewGeometry::TBitmapLimits BitmapLimits;

  // Reporting: a message box (the status bar in Silent Mode), and panel 0.
  void Notify(const QString& text);
  void ShowStatus(const QString& text, bool quiet = false);

  // Commands. Open with fromDialog false opens OpenFileName without asking.
  void Open(bool fromDialog);
  void CloseDocument();
  void RenderCurrentPage();
  void FormResize();
  void FitPage();
  void FitWidth();
  void ActualSize();
  void ZoomIn();
  void ZoomOut();
  void ZoomTo();
  void RotateDisplayedPage(int angle);
  void FirstPage();
  void PreviousPage();
  void NextPage();
  void LastPage();
  void GoToPage();
  void PageScrollBarScroll(int position);
  void WheelOverPage(int delta);
  void ToggleMenuBar();
  void ToggleToolBar();
  void ToggleStatusBar();
  void ToggleMaximizeMainWindow();

  // The file the next Open without the dialog opens (the open dialog's file name).
  QString OpenFileName;

  // Widgets the commands and tests look at.
  TPageBox* ScrollBox1 = nullptr;
  QLabel* Image1 = nullptr;
  QToolBar* AdvToolBar1 = nullptr;
  QLabel* StatusPanel[3] = {};
  // The page area's own vertical scroll bar, shown for one-page documents: it
  // moves the page up and down inside the area.
  QScrollBar* BoxScrollBar = nullptr;
  // Menu items; they go with the menu bar when it is destroyed.
  QPointer<QAction> MenuBarItem, ToolBarItem, StatusBarItem, MaximizeMainItem, MaximizePreviewItem,
      SilentModeItem, NextPageItem, PreviousPageItem;
  bool MenuDestroyed = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                      void (TForm1::*handler)());
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  // Renders the engine's selected page at DisplayDpi into Image1; false (and the
  // view emptied, the failure said in panel 0) when the engine drew nothing.
  bool RenderSelectedPage();
  void StoreCleanPage();
  // Asks the engine for the selected page's size in inches, or the default size.
  double PageWidthInches();
  double PageHeightInches();
  QSize FittedSize() const;
  // The resolution that fits the page into the image control in the current fit mode.
  int ControlDpi();
  void SyncBoxScrollBar();
  void DestroyPageScrollBar();
  void CreatePageScrollBar();
  void PlacePageScrollBar();
  QString PageText() const;

  std::unique_ptr<TViewerDialogs> dialogs_;
  std::unique_ptr<QSettings> store_;
  bool lastRenderOk_ = false;
  QSize fittedBoxSize_;  // the page area's size at the last resize pass
};
